// The course's facts as the program states them (session_stream --facts, in
// the native build): the number of questions, the typewriter's pause in ms,
// the pairs the preface is typed in, the tests' key script of a whole walk and
// its pairs. The page's tests and benchmarks take them from here, never as
// figures of their own.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';

const known = new Map();

/** @param {string} build the native build's folder */
export function programFacts(build) {
  if (!known.has(build)) {
    known.set(build, JSON.parse(execFileSync(join(build, 'session_stream'), ['--facts']).toString('utf8')));
  }
  return known.get(build);
}

// The quiz from its first question to its report: one key per question
// (`answers`, as many as there are questions), Return between them.
/** @param {string} answers */
export const withWaits = (answers) => [...answers].join('\r');

// Fourteen "know" answers among the questions: the first seven and the last
// seven, "don't know" between them.
/** @param {number} questions */
export const fourteenKnown = (questions) => '1'.repeat(7) + '0'.repeat(questions - 14) + '1'.repeat(7);

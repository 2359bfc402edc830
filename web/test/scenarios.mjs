// The ways through the program the page's tests take: every row of the
// navigation table, and the whole quiz for none, fourteen and every answer
// "know", with rejected keys on the way.
import { facts } from './harness.mjs';
import { fourteenKnown } from '../tools/program-facts.mjs';

const { questions } = facts();

const step = (keys, note) => ({ keys: Array.isArray(keys) ? keys : [keys], note });

export const navigation = [
  [
    step('x', 'a wrong key at the menu: the bell, the menu again'),
    step({ insert: 'あ' }, 'a character from an input method at the menu'),
    step('1', 'the preface, typed out'),
    step('q', 'another key at the preface: typed out again'),
    step('\r', 'Return at the preface: the menu'),
    step('2', 'the quiz menu'),
    step('Z', 'upper case at the quiz menu: the bell, drawn again'),
    step('b', 'b: the essay'),
    step('k', 'another key at the essay: drawn again, no bell'),
    step('z', 'z at the essay: the menu'),
    step('3', 'the essay from the menu'),
    step('z', 'z: the menu'),
    step('2', 'the quiz menu'),
    step('z', 'z at the quiz menu: the menu'),
    step('2', 'the quiz menu'),
    step('a', 'a: question 1'),
    step('5', 'a wrong answer to question 1: the bell, asked again'),
    step('1', 'know: the wait before question 2'),
    step('x', 'a wrong key at the wait: the bell, the wait again'),
    step('\r', 'Return: question 2'),
    step('7', 'a wrong answer to question 2: the bell, its wait again'),
    step('\r', 'Return: question 2 again'),
    step([{ press: 'ArrowUp' }, { press: 'ArrowLeft' }, { press: 'F2' }], 'arrow and function keys at a question'),
    step({ press: 'Control+c' }, 'Ctrl-C: the program ends'),
  ],
  [
    step('4', 'the closing screen: the program ends'),
  ],
  [
    step([{ press: 'ArrowUp' }, { press: 'ArrowDown' }, { press: 'F2' }, { press: 'F9' }], 'arrow and function keys at the menu'),
    step('2', 'the quiz menu'),
  ],
];

// The quiz from the menu: `answers` one key per question; `detours` the keys
// typed at question n (rejected: {n: {at: 'question', keys}}) or at the wait
// before it ({at: 'wait'}).
function quiz(answers, detours = {}) {
  const steps = [step('2', 'the quiz menu'), step('a', 'a: question 1')];
  [...answers].forEach((answer, i) => {
    const n = i + 1;
    const detour = detours[n];
    if (detour && detour.at === 'wait') {
      steps.push(step(detour.keys, `a wrong key at the wait before question ${n}: the bell, the wait again`));
      steps.push(step('\r', `Return: question ${n}`));
    }
    if (detour && detour.at === 'question') {
      steps.push(step(detour.keys, `a wrong answer to question ${n}: the bell` + (n === 1 ? ', asked again' : ', its wait again')));
      if (n > 1) steps.push(step('\r', `Return: question ${n} again`));
    }
    steps.push(step(answer, `${answer === '1' ? 'know' : 'do not know'} at question ${n}` +
      (n < questions ? ': the wait before the next' : ': the report and its prompt')));
    if (n < questions && !(detours[n + 1] && detours[n + 1].at === 'wait')) steps.push(step('\r', `Return: question ${n + 1}`));
  });
  return steps;
}

export const fourteen = [[
  ...quiz(fourteenKnown(questions), {
    1: { at: 'question', keys: '5' },
    4: { at: 'wait', keys: 'x' },
    7: { at: 'question', keys: 'q' },
  }),
  step('T', 'upper case at the prompt: the bell, the prompt again, no echo'),
  step('t', 't: the essay'),
  step('z', 'z: the menu'),
  step('4', 'the closing screen: the program ends'),
]];

export const none = [[
  ...quiz('0'.repeat(questions)),
  step('w', 'w at the prompt: the menu'),
  step('4', 'the closing screen: the program ends'),
]];

export const all = [[
  ...quiz('1'.repeat(questions), { [questions]: { at: 'question', keys: '9' } }),
  step('x', 'a wrong key at the prompt: the bell, the prompt again'),
  step('w', 'w: the menu'),
]];

// The whole course by the touch keys alone: the preface, the quiz with
// fourteen "know" answers, the report, the essay from its prompt, the
// closing screen; started again by a tap, the essay from the menu.
const tap = (key, note) => step({ tap: key }, note);
export const byTouch = [
  [
    tap('1', 'the preface, typed out'),
    tap('\r', '次へ: the menu'),
    tap('2', 'the quiz menu'),
    tap('a', 'question 1'),
    ...[...fourteenKnown(questions)].flatMap((answer, i) => [
      tap(answer, `${answer === '1' ? '知っている' : '知らない'} at question ${i + 1}` + (i < questions - 1 ? ': the wait' : ': the report and its prompt')),
      ...(i < questions - 1 ? [tap('\r', `次へ: question ${i + 2}`)] : []),
    ]),
    tap('t', 't: the essay'),
    tap('z', 'z: the menu'),
    tap('4', 'the closing screen: the program ends'),
  ],
  [
    tap('3', 'the essay from the menu'),
    tap('z', 'z: the menu'),
  ],
];

// The quiz's answers from its first question to its report, as the
// program's own tests build them (testing/scripts.h): the first `known`
// "know", the rest "do not know", each after the first behind the Return of
// its wait.
export function answers(known) {
  return Array.from({ length: facts().questions }, (_, i) => (i < known ? '1' : '0')).join('\r');
}

// The whole course, a key a screen: the preface, the quiz with every answer
// "know", the report, the essay from its prompt, the menu and the closing
// screen.
export function course() {
  const { questions } = facts();
  const steps = [step('1', 'the preface'), step('\r', 'Return: the menu'), step('2', 'the quiz menu'), step('a', 'question 1')];
  for (let n = 1; n <= questions; ++n) {
    steps.push(step('1', n < questions ? `know at question ${n}: the wait` : 'know at the last question: the report'));
    if (n < questions) steps.push(step('\r', `Return: question ${n + 1}`));
  }
  steps.push(step('t', 't: the essay'), step('z', 'z: the menu'), step('4', 'the closing screen: the program ends'));
  return [steps];
}

// The engines' table's rows on what a reader does and is told: a key held
// down is one key; the report says one percentage; a kept course survives a
// stray key, its offer in view with the focus and a guard against a stray
// tap; 「声で読む」 says when there is no Japanese voice at all; a new screen
// read aloud replaces what was still to be said; a kept course too long to
// keep is not offered, and one as long as is kept goes on with nothing lost.
import assert from 'node:assert/strict';
import { MOST_KEYS } from '../../page/resume.js';
import { WRITE_AHEAD } from '../../page/session.js';
import { differences, facts, idle, modelScreens, readScreen, screenText } from '../harness.mjs';
import { fakeSpeech, script } from '../fakes.mjs';
import { answers } from '../scenarios.mjs';
import { frames, goStraightTo, sameScreen } from './checks.mjs';
import { copyWith } from './copies.mjs';
import { errorsOf, open, ready, typed, until } from './engines.mjs';

// How often a key held for a second repeats, more or less.
const REPEATS = 30;

const COURSE = 'kettochi.course';
const kept = (page) => page.evaluate((name) => [sessionStorage.getItem(name), localStorage.getItem(name)], COURSE);

// A switch of the panel of ways of reading, the panel opened first.
async function choose(page, id) {
  if (await page.evaluate(() => document.getElementById('modes').hidden)) await page.click('#modes-toggle');
  await page.click(id);
}

// In the page, from its first script: the offer to go on pressed the moment
// it shows, as a stray tap would, while its guard runs (the guard's own
// moment: the press and the look at the guard in one task).
function pressTheOfferAtOnce() {
  new MutationObserver((records, observer) => {
    const offer = document.getElementById('resume');
    if (!offer || offer.hidden) return;
    observer.disconnect();
    window.testOffer = { settling: offer.classList.contains('settling') };
    document.getElementById('resume-go').click();
  }).observe(document.documentElement, { subtree: true, attributes: true, attributeFilter: ['hidden'] });
}

const sentences = (passages) => passages.flatMap((p) => p.match(/[^。？]+[。？]*/g) || []);
const said = (keys) => modelScreens([keys])[0].said.map(([, text]) => text);

export const readers = [
  {
    name: 'a key held down counts once, on the screen and with the focus elsewhere',
    async run({ engine, where }) {
      const page = await open(engine, where.served);
      try {
        await page.hold('1', REPEATS);
        await frames(page);
        assert.equal(await typed(page), '1', 'held on the screen: one key');
        await idle(page);
        sameScreen(await readScreen(page), modelScreens(['1'])[0], 'the preface once');
        await page.key('\r');
        await idle(page);
        await typed(page);
        const bells = await page.evaluate(() => window.kettochiPage.bells);
        await page.click('h1');
        await page.hold('x', REPEATS);
        await frames(page);
        assert.equal(await typed(page), 'x', 'held with the focus off the screen: one key');
        await idle(page);
        assert.equal(await page.evaluate(() => window.kettochiPage.bells), bells + 1, 'one bell');
        assert.deepEqual(await errorsOf(page), []);
      } finally {
        await page.close();
      }
    },
  },
  {
    name: 'the report says one percentage: the bar\'s words the screen\'s figure, rounded, at every score',
    async run({ engine, where }) {
      const page = await open(engine, where.served);
      try {
        await page.click('#reader');
        const faults = [];
        for (let known = 0; known <= facts().questions; ++known) {
          await goStraightTo(page, '2a' + answers(known));
          // The live region's paragraphs, a passage a line.
          const lines = await page.evaluate(() => [...document.querySelectorAll('#spoken p')].flatMap((p) => p.textContent.split('\n')));
          const figure = lines.map((l) => /([0-9.]+) %$/.exec(l)).filter(Boolean);
          const bar = lines.map((l) => /([0-9]+)％$/.exec(l)).filter(Boolean);
          if (figure.length !== 1 || bar.length !== 1 || Number(bar[0][1]) !== Math.round(Number(figure[0][1]))) {
            faults.push(`${known} known: ${[...figure, ...bar].map((m) => m.input).join(', ')}`);
          }
        }
        assert.deepEqual(faults, []);
      } finally {
        await page.close();
      }
    },
  },
  {
    name: 'a kept course survives a stray key: its offer in view with the focus, a guard against a stray tap, Enter goes on',
    async run({ engine }) {
      const copy = await copyWith(`(${pressTheOfferAtOnce})();`);
      try {
        const page = await open(engine, copy.served);
        try {
          // A course kept at question 4, the page opened again.
          const toFour = '2a1\r0\r1\r';
          await goStraightTo(page, toFour);
          const record = await kept(page);
          assert.ok(record[0] && record[1], 'the course kept');
          await page.reload();
          await ready(page);
          assert.deepEqual(await page.evaluate(() => window.testOffer), { settling: true }, 'the offer pressed at once, while its guard ran');
          sameScreen(await readScreen(page), modelScreens([''])[0], 'a press that came too soon is none: the menu');
          const offer = () => page.evaluate(() => {
            const r = document.getElementById('resume').getBoundingClientRect();
            return { shown: !document.getElementById('resume').hidden, inView: r.top >= 0 && r.bottom <= window.innerHeight && r.height > 0,
              focus: document.activeElement.id };
          });
          assert.deepEqual(await offer(), { shown: true, inView: true, focus: 'resume-go' });
          // Stray keys go to the program, one held down once; the offer and the
          // kept course stay.
          await typed(page);  // (what was typed before the reload)
          for (const [key, upTo, held] of [['2', '2', false], ['a', '2a', true]]) {
            if (held) await page.hold(key, REPEATS);
            else await page.key(key);
            await idle(page);
            assert.equal(await typed(page), key, `${JSON.stringify(key)} ${held ? 'held' : 'typed'} meanwhile: one key`);
            sameScreen(await readScreen(page), modelScreens([upTo])[0], `${JSON.stringify(key)} ${held ? 'held' : 'typed'} meanwhile`);
            assert.deepEqual(await offer(), { shown: true, inView: true, focus: 'resume-go' }, `after ${JSON.stringify(key)}`);
            assert.deepEqual(await kept(page), record, `after ${JSON.stringify(key)}: the kept course untouched`);
          }
          // Its guard run out, Enter takes 「続きから」.
          await until(page, () => !document.querySelector('#resume.settling'));
          await page.key('\r');
          await idle(page);
          sameScreen(await readScreen(page), modelScreens([toFour])[0], 'gone on to question 4');
          assert.equal((await offer()).shown, false);

          // Kept at question 2, a new run that gets as far is kept apart; one
          // that gets further replaces it.
          await goStraightTo(page, '2a1\r');
          const atTwo = await kept(page);
          await page.reload();
          await ready(page);
          // Typed on the screen (Return there is the program's, not the
          // offer's).
          await page.click('.xterm-screen');
          for (const [keys, upTo, replaced] of [[['2', 'a', '1', '\r'], '2a1\r', false], [['1', '\r'], '2a1\r1\r', true]]) {
            for (const key of keys) {
              await page.key(key);
              await idle(page);
            }
            sameScreen(await readScreen(page), modelScreens([upTo])[0], `typed to ${JSON.stringify(upTo)}`);
            assert.equal((await offer()).shown, !replaced, `typed to ${JSON.stringify(upTo)}: the offer ${replaced ? 'gone' : 'still there'}`);
            const now = await kept(page);
            if (replaced) assert.deepEqual(JSON.parse(now[1]).keys, [...upTo].map((c) => c.charCodeAt(0)), 'the new run kept');
            else assert.deepEqual(now, atTwo, 'the kept course untouched');
          }

          // 「はじめから」: the new run, stray key and all, kept in its place.
          await page.reload();
          await ready(page);
          await page.key('x');
          await idle(page);
          await until(page, () => !document.querySelector('#resume.settling'));
          await page.click('#resume-fresh');
          assert.equal((await offer()).shown, false);
          assert.deepEqual((await kept(page)).map((r) => JSON.parse(r).keys), [[120], [120]]);
          assert.deepEqual(await errorsOf(page), []);
        } finally {
          await page.close();
        }
      } finally {
        await copy.close();
      }
    },
  },
  {
    name: '「声で読む」 says when there is no Japanese voice: none yet, none at all, no speech in the browser',
    async run({ engine }) {
      const none = '声で読む（日本語の声がありません）';
      const label = (page) => page.evaluate(() => document.getElementById('speech').textContent.trim());
      for (const [what, options, expected, disabled] of [
        ['no voice, none coming', { voices: [] }, none, false],
        ['an English voice alone', { voices: [{ lang: 'en-US', name: 'English' }] }, none, false],
        ['no speech synthesis', { absent: true }, none, true],
      ]) {
        const copy = await copyWith(script(fakeSpeech, options));
        try {
          const page = await open(engine, copy.served);
          try {
            await until(page, (words) => document.getElementById('speech').textContent.trim() === words, expected,
              { seconds: 10, what: `${what}: 「${expected}」` });
            assert.equal(await page.evaluate(() => document.getElementById('speech').disabled), disabled, `${what}: ${disabled ? '' : 'not '}disabled`);
            if (!options.absent && !options.voices.length) {
              // A Japanese voice comes later: the words go.
              await page.evaluate(() => window.testSpeech.voicesCome([{ lang: 'ja-JP', name: 'Japanese' }]));
              assert.equal(await label(page), '声で読む', `${what}: a Japanese voice came`);
            }
            assert.deepEqual(await errorsOf(page), []);
          } finally {
            await page.close();
          }
        } finally {
          await copy.close();
        }
      }
    },
  },
  {
    name: 'read aloud, a new screen replaces what was still to be said of the last',
    async run({ engine }) {
      const copy = await copyWith(script(fakeSpeech, { voices: [{ lang: 'ja-JP', name: 'Japanese' }] }));
      try {
        const page = await open(engine, copy.served);
        try {
          const queue = () => page.evaluate(() => window.testSpeech.queue.map((u) => ({ text: u.text, slow: u.rate < 1 })));
          const menu = sentences(said(''));
          await choose(page, '#speech');
          assert.deepEqual(await queue(), menu.map((text) => ({ text, slow: false })), 'the menu, a sentence each');
          await page.evaluate(() => window.testSpeech.hear());
          // ゆっくり part way through: the menu again from its start, slower,
          // and nothing of the rest at the old pace.
          await page.click('#rate-slow');
          assert.deepEqual(await queue(), menu.map((text) => ({ text, slow: true })), 'ゆっくり: the menu again, slower, alone');
          await page.evaluate(() => window.testSpeech.hear());
          // A key: the preface once it is typed out, nothing of the menu.
          await page.key('1');
          await idle(page);
          assert.deepEqual(await queue(), sentences(said('1')).map((text) => ({ text, slow: true })), 'the preface alone');
          assert.deepEqual(await errorsOf(page), []);
        } finally {
          await page.close();
        }
      } finally {
        await copy.close();
      }
    },
  },
  {
    name: 'a kept course too long to keep is not offered; one as long as is kept goes on, nothing written past the terminal\'s flow',
    async run({ engine, where }) {
      const page = await open(engine, where.served);
      try {
        // Records as the page keeps them, put there by something else on
        // the origin: the preface and back, again and again.
        const record = (count) => page.evaluate(({ name, count }) => {
          const keys = Array.from({ length: count }, (_, i) => (i % 2 ? 13 : 49));
          const r = JSON.stringify({ build: window.kettochiPage.build, at: Date.now(), keys, reached: 0 });
          for (const s of [sessionStorage, localStorage]) s.setItem(name, r);
        }, { name: COURSE, count });
        for (const count of [200000, MOST_KEYS + 1]) {
          await record(count);
          await page.reload();
          await ready(page);
          assert.equal(await page.evaluate(() => document.getElementById('resume').hidden), true, `${count} keys: not offered`);
          assert.deepEqual(await kept(page), [null, null], `${count} keys: not kept`);
        }
        await record(MOST_KEYS);
        await page.reload();
        await ready(page);
        assert.equal(await page.evaluate(() => document.getElementById('resume').hidden), false, `${MOST_KEYS} keys: offered`);
        // What the terminal is given and has not yet taken in, at its most.
        await page.evaluate(() => {
          const term = window.kettochiTerminal;
          const write = term.write.bind(term);
          window.testFlow = { now: 0, most: 0, chunk: 0 };
          term.write = (data, done) => {
            const n = data.length;
            const flow = window.testFlow;
            flow.now += n;
            flow.most = Math.max(flow.most, flow.now);
            flow.chunk = Math.max(flow.chunk, n);
            write(data, () => {
              flow.now -= n;
              if (done) done();
            });
          };
        });
        await until(page, () => !document.querySelector('#resume.settling'));
        await page.click('#resume-go');
        await idle(page);
        const keys = Array.from({ length: MOST_KEYS }, (_, i) => (i % 2 ? '\r' : '1')).join('');
        const screen = await readScreen(page);
        assert.deepEqual(differences(screen, modelScreens([keys])[0]), [], 'the screen the kept keys lead to\n' + screenText(screen));
        const flow = await page.evaluate(() => window.testFlow);
        assert.ok(flow.most <= WRITE_AHEAD + flow.chunk, `at most ${flow.most} bytes given to the terminal ahead of its drawing`);
        assert.deepEqual(await errorsOf(page), []);
        await frames(page);
      } finally {
        await page.close();
      }
    },
  },
];

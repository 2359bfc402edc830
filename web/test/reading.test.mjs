// The page's ways of reading a screen, each from what the screen itself says:
// the live region for a screen reader (the menu, question 2 with its number
// apart, the report with its advice and verdict whole and no decoration);
// reading aloud with a speech synthesis of the tests' own (fakes.mjs); large
// type on a phone held upright, the course by its touch keys; going on after
// a reload; the print layout; the bell off; blinking drawn, and steady when
// asked or under reduced motion; an accessibility audit in every one of these
// modes.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { test } from 'node:test';
import { WORDS } from '../page/words.js';
import { fakeSpeech, script } from './fakes.mjs';
import { browser, differences, facts, idle, modelScreens, openPage, readScreen, screenText, type, UPRIGHT, where, withBrowser } from './harness.mjs';
import { fourteenKnown } from '../tools/program-facts.mjs';

const axe = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

withBrowser();

// The quiz from the menu, `answers` one key per question, Return between.
const quiz = (answers) => ['2', 'a', ...[...answers].flatMap((a, i) => (i < facts().questions - 1 ? [a, '\r'] : [a]))];
const FOURTEEN = fourteenKnown(facts().questions);

// The live region's paragraphs, a line each passage.
const spoken = (page) => page.$$eval('#spoken p', (ps) => ps.flatMap((p) => p.textContent.split('\n')));
const said = (steps) => modelScreens(steps).at(-1).said.map(([, text]) => text);
// As flowing text: a question's number at the start of the text after it.
const flowing = (steps) => modelScreens(steps).at(-1).said.reduce((out, [kind, text], i, all) => {
  if (kind !== 'n') out.push(i > 0 && all[i - 1][0] === 'n' ? all[i - 1][1] + ' ' + text : text);
  return out;
}, []);
const DECORATION = /[☆─│|*]|->|=>|==|--|\(\^_\^\)/;

// Typed one key a step, each screen complete before the next key.
async function keyByKey(page, keys) {
  for (const k of keys) {
    await type(page, [k]);
    await idle(page);
  }
}

// Straight to where `keys` lead, by going on with them as a kept course.
async function goStraightTo(page, keys) {
  await page.evaluate((k) => window.kettochiPage.goOn(k.map((c) => c.charCodeAt(0))), keys);
  await idle(page);
}

// The offer to go on, its guard against a stray press run out.
const offerReady = (page) => page.waitForFunction(() => !document.getElementById('resume').hidden && !document.querySelector('#resume.settling'));

// A switch of the panel of ways of reading, the panel opened first.
async function choose(page, id) {
  if (await page.isHidden('#modes')) await page.click('#modes-toggle');
  await page.click(id);
}

async function audit(page, where) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ path: axe });
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  const serious = result.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${where}: ${v.id} (${v.impact}) at ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  assert.deepEqual(serious, [], 'no serious or critical accessibility finding');
}

test('the live region reads each new screen\'s own text once: the menu, question 2, the report; a refused key said', async () => {
  const { page, context, errors } = await openPage(browser, where.served);
  try {
    await page.evaluate(() => {
      window.testReadings = 0;
      new MutationObserver((records) => {
        for (const r of records) window.testReadings += r.addedNodes.length;
      }).observe(document.getElementById('spoken'), { childList: true });
    });
    await page.click('#reader');
    assert.deepEqual(await spoken(page), [WORDS.readerOn, ...said([''])]);
    // A key the menu does not take: the same screen, not read again; the
    // key said refused, with the menu's prompt.
    await keyByKey(page, ['x']);
    const refused = modelScreens(['', 'x']).at(-1).refused.map(([, text]) => text);
    const menuPrompt = modelScreens(['']).at(-1).said.filter(([kind]) => kind === 'p').map(([, text]) => text);
    assert.deepEqual(await spoken(page), [WORDS.readerOn, ...said(['']), ...refused, ...menuPrompt]);
    assert.equal(await page.evaluate(() => window.testReadings), 2);

    await keyByKey(page, ['2', 'a', '1', '\r']);
    assert.deepEqual(await spoken(page), said(['x', '2', 'a', '1', '\r']));
    assert.equal(await page.evaluate(() => window.testReadings), 6, 'each new screen once');

    const steps = quiz(FOURTEEN);
    await type(page, steps.slice(4));
    await idle(page);
    const report = await spoken(page);
    assert.deepEqual(report, said(['x', ...steps]));
    assert.equal(report[0], 'あなたの糖尿病の知識は？');
    assert.ok(report.includes('理解度 70％'), 'the bar as words: the percentage shown');
    assert.ok(report.includes('元気な方でも糖尿病の予備群に入っていることがあります。血糖検査で疑わしい結果が出た方は、' +
      '専門医の精密検査を受けると同時に、好ましくない生活習慣をすぐに改めましょう。４０歳以上の方は、' +
      'ご自分の血糖値を知り、管理するように心がけてください。'), 'the advice whole');
    assert.ok(report.includes('あなたの糖尿病の理解度は高い水準に達しました。しかし統計では、４０歳以上の十人に一人が' +
      '国民病の糖尿病です。中年期の生活習慣は危険に満ちています。ふだんから食事と運動に気をつけ、健康な日々を' +
      'お過ごしください。'), 'the verdict whole');
    assert.deepEqual(report.filter((line) => DECORATION.test(line)), [], 'no decoration');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('reading aloud: each new screen in Japanese, stopped by a key that counts, never with the screen reader', async () => {
  const { page, context, errors } = await openPage(browser, where.file,
    { init: { content: script(fakeSpeech, { voices: [{ lang: 'ja-JP', name: 'Japanese' }] }) } });
  try {
    const speech = () => page.evaluate(() => window.testSpeech);
    assert.equal(await page.getAttribute('#speech', 'aria-pressed'), 'false', 'off by default');
    await choose(page, '#speech');
    let log = await speech();
    assert.deepEqual(log.given.map((u) => u.text), said(['']));  // one sentence each
    assert.ok(log.given.every((u) => u.lang === 'ja-JP' && u.rate === 1));
    // The preface, spoken once it is typed out.
    await keyByKey(page, ['1']);
    log = await speech();
    // A sentence an utterance, the whole text in order.
    const preface = said(['1']);
    assert.equal(preface[0], '糖尿病について');
    const sentences = preface.flatMap((p) => p.match(/[^。？]+[。？]*/g));
    assert.ok(sentences.length > preface.length);
    assert.deepEqual(log.given.slice(-sentences.length).map((u) => u.text), sentences);
    assert.equal(log.given.slice(-sentences.length).map((u) => u.text).join(''), preface.join(''));
    // A key while it speaks: the speaking stops, and the key counts.
    const cancels = log.cancels;
    await keyByKey(page, ['\r']);
    log = await speech();
    assert.ok(log.cancels > cancels, 'stopped by the key');
    assert.ok((await readScreen(page)).row[4].map((c) => c[0]).join('').includes('血 糖 値 管 理 の 知 識'), 'Return counted');
    // A key the menu does not take: said refused, with the menu's prompt,
    // and the menu not again.
    const before = (await speech()).given.length;
    await keyByKey(page, ['x']);
    const menu = modelScreens(['', '1', '\r', 'x']).slice(-2);
    const refusal = [...menu[1].refused, ...menu[0].said.filter(([kind]) => kind === 'p')].map(([, text]) => text);
    assert.deepEqual((await speech()).given.slice(before).map((u) => u.text), refusal.flatMap((p) => p.match(/[^。？]+[。？]*/g)));
    // ゆっくり: the menu again, slower.
    await choose(page, '#rate-slow');
    log = await speech();
    assert.ok(log.given.at(-1).rate < 1);
    await audit(page, 'reading aloud');
    // The screen reader's switch turns it off, and back.
    await page.click('#reader');
    assert.equal(await page.getAttribute('#speech', 'aria-pressed'), 'false');
    await choose(page, '#speech');
    assert.equal(await page.getAttribute('#reader', 'aria-pressed'), 'false');
    // Remembered.
    await page.reload();
    await page.waitForFunction(() => window.kettochiPage && window.kettochiPage.state === 'waiting');
    assert.equal(await page.getAttribute('#speech', 'aria-pressed'), 'true');
    assert.equal(await page.getAttribute('#rate-slow', 'aria-pressed'), 'true');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
  // With no Japanese voice, the control says so.
  const other = await openPage(browser, where.served, { init: { content: script(fakeSpeech, { voices: [{ lang: 'en-US', name: 'English' }] }) } });
  try {
    assert.equal((await other.page.textContent('#speech')).trim(), '声で読む（日本語の声がありません）');
  } finally {
    await other.context.close();
  }
});

test('large type on a phone held upright: the words at 16 px or more, the course by its touch keys', { timeout: 120000 }, async () => {
  const { page, context, errors } = await openPage(browser, where.served, UPRIGHT);
  try {
    // The 80 by 25 screen is too small to read here: large type is suggested.
    assert.ok(await page.evaluate(() => window.kettochiTerminal.options.fontSize) < 12);
    assert.equal(await page.isVisible('#suggest-large'), true);
    await audit(page, 'the suggestion of large type');
    await page.tap('#suggest-large-yes');
    assert.equal(await page.isVisible('#large'), true);
    assert.equal(await page.isVisible('#suggest-large'), false);
    const words = await page.$$eval('#large-text > *', (es) => es.map((e) => ({
      text: e.textContent, size: parseFloat(getComputedStyle(e).fontSize), right: e.getBoundingClientRect().right,
    })));
    assert.deepEqual(words.map((w) => w.text), said(['']));
    assert.ok(words.every((w) => w.size >= 16), `sizes ${words.map((w) => w.size)}`);
    assert.ok(words.every((w) => w.right <= 390), 'within the width of the phone');
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), true);
    // The keys under the text.
    const keysTop = await page.evaluate(() => document.getElementById('keys').getBoundingClientRect().top);
    const textBottom = await page.evaluate(() => document.getElementById('large-text').getBoundingClientRect().bottom);
    assert.ok(keysTop >= textBottom - 1);
    await audit(page, 'large type');
    // A keyboard types to the program still.
    await keyByKey(page, ['3']);
    assert.equal(await page.textContent('#large-text h2'), '危険因子の知識');
    await keyByKey(page, ['z']);
    assert.equal(await page.textContent('#large-text h2'), '血糖値管理の知識');

    // The course by its touch keys: to the report.
    const steps = quiz(FOURTEEN);
    for (const k of steps) {
      await page.locator(`#keys button[data-key="${k.charCodeAt(0)}"]`).tap({ timeout: 5000 });
      await idle(page);
    }
    const text = await page.$$eval('#large-text > *', (es) => es.map((e) => e.textContent));
    assert.deepEqual(text, flowing(steps));
    assert.deepEqual(differences(await readScreen(page), modelScreens([steps.join('')]).at(-1)), []);
    // Remembered; the screen one tap away.
    await page.reload();
    await page.waitForFunction(() => window.kettochiPage && window.kettochiPage.state === 'waiting');
    assert.equal(await page.isVisible('#large'), true);
    await page.tap('#large-back');
    assert.equal(await page.isVisible('#large'), false);
    assert.ok(await page.evaluate(() => document.querySelector('.xterm-screen').getBoundingClientRect().width) > 300);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a reload at question 4 goes on to a report with the same score as an unbroken run', { timeout: 120000 }, async () => {
  const { page, context, errors } = await openPage(browser, where.served);
  try {
    const steps = quiz(FOURTEEN);
    const atFour = steps.slice(0, 8);
    await keyByKey(page, atFour);
    const before = await readScreen(page);
    assert.deepEqual(differences(before, modelScreens([atFour.join('')]).at(-1)), []);
    await page.reload();
    await page.waitForFunction(() => window.kettochiPage && window.kettochiPage.state === 'waiting');
    assert.equal(await page.isVisible('#resume'), true, 'it offers to go on');
    await audit(page, 'the offer to go on');
    const bells = await page.evaluate(() => window.kettochiPage.bells);
    await offerReady(page);
    await page.click('#resume-go');
    await idle(page);
    assert.equal(await page.isVisible('#resume'), false);
    assert.deepEqual(differences(await readScreen(page), modelScreens([atFour.join('')]).at(-1)), [], 'the same screen');
    assert.equal(await page.evaluate(() => window.kettochiPage.bells), bells, 'nothing rung on the way');
    // The page's mark of its coming to rest there counts the pauses since
    // the run began: none (marks.js).
    assert.equal(await page.evaluate(() => performance.getEntriesByName('kettochi:resting').at(-1).detail.pauses), 0,
      'no pause on the way');
    await type(page, steps.slice(8));
    await idle(page);
    const model = modelScreens([steps.join('')]).at(-1);
    assert.deepEqual(differences(await readScreen(page), model), [], 'the report of an unbroken run:\n' +
      screenText(await readScreen(page)));

    // A tab the browser discarded: a new one, from localStorage.
    const other = await context.newPage();
    await other.goto(where.served);
    await other.waitForFunction(() => window.kettochiPage && window.kettochiPage.state === 'waiting');
    assert.equal(await other.isVisible('#resume'), true);
    // 「はじめから」 removes it.
    await offerReady(other);
    await other.click('#resume-fresh');
    assert.equal(await other.isVisible('#resume'), false);
    assert.deepEqual(await other.evaluate(() => [sessionStorage.getItem('kettochi.course'), localStorage.getItem('kettochi.course')]),
      [null, null]);
    await other.close();

    // After the closing note, nothing to go on with.
    await keyByKey(page, ['w', '4']);
    await page.reload();
    await page.waitForFunction(() => window.kettochiPage && window.kettochiPage.state === 'waiting');
    assert.equal(await page.isVisible('#resume'), false);

    // After Ctrl-C, from the key before it.
    await keyByKey(page, ['2', 'a', '1', '\r']);
    await type(page, [{ press: 'Control+c' }]);
    await idle(page);
    await page.reload();
    await page.waitForFunction(() => window.kettochiPage && window.kettochiPage.state === 'waiting');
    await offerReady(page);
    await page.click('#resume-go');
    await idle(page);
    assert.deepEqual(differences(await readScreen(page), modelScreens(['2a1\r']).at(-1)), [], 'at question 2');

    // Kept keys that run to the closing note (the tab closed while it was
    // typed out): nothing to go on with, a fresh start.
    await page.evaluate(() => window.kettochiPage.goOn([52]));
    await page.waitForFunction(() => window.kettochiPage.state === 'waiting');
    await idle(page);
    assert.deepEqual(differences(await readScreen(page), modelScreens(['']).at(-1)), [], 'the menu');
    assert.equal(await page.evaluate(() => localStorage.getItem('kettochi.course')), null);
    await keyByKey(page, ['2', 'a']);

    // Another build's record, or one over a day old: not offered, and gone.
    for (const change of ['build', 'at']) {
      await page.evaluate((what) => {
        for (const s of [sessionStorage, localStorage]) {
          const r = JSON.parse(s.getItem('kettochi.course'));
          if (what === 'build') r.build = 'another';
          else r.at -= 25 * 60 * 60 * 1000;
          s.setItem('kettochi.course', JSON.stringify(r));
        }
      }, change);
      await page.reload();
      await page.waitForFunction(() => window.kettochiPage && window.kettochiPage.state === 'waiting');
      assert.equal(await page.isVisible('#resume'), false, change);
      assert.equal(await page.evaluate(() => localStorage.getItem('kettochi.course')), null, change);
      await keyByKey(page, ['2', 'a']);
    }
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the print layout: the result with the date, the percentage once; any other screen its text', async () => {
  const { page, context, errors } = await openPage(browser, where.file);
  try {
    await page.evaluate(() => { window.print = () => { window.testPrinted = (window.testPrinted || 0) + 1; }; });
    const printed = async () => {
      await page.emulateMedia({ media: 'print' });
      const text = await page.evaluate(() => document.body.innerText);
      await page.emulateMedia({ media: 'screen' });
      return text.split('\n').map((l) => l.trim()).filter((l) => l);
    };
    assert.equal(await page.isVisible('#print-result'), false, 'only on the report');
    await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
    const menu = await printed();
    assert.deepEqual(menu.slice(2, -1), flowing(['']));

    await goStraightTo(page, quiz(FOURTEEN));
    assert.equal(await page.isVisible('#print-result'), true);
    await audit(page, 'the report with its print button');
    await page.click('#print-result');
    assert.equal(await page.evaluate(() => window.testPrinted), 1);
    const today = await page.evaluate(() => new Date().toLocaleDateString('ja-JP', { year: 'numeric', month: 'long', day: 'numeric' }));
    const result = await printed();
    const report = said(quiz(FOURTEEN));
    const verdict = report.find((l) => l.startsWith('あなたの糖尿病の理解度は高い'));
    const advice = report.find((l) => l.startsWith('元気な方でも'));
    assert.deepEqual(result, ['血糖値管理の知識', today, 'あなたの理解度の結果', '糖尿病の理解点数＝ 14', '糖尿病の理解推定 70.0 %',
      '判定', verdict, 'アドバイス', advice,
      'これは当時の学習用テキストであり、医療上の助言ではありません。ご自身の健康については、主治医と日本糖尿病学会の最新の指針に従ってください。']);
    assert.equal(result.join('\n').match(/％|%/g).length, 1, 'the percentage once');
    // Black on white.
    await page.emulateMedia({ media: 'print' });
    const colours = await page.evaluate(() => {
      const s = getComputedStyle(document.getElementById('print-layout'));
      return [s.color, getComputedStyle(document.body).backgroundColor, parseFloat(s.fontSize)];
    });
    await page.emulateMedia({ media: 'screen' });
    assert.deepEqual(colours.slice(0, 2), ['rgb(0, 0, 0)', 'rgb(255, 255, 255)']);
    assert.ok(colours[2] >= 20, 'large type');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

// An audio context whose tones are counted.
function countTones() {
  window.testTones = 0;
  const Real = window.AudioContext;
  window.AudioContext = class extends Real {
    createOscillator() {
      const o = super.createOscillator();
      const start = o.start.bind(o);
      o.start = (...a) => { window.testTones += 1; return start(...a); };
      return o;
    }
  };
}

test('「音を消す」: the bell rings with its flash alone, remembered', async () => {
  const { page, context } = await openPage(browser, where.served, { init: { content: `(${countTones})()` } });
  try {
    const counts = () => page.evaluate(() => [window.kettochiPage.bells, window.testTones]);
    await keyByKey(page, ['x']);
    assert.deepEqual(await counts(), [1, 1]);
    await choose(page, '#mute');
    assert.equal(await page.getAttribute('#mute', 'aria-pressed'), 'true');
    await keyByKey(page, ['x']);
    assert.deepEqual(await counts(), [2, 1], 'rung, with no tone');
    await audit(page, 'the bell off');
    await page.reload();
    await page.waitForFunction(() => window.kettochiPage && window.kettochiPage.state === 'waiting');
    await keyByKey(page, ['x']);
    assert.deepEqual(await counts(), [1, 0]);
  } finally {
    await context.close();
  }
});

test('blinking cells drawn on the report and the closing face; steady when asked and under reduced motion', async () => {
  // The boxes drawn, once there are `count` (xterm.js draws them at its
  // next frame).
  const blinking = async (page, count) => {
    await page.waitForFunction((n) => document.querySelectorAll('.kettochi-blink').length === n, count, { timeout: 5000 })
      .catch(() => {});
    return page.$$eval('.kettochi-blink', (es) => es.map((e) => ({
      animation: getComputedStyle(e).animationName, colour: getComputedStyle(e).backgroundColor,
      width: e.getBoundingClientRect().width,
    })));
  };
  // The cells the model has blinking, in runs of one background.
  const modelRuns = (screen) => {
    let runs = 0;
    for (const row of screen.row) {
      let last = null;
      for (const cell of row) {
        const key = cell[4].includes('k') && cell[0] !== '' ? cell[3] : null;
        if (key !== null && key !== last) runs += 1;
        last = key;
      }
    }
    return runs;
  };
  const { page, context, errors } = await openPage(browser, where.served);
  try {
    const steps = quiz(FOURTEEN);
    await goStraightTo(page, steps);
    const bar = await blinking(page, 13);
    assert.equal(bar.length, modelRuns(modelScreens([steps.join('')]).at(-1)));
    assert.equal(bar.length, 13, 'the bar: 13 cells of alternating colour');
    assert.ok(bar.every((b) => b.animation === 'kettochi-blink' && b.width > 0));
    assert.deepEqual([...new Set(bar.map((b) => b.colour))].sort(), ['rgb(224, 27, 36)', 'rgb(48, 101, 224)']);
    await choose(page, '#steady');
    assert.deepEqual(await blinking(page, 0), [], 'steady');
    await audit(page, 'blinking steady');
    await choose(page, '#steady');
    assert.equal((await blinking(page, 13)).length, 13);
    // The key that leaves the screen takes them away.
    await keyByKey(page, ['w', '4']);
    const face = await blinking(page, 1);
    assert.equal(face.length, 1, 'the closing face');
    assert.equal(face[0].colour, 'rgb(0, 0, 0)');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
  const reduced = await openPage(browser, where.served, { reducedMotion: 'reduce' });
  try {
    await goStraightTo(reduced.page, quiz(FOURTEEN));
    await reduced.page.waitForTimeout(300);
    assert.deepEqual(await blinking(reduced.page, 0), [], 'steady under reduced motion');
  } finally {
    await reduced.context.close();
  }
});

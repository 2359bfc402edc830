// The page in a reader's hands: a second tap never answers a question not
// yet seen (on a phone upright and on its side, by touch, by mouse and by
// activations with no pointer); every key back to the menu says so, and on
// a phone on its side each new screen is shown with its keys beside it,
// wherever the reader had scrolled; the browser's shortcuts stay the
// browser's, Ctrl-C copies a selection, a paste is no keys, and a key typed
// anywhere on the page reaches the screen.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { assertInSight, sight } from './engines/checks.mjs';
import { browser, facts, idle, ON_ITS_SIDE, openPage, type, UPRIGHT, where, withBrowser } from './harness.mjs';

withBrowser();

const GUARD = 800;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const state = (page) => page.evaluate(() => ({
  typed: window.testTyped, bells: window.kettochiPage.bells, state: window.kettochiPage.state,
  row2: window.kettochiTerminal.buffer.active.getLine(1).translateToString(true).trim(),
}));
// The touch keys on show, and the guard run out.
const settled = (page) => page.waitForFunction(() => document.querySelector('#keys button') && !document.querySelector('#keys.settling'));

// Every offer of keys, every pointer going down and every byte typed, in
// the page's time: which press typed which byte.
async function logHands(page) {
  await page.evaluate(() => {
    const log = [];
    window.testLog = log;
    new MutationObserver(() => {
      if (document.querySelector('#keys button')) log.push({ what: 'offer', at: performance.now() });
    }).observe(document.getElementById('keys'), { childList: true });
    document.addEventListener('pointerdown', () => log.push({ what: 'down', at: performance.now() }), true);
    window.kettochiTerminal.onData((d) => log.push({ what: 'typed', at: performance.now(), data: d }));
  });
}

// Each byte a press typed, with the time from the offer of its key to the
// moment its pointer went down.
function pressesThatCounted(log) {
  const out = [];
  let offer = -Infinity;
  let down = null;
  for (const e of log) {
    if (e.what === 'offer') offer = e.at;
    if (e.what === 'down') down = { at: e.at, after: e.at - offer };
    if (e.what === 'typed') out.push({ data: e.data, after: down ? down.after : null });
  }
  return out;
}

test('on a phone, upright and on its side, taps on one spot every 150 ms answer no question before it has been offered for 800 ms', async () => {
  for (const phone of [UPRIGHT, ON_ITS_SIDE]) await tapsOnOneSpot(phone);
});

async function tapsOnOneSpot(phone) {
  const { page, context, errors } = await openPage(browser, where.served, phone);
  try {
    // Question 1 answered from the keyboard: the wait, with its 次へ.
    await type(page, ['2', 'a', '1']);
    await idle(page);
    await settled(page);
    const box = await page.locator('#keys button[data-key="13"]').boundingBox();
    await logHands(page);
    // 次へ, then the same spot again and again, as a hand unsure the tap took.
    for (let i = 0; i < 14; ++i) {
      await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
      await sleep(150);
    }
    await sleep(GUARD + 200);
    await idle(page);
    const log = await page.evaluate(() => window.testLog);
    const counted = pressesThatCounted(log);
    assert.equal(counted[0].data, '\r', '次へ counted');
    const early = log.filter((e, i) => e.what === 'down' && log.slice(0, i).some((o) => o.what === 'offer'))
      .map((e) => e.at - log.filter((o) => o.what === 'offer' && o.at <= e.at).at(-1).at)
      .filter((after) => after < GUARD);
    assert.ok(early.length >= 3, `taps came within ${GUARD} ms of an offer: ${JSON.stringify(early)}`);
    for (const c of counted.slice(1)) {
      assert.ok(c.after >= GUARD, `a tap ${c.after.toFixed(0)} ms after its key was offered typed ${JSON.stringify(c.data)}`);
    }
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
}

test('the keys are dimmed while the guard runs; a press with no pointer counts only after it', async () => {
  const { page, context } = await openPage(browser, where.served);
  try {
    const look = () => page.evaluate(() => [...document.querySelectorAll('#keys button')].map((b) => ({
      opacity: Number(getComputedStyle(b).opacity), disabled: b.getAttribute('aria-disabled'),
    })));
    await settled(page);
    assert.deepEqual(await look(), Array(4).fill({ opacity: 1, disabled: null }), 'the menu\'s keys, ready');
    // The preface by its key: its 次へ… offered, dimmed at first.
    await type(page, ['1']);
    await page.waitForSelector('#keys button[data-key="13"]', { timeout: 30000 });
    const dimmed = await look();
    assert.ok(dimmed.length === 1 && dimmed[0].opacity < 0.6 && dimmed[0].disabled === 'true', JSON.stringify(dimmed));

    // Activations with no pointer: a screen reader's click, Enter and Space
    // on the focused key. Too soon, none counts.
    const ways = {
      'a click with no pointer': () => page.evaluate(() => document.querySelector('#keys button').click()),
      'Enter on the focused key': async () => {
        await page.evaluate(() => document.querySelector('#keys button').focus());
        await page.keyboard.press('Enter');
      },
      'Space on the focused key': async () => {
        await page.evaluate(() => document.querySelector('#keys button').focus());
        await page.keyboard.press(' ');
      },
    };
    for (const [name, press] of Object.entries(ways)) {
      // The menu again, then the preface: its key just offered.
      if (name !== 'a click with no pointer') {
        await type(page, ['1']);
        await page.waitForSelector('#keys button[data-key="13"]', { timeout: 30000 });
      }
      await page.evaluate(() => { window.testTyped = ''; });
      await press();
      await sleep(100);
      assert.equal((await state(page)).typed, '', `${name} just after the offer is no key`);
      await settled(page);
      assert.deepEqual(await look(), [{ opacity: 1, disabled: null }]);
      await press();
      await idle(page);
      const s = await state(page);
      assert.equal(s.typed, '\r', `${name} after the guard is the key`);
      assert.match(s.row2, /^│/, `${name}: the menu again`);
      await settled(page);
    }
  } finally {
    await context.close();
  }
});

test('a mouse press that went down too soon is not taken when it lifts', async () => {
  const { page, context } = await openPage(browser, where.served);
  try {
    await type(page, ['1']);
    const key = page.locator('#keys button[data-key="13"]');
    await key.waitFor({ timeout: 30000 });
    const box = await key.boundingBox();
    await page.evaluate(() => { window.testTyped = ''; });
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await sleep(GUARD + 200);
    await page.mouse.up();
    await sleep(100);
    assert.equal((await state(page)).typed, '');
    // Pressed again now, it counts.
    await page.mouse.down();
    await page.mouse.up();
    await idle(page);
    assert.equal((await state(page)).typed, '\r');
  } finally {
    await context.close();
  }
});

// Records whether each key event reached the window with its default
// action left to the browser, then stops the browser acting on it (a
// reload, a closed tab), which the test does not want.
async function watchDefaults(page) {
  await page.evaluate(() => {
    window.testDefaults = [];
    window.addEventListener('keydown', (e) => {
      if ((e.ctrlKey || e.metaKey) && !['Control', 'Meta', 'Shift', 'Alt'].includes(e.key)) {
        window.testDefaults.push({ key: e.key, left: !e.defaultPrevented });
        e.preventDefault();
      }
    });
  });
}

test('browser shortcuts are the browser\'s, never the program\'s keys', async () => {
  const { page, context } = await openPage(browser, where.served);
  try {
    // At question 2, where a key the question does not take rings and leads
    // back to the wait.
    await type(page, ['2', 'a', '1', '\r']);
    await idle(page);
    await watchDefaults(page);
    const before = await state(page);
    const shortcuts = ['Control+f', 'Control+p', 'Control+s', 'Control+r', 'Control+w', 'Control+t', 'Control+l',
      'Control+Equal', 'Control+Shift+Equal', 'Control+Minus', 'Control+0', 'Control+a', 'Control+z', 'Control+n',
      'Control+h', 'Control+d', 'Control+j', 'Control+u', 'Control+Shift+i', 'Meta+f', 'Meta+r', 'Meta+c', 'Meta+Equal'];
    for (const s of shortcuts) await page.keyboard.press(s);
    await sleep(300);
    await idle(page);
    const after = await state(page);
    assert.deepEqual(after, { ...before, typed: '' }, 'no key reached the program, no bell, the same question');
    const kept = await page.evaluate(() => window.testDefaults);
    assert.equal(kept.length, shortcuts.length);
    assert.deepEqual(kept.filter((k) => !k.left), [], 'each left to the browser');
  } finally {
    await context.close();
  }
});

test('Ctrl-C copies the selection, and is the interrupt without one', async () => {
  for (const url of [where.served, where.file]) {
    const { page, context: c, errors } = await openPage(browser, url, { permissions: ['clipboard-read', 'clipboard-write'] });
    try {
      await page.evaluate(() => navigator.clipboard.writeText('before'));
      // The menu's title row selected with the mouse, as a reader would.
      const box = await page.locator('.xterm-screen').boundingBox();
      const row = box.height / 25;
      const y = box.y + row * (0.5 + await page.evaluate(() => {
        const b = window.kettochiTerminal.buffer.active;
        for (let r = 0; r < 25; ++r) if (b.getLine(r).translateToString(true).includes('まえがき')) return r;
        return -1;
      }));
      await page.mouse.move(box.x + 2, y);
      await page.mouse.down();
      await page.mouse.move(box.x + box.width - 2, y, { steps: 8 });
      await page.mouse.up();
      const selected = await page.evaluate(() => window.kettochiTerminal.getSelection());
      assert.match(selected, /1\s*まえがき/, `${url}: the row selected`);
      await page.keyboard.press('Control+c');
      await sleep(200);
      const s = await state(page);
      assert.equal(s.typed, '', `${url}: nothing reached the program`);
      assert.equal(s.state, 'waiting', `${url}: the program runs on`);
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), selected, `${url}: the selection on the clipboard`);

      // ⌘C copies too, and is never a key.
      await page.evaluate(() => navigator.clipboard.writeText('before'));
      await page.keyboard.press('Meta+c');
      await sleep(200);
      assert.equal((await state(page)).typed, '');
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), selected, `${url}: ⌘C`);

      // With nothing selected, Ctrl-C ends the program as ever.
      await page.evaluate(() => window.kettochiTerminal.clearSelection());
      await page.keyboard.press('Control+c');
      await page.waitForFunction(() => window.kettochiPage.state === 'ended');
      assert.deepEqual(errors, []);
    } finally {
      await c.close();
    }
  }
});

test('a paste is no keys; what an input method types is typing', async () => {
  const { page, context } = await openPage(browser, where.served, { permissions: ['clipboard-read', 'clipboard-write'] });
  try {
    const menu = (await state(page)).row2;
    // A paste of the kind that would type the preface over and over.
    await page.evaluate(() => navigator.clipboard.writeText('1q1q1q1q1q\r2a1\r'));
    await page.keyboard.press('Control+v');
    await page.keyboard.press('Shift+Insert');
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData('text/plain', '1q1q1q');
      window.kettochiTerminal.textarea.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    });
    await sleep(300);
    await idle(page);
    const s = await state(page);
    assert.equal(s.typed, '', 'nothing typed');
    assert.equal(s.row2, menu, 'the menu still');
    // An input method's character is typed.
    assert.equal(await type(page, [{ insert: '２' }]), '２');
    await idle(page);
    assert.equal((await state(page)).row2, '中高年の習慣病＝糖尿病の知識測定');
  } finally {
    await context.close();
  }
});

test('keys reach the screen wherever the focus is, but for those a focused control uses', async () => {
  const { page, context } = await openPage(browser, where.served);
  try {
    const ways = {
      'a click on the title': () => page.click('h1'),
      'a click on the footer': () => page.click('footer p'),
      'a click on the background': () => page.mouse.click(3, 300),
      'Tab to the next key': () => page.keyboard.press('Tab'),
      'Tab to a control': async () => {
        await page.evaluate(() => document.getElementById('fit').focus());
      },
    };
    for (const [name, away] of Object.entries(ways)) {
      await away();
      const focus = await page.evaluate(() => document.activeElement !== window.kettochiTerminal.textarea);
      assert.equal(focus, true, `${name}: the focus is off the screen`);
      const bells = (await state(page)).bells;
      // The menu rings for x: the key reached the program.
      await page.keyboard.press('x');
      await idle(page);
      const s = await state(page);
      assert.equal(s.typed, 'x', `${name}: the key reached the program`);
      assert.equal(s.bells, bells + 1, `${name}: the menu rang for it`);
      await page.evaluate(() => { window.testTyped = ''; });
    }
    // Return after a click on the title is the program's too: the preface
    // from the menu by 1, back by Return.
    await page.click('h1');
    await page.keyboard.press('1');
    await idle(page);
    await page.click('h1');
    await page.keyboard.press('Enter');
    await idle(page);
    assert.equal((await state(page)).typed, '1\r');
    await page.evaluate(() => { window.testTyped = ''; });
    // Enter and Space on a focused button are the button's.
    await page.evaluate(() => document.getElementById('reader').focus());
    await page.keyboard.press('Enter');
    await page.evaluate(() => document.getElementById('reader').focus());
    await page.keyboard.press(' ');
    await sleep(200);
    assert.equal((await state(page)).typed, '');
    assert.equal(await page.getAttribute('#reader', 'aria-pressed'), 'false', 'pressed twice: off again');
  } finally {
    await context.close();
  }
});

test('every touch key that goes back to the menu reads メニューへ戻る', async () => {
  const { page, context } = await openPage(browser, where.served);
  try {
    const keys = async (steps) => {
      await type(page, steps);
      await idle(page);
      return page.$$eval('#keys button', (bs) => bs.map((b) => [b.dataset.key, b.querySelector('.label').textContent]));
    };
    const back = 'メニューへ戻る';
    assert.deepEqual(await keys(['1']), [['13', back]], 'the preface');
    assert.deepEqual(await keys(['\r', '2']), [['97', 'ひとくち質問／ひとこと解答のスタート'], ['98', '危険因子の知識'], ['122', back]], 'the quiz menu');
    assert.deepEqual(await keys(['b']), [['122', back]], 'the essay');
    assert.deepEqual(await keys(['z', '2', 'a', ...Array(facts().questions - 1).fill('1\r'), '1']), [['116', '危険因子の学習'], ['119', back]], 'after the report');
    assert.deepEqual(await keys(['w', '2', 'a']), [['49', '知っている'], ['48', '知らない']], 'a question keeps its words');
    assert.deepEqual(await keys(['1']), [['13', '次へ']], 'the wait keeps its words');
  } finally {
    await context.close();
  }
});

test('on a phone on its side each new screen is shown with its keys, wherever the reader had scrolled', async () => {
  const { page, context } = await openPage(browser, where.served, ON_ITS_SIDE);
  try {
    await type(page, ['2', 'a', '1']);
    await idle(page);
    assertInSight(await sight(page), 'the wait');
    const most = await page.evaluate(() => document.documentElement.scrollHeight - window.innerHeight);
    assert.ok(most > 0, 'the page is taller than the window (the title, the footer)');
    // Scrolled to the foot of the page, or to its top: 次へ by the keyboard,
    // the next question with its keys in sight again.
    for (const [at, key, what] of [[1, '\r', 'question 2'], [0, '1', 'its wait'], [0.5, '\r', 'question 3']]) {
      await page.evaluate((y) => window.scrollTo(0, y), at * most);
      await type(page, [key]);
      await idle(page);
      assertInSight(await sight(page), `${what}, after a scroll to ${at * 100} %`);
    }
  } finally {
    await context.close();
  }
});

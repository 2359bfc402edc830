// The page's tests in every engine its readers use: Chromium (playwright-core
// over the DevTools protocol), Firefox ESR (puppeteer-core over WebDriver
// BiDi) and WebKitGTK (a WebDriver client of our own), each Debian's. Each
// engine's driver gives the same small page:
//   goto(url), reload(), evaluate(fn, arg) (a promise awaited), click(css),
//   key(key) (a string typed, Return as "\r"; { press: 'ArrowUp' },
//   { press: 'Control+c' }; { insert: TEXT } as from an input method),
//   tap(css) (a touch where the engine's driver has one: WebKitGTK's
//   WebDriver makes it a mouse's press), resize(width, height) (the
//   viewport's CSS pixels), readClipboard() (the text the system's clipboard
//   holds), close(), errors; newPage({ width, height, touch }).
// Above it, open() and walk() here work alike in all three.
import assert from 'node:assert/strict';
import { idle, readScreen } from '../harness.mjs';

export const ENGINES = ['chromium', 'firefox', 'webkit'];

export async function startEngine(name) {
  const { start } = await import(`./${name}.mjs`);
  return start();
}

// Resolves once `check(arg)`, run in the page, resolves to something true.
export async function until(page, check, arg, { seconds = 30, what = String(check) } = {}) {
  for (const end = Date.now() + seconds * 1000; ;) {
    const value = await page.evaluate(check, arg).catch(() => false);
    if (value) return value;
    if (Date.now() > end) throw new Error(`not within ${seconds} s: ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// The page at `url` in a page of its own (storage of its own), its program
// waiting for a key at the menu; what the terminal sends recorded from then
// on (window.testTyped), and the page's errors kept in the page too, for
// the driver that reports none (WebDriver).
export async function open(engine, url, options) {
  const page = await engine.newPage(options);
  await page.goto(url);
  await ready(page);
  return page;
}

const typedSoFar = new WeakMap();

export async function ready(page) {
  await until(page, () => !!(window.kettochiPage && window.kettochiPage.state === 'waiting'), undefined,
    { what: 'the page opens and its program waits at the menu' });
  // Each look at the page may be asked twice (webkit.mjs): these set-ups
  // and reads give the same answer when they are.
  await page.evaluate(() => {
    if (window.testErrors) return;
    window.testErrors = [];
    window.addEventListener('error', (e) => window.testErrors.push(e.message));
    window.addEventListener('unhandledrejection', (e) => window.testErrors.push(String(e.reason)));
    window.testTyped = '';
    window.kettochiTerminal.onData((d) => { window.testTyped += d; });
  });
  typedSoFar.set(page, 0);
  await idle(page);
}

export async function errorsOf(page) {
  return [...page.errors, ...await page.evaluate(() => window.testErrors || [])];
}

// What the terminal sent since last asked (counted here, not taken from
// the page, so that asking twice loses nothing).
export async function typed(page) {
  const from = typedSoFar.get(page) || 0;
  const all = await page.evaluate(() => window.testTyped);
  typedSoFar.set(page, all.length);
  return all.slice(from);
}

// A scenario (runs of steps, see scenarios.mjs) walked through the page,
// with the page's restart between runs; returns the checkpoints walk.mjs's
// compare() checks against the native program. `each(page, checkpoint)`
// runs at every checkpoint.
export async function walk(page, runs, { each } = {}) {
  const seen = [];
  for (let r = 0; r < runs.length; ++r) {
    if (r > 0) {
      assert.equal(await page.evaluate(() => {
        const b = document.getElementById('restart');
        return !b.closest('[hidden]') && b.getBoundingClientRect().height > 0 && b.textContent.trim();
      }), 'もう一度はじめる', 'the page offers to start again');
      await page.click('#restart');
      await idle(page);
      await typed(page);
    }
    const checkpoints = [{ note: 'the menu at the start', typed: '', bells: await page.evaluate(() => window.kettochiPage.bells), screen: await readScreen(page) }];
    if (each) await each(page, checkpoints[0]);
    for (const step of runs[r]) {
      for (const key of step.keys) {
        if (key.tap !== undefined) {
          // A touch key counts once it has been offered for a while: until
          // then it is dimmed, and a tap on it is none.
          const selector = `#keys button[data-key="${key.tap.charCodeAt(0)}"]`;
          await until(page, (css) => !!document.querySelector(css) && !document.querySelector('#keys.settling'), selector,
            { what: `the touch key ${JSON.stringify(key.tap)} offered and ready` });
          await page.tap(selector);
        } else {
          await page.key(key);
        }
      }
      await idle(page);
      const c = { note: step.note, typed: await typed(page), bells: checkpoints.at(-1).screen.bells, screen: await readScreen(page) };
      if (each) await each(page, c);
      checkpoints.push(c);
    }
    seen.push(checkpoints);
  }
  return seen;
}

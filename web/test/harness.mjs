// What the page's tests share: the native program's screens for the same
// keys (tools/session_screens), Chromium driven by playwright-core, the page
// in its two editions, and the cell-by-cell comparison of xterm.js's buffer
// with the console model.
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { delimiter, dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import assert from 'node:assert/strict';
import test from 'node:test';
import { chromium } from 'playwright-core';
import { serve } from '../tools/serve.mjs';
import { programFacts } from '../tools/program-facts.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const root = resolve(here, '..', '..');
export const build = resolve(root, process.env.KETTOCHI_BUILD || 'build');
// The page as readers load it, and the same page with the tests' hooks
// (window.kettochiPage, window.kettochiTerminal: web/page/test-hooks.js),
// which the tests that drive the page open.
export const readersDir = join(build, 'web');
export const pageDir = join(build, 'web-test');
const sessionScreens = join(build, 'web-host', 'session_screens');
// ---- The native program.

// What the program says of itself (hosts/web/page_facts): the number of
// questions, the typewriter's pause in milliseconds, and the rest; with the
// preface's pairs and the whole session's keys (session_stream --facts:
// web/tools/program-facts.mjs).
let known = null;
export function facts() {
  known ||= {
    ...programFacts(build),
    ...JSON.parse(execFileSync(join(build, 'web-host', 'page_facts'), { encoding: 'utf8', maxBuffer: 1 << 24 })),
  };
  return known;
}

// The console model's screens after each step of typed bytes (strings of
// UTF-8), one program run.
export function modelScreens(steps) {
  const out = execFileSync(sessionScreens, steps.map((s) => Buffer.from(s, 'utf8')), { maxBuffer: 1 << 28 });
  return JSON.parse(out.toString('utf8'));
}

// The bytes the terminal hands its host, for the same steps.
export function modelStream(steps) {
  return execFileSync(sessionScreens, ['--stream', ...steps.map((s) => Buffer.from(s, 'utf8'))], { maxBuffer: 1 << 28 });
}

// ---- Chromium.

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      if (existsSync(join(dir, name))) return join(dir, name);
    }
  }
  throw new Error('no Chromium on PATH (tools/install-deps.sh --test installs Debian\'s), or set CHROMIUM');
}

// Playwright starts Chromium without its sandbox by itself; these keep it
// from reaching for the network.
export const CHROMIUM = {
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
};

export function launch() {
  return chromium.launch({ executablePath: findChromium(), ...CHROMIUM });
}

// A browser with a profile of its own on disk (in `dir`), as a person's is:
// the only kind that can add a page to the home screen.
export function launchWithProfile(dir, options = {}) {
  return chromium.launchPersistentContext(dir, { executablePath: findChromium(), ...CHROMIUM, ...options });
}

// One browser and both editions for a file's tests: there from its first
// test, closed after its last (each test file runs in a process of its own).
export let browser;
export let where;
export function withBrowser() {
  test.before(async () => {
    browser = await launch();
    where = await editions();
  });
  test.after(async () => {
    await browser.close();
    await where.close();
  });
}

// ---- The two editions: the folder served on this machine, and the one file
// opened from disk; of the test build unless told which.

export async function editions(dir = pageDir) {
  const server = await serve(dir, 0);
  return {
    served: `http://127.0.0.1:${server.address().port}/`,
    file: pathToFileURL(join(dir, 'kettochi.html')).href,
    close: () => new Promise((done) => server.close(done)),
  };
}

// A phone held upright and on its side.
export const PHONE = { hasTouch: true, isMobile: true, deviceScaleFactor: 2 };
export const UPRIGHT = { ...PHONE, viewport: { width: 390, height: 844 } };
export const ON_ITS_SIDE = { ...PHONE, viewport: { width: 844, height: 390 } };

// `options`: the browser context's; `init`, a script run in the page before
// its own.
export async function openPage(browser, url, options = {}) {
  const { init, ...contextOptions } = options;
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, ...contextOptions });
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await page.goto(url);
  await page.waitForFunction(() => window.kettochiPage && window.kettochiPage.idle, null, { timeout: 30000 });
  await page.evaluate(() => {
    // What the terminal sends for each step, as the page's program gets it.
    window.testTyped = '';
    window.kettochiTerminal.onData((d) => { window.testTyped += d; });
  });
  await idle(page);
  return { page, context, errors };
}

// Resolves once the program waits for a key with everything typed so far
// read and its screen drawn, or has ended.
export function idle(page) {
  return page.evaluate(() => window.kettochiPage.idle(window.kettochiPage.typed));
}

// ---- Typing: a step is a list of keys, each a string of characters typed
// (Return as "\r") or { press: KEY } for a key by its name ("ArrowUp", "F5"),
// or { insert: TEXT } for text that an input method hands the page at once,
// or { tap: KEY } for a tap on the touch key of KEY ("1", "\r"), which must
// be there.

export async function type(page, keys) {
  for (const key of keys) {
    if (key.tap !== undefined) {
      await page.locator(`#keys button[data-key="${key.tap.charCodeAt(0)}"]`).tap({ timeout: 5000 });
    } else if (typeof key === 'string') {
      for (const ch of key) {
        if (ch === '\r') await page.keyboard.press('Enter');
        else await page.keyboard.type(ch);
      }
    } else if (key.press) {
      await page.keyboard.press(key.press);
    } else if (key.insert) {
      await page.keyboard.insertText(key.insert);
    }
  }
  return page.evaluate(() => {
    const typed = window.testTyped;
    window.testTyped = '';
    return typed;
  });
}

// ---- The screen as xterm.js holds it.

export function readScreen(page) {
  return page.evaluate(() => {
    const buffer = window.kettochiTerminal.buffer.active;
    const rows = [];
    for (let y = 0; y < 25; ++y) {
      const line = buffer.getLine(buffer.baseY + y);
      const row = [];
      for (let x = 0; x < 80; ++x) {
        const c = line.getCell(x);
        const colour = (palette, isDefault, value) => (isDefault ? -1 : palette ? value : 'rgb');
        row.push([
          c.getChars(), c.getWidth(),
          colour(c.isFgPalette(), c.isFgDefault(), c.getFgColor()),
          colour(c.isBgPalette(), c.isBgDefault(), c.getBgColor()),
          (c.isBold() ? 'b' : '') + (c.isUnderline() ? 'u' : '') + (c.isBlink() ? 'k' : '') + (c.isInverse() ? 'r' : ''),
        ]);
      }
      rows.push(row);
    }
    // The touch keys showing, as the program offered them.
    const keysShown = document.getElementById('keys').hidden ? []
      : [...document.querySelectorAll('#keys button')].map((b) => [Number(b.dataset.key), b.querySelector('.label').textContent]);
    return { row: rows, bells: window.kettochiPage.bells, ended: window.kettochiPage.state === 'ended', keys: keysShown };
  });
}

// Where the page's screen differs from the model's, as a person would see
// it: every cell's character and width and its background; on a cell with a
// character, its colour, blink, underline and the rest; on a blank cell, an
// underline (drawn in its colour) or a reverse.
export function differences(actual, expected, limit = 12) {
  const out = [];
  for (let r = 0; r < 25; ++r) {
    for (let c = 0; c < 80; ++c) {
      const a = actual.row[r][c];
      const e = expected.row[r][c];
      const text = a[0] === '' && a[1] === 1 ? ' ' : a[0];
      const blank = e[0] === ' ' || e[1] === 0;
      const faults = [];
      if (text !== e[0] || a[1] !== e[1]) faults.push(`character ${JSON.stringify(text)}/${a[1]}, model ${JSON.stringify(e[0])}/${e[1]}`);
      if (a[3] !== e[3]) faults.push(`background ${a[3]}, model ${e[3]}`);
      if (!blank) {
        if (a[2] !== e[2]) faults.push(`foreground ${a[2]}, model ${e[2]}`);
        if (a[4] !== e[4]) faults.push(`attributes "${a[4]}", model "${e[4]}"`);
      } else {
        const visible = (attributes) => attributes.replace(/[bk]/g, '');
        if (visible(a[4]) !== visible(e[4])) faults.push(`attributes "${a[4]}", model "${e[4]}"`);
        if (e[4].includes('u') && a[2] !== e[2]) faults.push(`underline colour ${a[2]}, model ${e[2]}`);
      }
      if (faults.length) out.push(`(${r + 1}, ${c + 1}): ${faults.join('; ')}`);
      if (out.length >= limit) return out;
    }
  }
  return out;
}

// What a screen reader is to be given for a model's screen: what the screen
// says for readers, a passage a line.
export function spokenText(screen) {
  return screen.said.map(([, text]) => text).join('\n');
}

// What the page's live region holds at each of a run's screens (models of
// its steps, a key each, the first the screen it opens at), its
// paragraphs' lines one after the other: the screen's text (after
// `first`, at the first); and from a key refused on, what was said of it
// with the prompt of the screen that refused it, until the next screen.
export function spokenTexts(screens, first = []) {
  const texts = (passages) => passages.map(([, text]) => text);
  let refusal = [];
  return screens.map((screen, i) => {
    const before = screens[i - 1];
    if (screen.refused.length) refusal = [...texts(screen.refused), ...texts(before.said.filter(([kind]) => kind === 'p'))];
    else if (!before || spokenText(before) !== spokenText(screen)) refusal = [];
    return [...(i === 0 ? first : []), ...texts(screen.said), ...refusal].join('\n');
  });
}

export function screenText(screen) {
  return screen.row.map((row) => row.map((cell) => (cell[1] === 0 ? '' : cell[0] || ' ')).join('')).join('\n');
}

// ---- The readers' build, which shows the tests nothing of itself: its
// screen as the page draws it (xterm.js's rows, a line of text each) and
// the touch keys showing, each [key, label].

export function drawnScreen(page) {
  return page.evaluate(() => ({
    text: [...document.querySelectorAll('.xterm-rows > div')].map((row) => row.textContent.replace(/\u00a0/g, ' ')).join('\n'),
    keys: document.getElementById('keys').hidden ? []
      : [...document.querySelectorAll('#keys button')].map((b) => [Number(b.dataset.key), b.querySelector('.label').textContent]),
  }));
}

// Resolves once the page draws the model's screen with its keys offered (the
// program waiting for one of them); fails with the last drawn screen when it
// has not within `seconds`.
export async function untilDrawn(page, model, seconds = 30) {
  const expected = { text: screenText(model), keys: model.offered };
  let drawn;
  for (const end = Date.now() + seconds * 1000; Date.now() < end;) {
    drawn = await drawnScreen(page);
    if (drawn.text === expected.text && JSON.stringify(drawn.keys) === JSON.stringify(expected.keys)) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.deepEqual(drawn, expected, 'the screen drawn and its keys, as the model\'s');
}

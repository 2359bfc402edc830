// The table the page's tests run in every engine (engines.mjs): each row a
// name and what it does with { engine, where } (where: the two editions,
// harness.mjs's editions()). A row is written once, against the engines'
// common page; `engines` names the engines a row is for where not all of
// them can run it, and `why` says why.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { builtName } from '../../tools/names.mjs';
import { keptFiles } from '../../tools/offline.mjs';
import { serve } from '../../tools/serve.mjs';
import { WORDS } from '../../page/words.js';
import { differences, idle, modelScreens, pageDir, readScreen, screenText, spokenTexts } from '../harness.mjs';
import { all, byTouch, fourteen, navigation, none } from '../scenarios.mjs';
import { assertFillsTheWindow, assertShape, frames, layout, refitted, sameScreen, step, walked } from './checks.mjs';
import { errorsOf, open, ready, typed, until, walk } from './engines.mjs';
import { fitting } from './fitting.mjs';
import { readers } from './readers.mjs';

// A copy of the served page whose frame's line pieces are one cell wide, not
// two as the console draws them: a fault every engine's comparison must catch.
function brokenCopy() {
  const scratch = mkdtempSync(join(tmpdir(), 'kettochi-broken-'));
  cpSync(pageDir, scratch, { recursive: true });
  // The widths in the page's script: a bit for each code point of the Basic
  // Multilingual Plane, base64 (page/facts.js as the build wrote it).
  const file = join(scratch, builtName(scratch, 'kettochi.js'));
  const source = readFileSync(file, 'utf8');
  const bitmap = /"([A-Za-z0-9+/]{10923}=)"/g;
  const found = [...source.matchAll(bitmap)];
  if (found.length !== 1) throw new Error(`kettochi.js: ${found.length} bitmaps of the widths, not one`);
  const wide = Buffer.from(found[0][1], 'base64');
  for (let u = 0x2500; u < 0x2580; ++u) wide[u >> 3] &= ~(1 << (u & 7));
  writeFileSync(file, source.replace(found[0][0], `"${wide.toString('base64')}"`));
  return scratch;
}

// A copy of the served page in which the page's storage throws before any
// of its own scripts runs: `blocked`, as where the reader blocks a site's
// storage (SecurityError on reaching it); `full`, as in an older Safari's
// private window (QuotaExceededError on every write).
function storageThrows(kind) {
  const scratch = mkdtempSync(join(tmpdir(), 'kettochi-storage-'));
  cpSync(pageDir, scratch, { recursive: true });
  const script = kind === 'blocked'
    ? "Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('The operation is insecure.', 'SecurityError'); } });"
    : "Storage.prototype.setItem = function () { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };";
  const index = join(scratch, 'index.html');
  writeFileSync(index, readFileSync(index, 'utf8').replace('<head>', `<head>\n<script>${script}</script>`));
  return scratch;
}

// The menu's row of the preface selected on the screen, as a reader drags
// over it; the menu's rows as text, and which of them it is.
async function selectPrefacesRow(page) {
  const rows = screenText(modelScreens([''])[0]).split('\n');
  const row = rows.findIndex((text) => text.includes('まえがき'));
  assert.ok(row >= 0, 'the menu has its preface\'s row');
  await page.evaluate((r) => {
    const term = window.kettochiTerminal;
    term.focus();
    term.select(0, r, 80);
  }, row);
  return { rows, row };
}

export const table = [
  {
    name: 'every way between screens, and starting again',
    async run({ engine, where }) {
      const models = await walked(engine, where.served, navigation);
      // Arrow and function keys at the menu are keys it does not take, and
      // no bell (the model agrees: compare() counted the bells).
      assert.equal(models[2][1].bells - models[2][0].bells, 0);
    },
  },
  { name: 'the quiz, none known', run: ({ engine, where }) => walked(engine, where.served, none) },
  // With the screen reader's switch on: the text of every question, wait and
  // report, the essay from its prompt and the closing screen.
  { name: 'the quiz, fourteen known, with rejected keys', run: ({ engine, where }) => walked(engine, where.served, fourteen, { reader: true }) },
  { name: 'the quiz, every answer known', run: ({ engine, where }) => walked(engine, where.served, all) },
  {
    name: 'the one-file edition opened from disk',
    run: ({ engine, where }) => walked(engine, where.file, [
      [step('2', 'the quiz menu'), step('a', 'question 1'), step('1', 'know: the wait'), step('\r', 'question 2'),
        step('x', 'a wrong answer: the bell'), step({ press: 'Control+c' }, 'Ctrl-C: the program ends')],
      [step('3', 'the essay'), step('z', 'the menu'), step('4', 'the closing screen: the program ends')],
    ]),
  },
  {
    // The preface, the quiz menu and the first questions by the touch keys.
    name: 'by the touch keys, a tap each',
    run: ({ engine, where }) => walked(engine, where.served, [byTouch[0].slice(0, 8)], { touch: true }),
  },
  {
    // The menu, the quiz menu, the essay, the preface and the closing screen
    // (the questions and reports: the quiz's row above).
    name: 'the text for a screen reader, each screen whole',
    run: ({ engine, where }) => walked(engine, where.served, [[
      step('2', 'the quiz menu'), step('b', 'the essay'), step('z', 'the menu'),
      step('1', 'the preface'), step('\r', 'the menu'), step('x', 'a wrong key: the menu again'),
      step('4', 'the closing screen'),
    ]], { reader: true }),
  },
  {
    // What a screen reader is given, change by change: a screen's whole text
    // in one paragraph added by one change (Orca says a change's paragraphs
    // one by one, Chromium hands them on in no fixed order), with no
    // aria-atomic (Orca would say the whole region for each); a key refused
    // said with the screen's prompt, each time; the keys' focus back on the
    // screen's field after every switch and touch key, where a screen reader
    // passes keys on to the page.
    name: 'the screen reader\'s text a change a screen, a refused key said, the focus on the screen after each switch and touch key',
    async run({ engine, where }) {
      const page = await open(engine, where.served);
      try {
        assert.equal(await page.evaluate(() => document.getElementById('spoken').hasAttribute('aria-atomic')), false, 'no aria-atomic');
        await page.evaluate(() => {
          if (window.testChanges) return;  // asked again: watching already
          window.testChanges = [];
          new MutationObserver((records) => {
            for (const r of records) {
              window.testChanges.push({ added: [...r.addedNodes].map((n) => n.textContent), removed: r.removedNodes.length });
            }
          }).observe(document.getElementById('spoken'), { childList: true, subtree: true, characterData: true });
        });
        // The changes since last asked, counted here (asking twice loses
        // nothing), and where the focus is.
        let seen = 0;
        const changes = async () => {
          const all = await page.evaluate(() => window.testChanges);
          const out = all.slice(seen);
          seen = all.length;
          return out;
        };
        const onField = () => page.evaluate(() => document.activeElement === window.kettochiTerminal.textarea);
        const lines = (passages) => passages.map(([, text]) => text).join('\n');
        const keys = [''];
        const press = async (key) => {
          keys.push(key);
          await page.key(key);
          await idle(page);
          return modelScreens(keys);
        };

        await page.click('#reader');
        assert.equal(await onField(), true, 'the screen reader\'s switch');
        const menu = modelScreens(keys)[0];
        assert.deepEqual(await changes(), [{ added: [[WORDS.readerOn, lines(menu.said)].join('\n')], removed: 0 }],
          'the switch said, then the menu, in one change');
        let screens = await press('2');
        assert.deepEqual(await changes(), [{ added: [lines(screens.at(-1).said)], removed: 1 }], 'the quiz menu in one change');
        // A key refused, twice: said each time, in place of the one before,
        // after the screen's text; the screen not again.
        const prompt = (screen) => screen.said.filter(([kind]) => kind === 'p');
        for (const n of [1, 2]) {
          screens = await press('x');
          const refusal = lines([...screens.at(-1).refused, ...prompt(screens.at(-2))]);
          assert.ok(screens.at(-1).refused.length > 0, 'the program refused the key');
          assert.deepEqual((await changes()).filter((c) => c.added.length), [{ added: [refusal], removed: 0 }], `refused key ${n}`);
          assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#spoken p')].map((p) => p.textContent)),
            [lines(screens.at(-1).said), refusal], `refused key ${n}: the screen's text, then the refusal`);
        }
        // A touch key: the next screen in one change, the focus on the field.
        keys.push('a');
        const selector = '#keys button[data-key="97"]';
        await until(page, (css) => !!document.querySelector(css) && !document.querySelector('#keys.settling'), selector,
          { what: 'the touch key a offered and ready' });
        await page.click(selector);
        await idle(page);
        assert.equal(await onField(), true, 'a touch key');
        assert.deepEqual(await changes(), [{ added: [lines(modelScreens(keys).at(-1).said)], removed: 2 }], 'question 1 in one change');
        // Every switch of the panel gives the keys back to the field;
        // reading aloud turns the screen reader's switch off without a word.
        const speaks = await page.evaluate(() => !document.getElementById('speech').disabled);
        for (const id of ['mute', 'steady', 'speech', 'large-type', 'large-type', 'speech', 'mute', 'steady']) {
          if (id === 'speech' && !speaks) continue;
          // The panel opened by its button's own click (what is tried here
          // is the switches in it).
          await until(page, () => {
            if (document.getElementById('modes').hidden) document.getElementById('modes-toggle').click();
            return !document.getElementById('modes').hidden;
          }, undefined, { what: 'the panel open' });
          // A driver's click may return before the page has taken it
          // (WebKitGTK's, under load): the switch's change is waited for,
          // and the frames after it, since after the large type the page
          // places its controls again in the next frame.
          const was = await page.evaluate((i) => document.getElementById(i).getAttribute('aria-pressed'), id);
          await page.click(`#${id}`);
          await until(page, ([i, w]) => document.getElementById(i).getAttribute('aria-pressed') !== w, [id, was], { what: `the switch ${id} pressed` });
          await frames(page);
          assert.equal(await onField(), true, `the switch ${id}`);
        }
        if (speaks) {
          assert.equal(await page.evaluate(() => document.getElementById('reader').getAttribute('aria-pressed')), 'false');
          assert.deepEqual((await changes()).filter((c) => c.added.length), [], 'nothing said as reading aloud turned the switch off');
          await page.click('#reader');
        }
        await page.click('#reader');
        assert.equal(await onField(), true, 'the screen reader\'s switch, off');
        assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#spoken p')].map((p) => p.textContent)),
          [WORDS.readerOff], 'said alone once off');
        assert.deepEqual(await errorsOf(page), []);
      } finally {
        await page.close();
      }
    },
  },
  {
    // A selection on the screen itself, as a reader drags over a row of it:
    // Ctrl-C puts the row's text on the clipboard, by the page's own copy,
    // and is no interrupt: the program goes on at the menu.
    name: 'Ctrl-C copies a selection of the screen',
    async run({ engine, where }) {
      const page = await open(engine, where.served);
      try {
        const { rows, row } = await selectPrefacesRow(page);
        await page.key({ press: 'Control+c' });
        assert.equal(await page.readClipboard(), rows[row].replace(/\s+$/, ''));
        assert.equal(await typed(page), '', 'nothing typed');
        assert.equal(await page.evaluate(() => window.kettochiPage.state), 'waiting', 'the program goes on');
      } finally {
        await page.close();
      }
    },
  },
  {
    // A real paste (Ctrl-V) into the screen, of a row copied from it: the
    // browser pastes (nothing prevents it), and the program is given no key
    // of it, nor is it left in the terminal's hidden field.
    name: 'a paste is no keys, and leaves the screen\'s field empty',
    async run({ engine, where }) {
      const page = await open(engine, where.served);
      try {
        const { rows, row } = await selectPrefacesRow(page);
        await page.key({ press: 'Control+c' });
        const copied = await page.readClipboard();
        assert.ok(copied.includes('まえがき'), `the row on the clipboard: ${JSON.stringify(copied)}`);
        await page.evaluate(() => {
          const term = window.kettochiTerminal;
          term.clearSelection();
          term.focus();
          if (window.testPastes) return;  // asked again: listening already
          window.testPastes = [];
          term.textarea.addEventListener('input', (e) => window.testPastes.push([e.inputType, term.textarea.value]));
        });
        await page.key({ press: 'Control+v' });
        const pasted = await until(page, () => window.testPastes.length > 0 && window.testPastes, undefined,
          { what: 'the browser pastes into the screen\'s field' });
        // What the field held once the page had seen the paste: nothing.
        assert.deepEqual(pasted, [['insertFromPaste', '']], 'pasted, and taken out of the field at once');
        await idle(page);
        assert.equal(await page.evaluate(() => window.kettochiTerminal.textarea.value), '', 'the field empty');
        assert.equal(await typed(page), '', 'no key');
        assert.equal(await page.evaluate(() => window.kettochiPage.state), 'waiting', 'the program waits at the menu');
        sameScreen(await readScreen(page), modelScreens([''])[0], 'after the paste: the menu');
        assert.deepEqual(await errorsOf(page), []);
      } finally {
        await page.close();
      }
    },
  },
  {
    name: 'the type fitted to the window, and to a resize',
    async run({ engine, where }) {
      const page = await open(engine, where.served, { width: 1280, height: 900 });
      try {
        const first = await layout(page);
        assertShape(first, 'on opening');
        assertFillsTheWindow(first, 'on opening');
        // Nothing chosen, the type follows the window: smaller in a short
        // one, and as large as before once it is as it was.
        await page.resize(1280, 600);
        const short = await refitted(page, first.size, 'in a short window');
        assertShape(short, 'at 1280 by 600');
        assertFillsTheWindow(short, 'at 1280 by 600');
        assert.ok(short.size < first.size, `a short window: ${short.size} px, ${first.size} before`);
        await page.resize(1280, 900);
        const again = await refitted(page, short.size, 'in the window as it was');
        assert.equal(again.size, first.size, 'the window as it was: the type as large again');
        // "Fit the width": as wide as the room it has, at each width, and
        // A＋ disabled there, the largest type there is room for.
        await page.click('#fit');
        for (const [w, h] of [[1100, 800], [760, 700], [1280, 900]]) {
          const before = await page.evaluate(() => window.kettochiTerminal.options.fontSize);
          await page.resize(w, h);
          const l = await refitted(page, before, `at ${w} px`);
          assertShape(l, `at ${w} by ${h}`);
          // Within a step of the type (half a pixel, 20 px on the screen), or
          // of a cell where the engine makes cells whole pixels (80 px).
          const whole = Number.isInteger(l.width / 80);
          assert.ok(l.width > l.room - (whole ? 80 : 0.5 * 40), `at ${w} by ${h}: the screen, ${l.width} px, fills its ${l.room} px`);
          assert.equal(l.largest, true, `at ${w} by ${h}: A＋ disabled at the largest type`);
        }
        // The screen drawn as the model's at the new size too.
        await page.key('2');
        await idle(page);
        sameScreen(await readScreen(page), modelScreens(['', '2'])[1], 'the quiz menu after the resizes');
        assert.deepEqual(await errorsOf(page), []);
      } finally {
        await page.close();
      }
    },
  },
  {
    name: 'the bell: a flash of the frame for each',
    async run({ engine, where }) {
      const page = await open(engine, where.file);
      try {
        await page.evaluate(() => {
          if (window.testFlashes !== undefined) return;  // asked again: counting already
          window.testFlashes = 0;
          document.getElementById('frame').addEventListener('animationstart', () => { window.testFlashes += 1; });
        });
        for (const n of [1, 2]) {
          await page.key('x');
          await idle(page);
          await until(page, (k) => window.testFlashes === k, n, { what: `flash ${n}` });
          assert.equal(await page.evaluate(() => window.kettochiPage.bells), n);
        }
        assert.deepEqual(await errorsOf(page), []);
      } finally {
        await page.close();
      }
    },
  },
  {
    name: 'after a first visit, the page with no server',
    async run({ engine }) {
      const scratch = mkdtempSync(join(tmpdir(), 'kettochi-offline-'));
      cpSync(pageDir, scratch, { recursive: true });
      const server = await serve(scratch, 0);
      const stop = () => new Promise((done) => {
        server.close(done);
        server.closeAllConnections();
      });
      try {
        const page = await open(engine, `http://127.0.0.1:${server.address().port}/`);
        try {
          // The first visit keeps every file in one copy named after the
          // page's path, the icons once they are first asked for (as a home
          // screen asks for them).
          const keeps = (files) => until(page, async (names) => {
            if (!navigator.serviceWorker.controller) return false;
            const copies = await caches.keys();
            if (copies.length !== 1 || !copies[0].startsWith('kettochi / ')) return false;
            const kept = (await (await caches.open(copies[0])).keys()).map((r) => new URL(r.url).pathname.slice(1)).sort();
            return JSON.stringify(kept) === JSON.stringify(names);
          }, [...files].sort(), { what: `the service worker keeps ${files.length} files` });
          await keeps(keptFiles(scratch).filter((name) => !name.startsWith('icons/')));
          assert.equal(await page.evaluate(() => fetch('icons/kettochi-192.png').then((r) => r.status)), 200);
          await keeps(keptFiles(scratch).filter((name) => !name.startsWith('icons/') || name === 'icons/kettochi-192.png'));
          await stop();
          await page.reload();
          await ready(page);
          const model = modelScreens(['', '2']);
          sameScreen(await readScreen(page), model[0], 'with no server: the menu');
          await page.key('2');
          await idle(page);
          sameScreen(await readScreen(page), model[1], 'with no server: the quiz menu');
          assert.equal(await page.evaluate(() => fetch('icons/kettochi-192.png').then((r) => r.status, () => 'failed')), 200, 'with no server: the icon');
          assert.deepEqual(await errorsOf(page), []);
        } finally {
          await page.close();
        }
      } finally {
        await stop();
        rmSync(scratch, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'storage that throws: the page opens and its controls work, nothing kept',
    async run({ engine }) {
      for (const kind of ['blocked', 'full']) {
        const dir = storageThrows(kind);
        const server = await serve(dir, 0);
        try {
          const page = await open(engine, `http://127.0.0.1:${server.address().port}/`);
          try {
            assert.equal(await page.evaluate(() => {
              try { localStorage.setItem('kettochi.probe', '1'); } catch (e) { return e.name; }
              return 'kept';
            }), kind === 'blocked' ? 'SecurityError' : 'QuotaExceededError');
            const before = await page.evaluate(() => window.kettochiTerminal.options.fontSize);
            await page.click('#smaller');
            assert.equal(await page.evaluate(() => window.kettochiTerminal.options.fontSize), before - 2, `${kind}: A−`);
            await page.click('#reader');
            assert.equal(await page.evaluate(() => document.querySelectorAll('#spoken p').length > 0), true, `${kind}: the screen reader's text`);
            await page.key('2');
            await idle(page);
            sameScreen(await readScreen(page), modelScreens(['', '2'])[1], `${kind}: the quiz menu`);
            assert.deepEqual(await errorsOf(page), [], `${kind}: no error on the page`);
            // Nothing was kept: the next visit opens as the first did. (A
            // course goes on within the tab from sessionStorage, which the
            // blocked kind leaves working: its offer is answered first, as
            // it takes room above the screen while it is there.)
            await page.reload();
            await ready(page);
            if (await page.evaluate(() => !document.getElementById('resume').hidden)) {
              await until(page, () => !document.querySelector('#resume.settling'));
              await page.click('#resume-fresh');
              await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
            }
            assert.equal(await page.evaluate(() => window.kettochiTerminal.options.fontSize), before, `${kind}: the next visit`);
            assert.equal(await page.evaluate(() => document.getElementById('reader').getAttribute('aria-pressed')), 'false');
          } finally {
            await page.close();
          }
        } finally {
          await new Promise((done) => server.close(done));
          rmSync(dir, { recursive: true, force: true });
        }
      }
    },
  },
  {
    name: 'the menu of a page with line pieces one cell wide differs from the model\'s',
    async run({ engine }) {
      const dir = brokenCopy();
      const server = await serve(dir, 0);
      try {
        const page = await open(engine, `http://127.0.0.1:${server.address().port}/`);
        try {
          const faults = differences(await readScreen(page), modelScreens([''])[0]);
          // The top of the frame: each piece where the model has it, one cell
          // wide, and the next where the model has the second half of one.
          assert.deepEqual(faults.slice(0, 2), ['(1, 3): character "─"/1, model "─"/2', '(1, 4): character "─"/1, model ""/0']);
        } finally {
          await page.close();
        }
      } finally {
        await new Promise((done) => server.close(done));
        rmSync(dir, { recursive: true, force: true });
      }
    },
  },
  ...fitting,
  ...readers,
];

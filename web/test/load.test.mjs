// When the page cannot load: a file that fails (the module answered 404, a
// script missing, a damaged module) or a file that never answers (the font)
// is told in plain Japanese, what happened and what to do, with
// 「もう一度読み込む」, which loads the page again; on a slow link the page
// shows how far it has come; as it loads, nothing on it jumps, on a laptop
// and on a phone; and a press before the ways of reading have come is taken
// when they come.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { test } from 'node:test';
import { builtName } from '../tools/names.mjs';
import { browser, idle, ON_ITS_SIDE, pageDir, UPRIGHT, where, withBrowser } from './harness.mjs';

withBrowser();

const told = (page) => page.evaluate(() => ({
  shown: !document.getElementById('failed').hidden,
  text: document.getElementById('failed').innerText,
  loading: !document.getElementById('loading').hidden,
  button: document.getElementById('reload').innerText,
}));

// A message for people: Japanese, no English words, no codes.
function plain(text) {
  assert.doesNotMatch(text, /[A-Za-z]{2,}|\d{3}/, `no technical words: ${text}`);
  assert.match(text, /「もう一度読み込む」/, 'says what to do');
}

test('a file that fails is told in plain words, and もう一度読み込む mends it', async () => {
  const cases = [
    { name: 'the module answered 404', file: '**/kettochi.*.wasm', answer: { status: 404, body: 'not found' }, says: /プログラム本体を読み込めませんでした/ },
    { name: 'a damaged module', file: '**/kettochi.*.wasm', answer: { status: 200, body: 'not a module at all' }, says: /プログラム本体が壊れている/ },
    { name: 'a script missing', file: '**/kettochi.*.js', answer: { status: 404, body: 'not found' }, says: /ページの部品を読み込めませんでした/ },
    { name: 'the font answered 500', file: '**/kettochi-mono.*.woff2', answer: { status: 500, body: 'oops' }, says: /画面の文字（フォント）を読み込めませんでした/ },
  ];
  for (const c of cases) {
    const context = await browser.newContext();
    const page = await context.newPage();
    try {
      await page.route(c.file, (route) => route.fulfill(c.answer));
      await page.goto(where.served);
      await page.waitForFunction(() => !document.getElementById('failed').hidden, null, { timeout: 10000 });
      const t = await told(page);
      assert.match(t.text, c.says, c.name);
      plain(t.text);
      assert.equal(t.loading, false, `${c.name}: not 「読み込んでいます…」 any more`);
      assert.equal(t.button, 'もう一度読み込む');
      // The file answers again: the button loads the page, which opens.
      await page.unroute(c.file);
      await page.click('#reload');
      await page.waitForFunction(() => window.kettochiPage && window.kettochiPage.state === 'waiting', null, { timeout: 30000 });
      assert.equal((await told(page)).shown, false);
    } finally {
      await context.close();
    }
  }
});

test('a font that never answers is told after 15 s of nothing, not 「読み込んでいます…」 for ever', { timeout: 60000 }, async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  try {
    await page.route('**/kettochi-mono.*.woff2', () => { /* never answered */ });
    const start = Date.now();
    await page.goto(where.served, { waitUntil: 'commit' });
    await page.waitForTimeout(5000);
    const before = await told(page);
    assert.equal(before.shown, false, 'at 5 s: still loading');
    assert.equal(before.loading, true);
    await page.waitForFunction(() => !document.getElementById('failed').hidden, null, { timeout: 30000 });
    const seconds = (Date.now() - start) / 1000;
    assert.ok(seconds >= 14, `told after ${seconds} s`);
    const t = await told(page);
    assert.match(t.text, /止まっています/);
    plain(t.text);
  } finally {
    await context.close();
  }
});

test('on a slow link the page shows how far it has come', { timeout: 60000 }, async () => {
  // The page's folder, the module sent in pieces over four seconds.
  const server = createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).slice(1) || 'index.html';
    let body;
    try {
      body = readFileSync(join(pageDir, name));
    } catch {
      response.writeHead(404).end();
      return;
    }
    const type = name.endsWith('.html') ? 'text/html; charset=utf-8' : name.endsWith('.js') ? 'text/javascript' : name.endsWith('.css') ? 'text/css' : 'application/octet-stream';
    response.writeHead(200, { 'Content-Type': type, 'Content-Length': body.length });
    if (name !== builtName(pageDir, 'kettochi.wasm')) {
      response.end(body);
      return;
    }
    const pieces = 20;
    let i = 0;
    const next = () => {
      response.write(body.subarray(Math.floor(i * body.length / pieces), Math.floor((i + 1) * body.length / pieces)));
      if (++i < pieces) setTimeout(next, 200);
      else response.end();
    };
    next();
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const context = await browser.newContext();
  const page = await context.newPage();
  try {
    await page.addInitScript(() => {
      window.testLoading = [];
      const seen = () => {
        const p = document.getElementById('loading');
        if (p && !p.hidden && window.testLoading.at(-1) !== p.textContent) window.testLoading.push(p.textContent);
      };
      new MutationObserver(seen).observe(document, { childList: true, subtree: true, characterData: true, attributes: true });
    });
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.waitForFunction(() => window.kettochiPage && window.kettochiPage.state === 'waiting', null, { timeout: 30000 });
    const shown = await page.evaluate(() => window.testLoading);
    const amounts = shown.map((t) => /（(\d+) %）/.exec(t)).filter(Boolean).map((m) => Number(m[1]));
    assert.ok(amounts.length >= 5, `the amount shown as it grew: ${JSON.stringify(shown)}`);
    assert.deepEqual(amounts, [...amounts].sort((a, b) => a - b), 'growing');
    assert.ok(amounts[0] < 50 && amounts.at(-1) >= 90 && amounts.at(-1) <= 99, `from little to nearly all: ${amounts}`);
    assert.equal((await told(page)).shown, false, 'no stall told on a slow link');
  } finally {
    await context.close();
    server.close();
  }
});

test('nothing jumps while the page loads, on a laptop and on a phone: a layout shift of 0.01 at most', async () => {
  const ways = [
    ['a laptop', { viewport: { width: 1366, height: 768 } }],
    ['a phone held upright', UPRIGHT],
    ['a phone on its side', ON_ITS_SIDE],
  ];
  for (const [what, options] of ways) {
    for (const url of [where.served, where.file]) {
      const context = await browser.newContext(options);
      const page = await context.newPage();
      try {
        await page.addInitScript(() => {
          window.testShifts = [];
          new PerformanceObserver((list) => {
            for (const e of list.getEntries()) if (!e.hadRecentInput) window.testShifts.push(e.value);
          }).observe({ type: 'layout-shift', buffered: true });
        });
        await page.goto(url);
        await page.waitForFunction(() => window.kettochiPage && window.kettochiPage.state === 'waiting', null, { timeout: 30000 });
        await idle(page);
        await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
        const shifts = await page.evaluate(() => window.testShifts);
        const total = shifts.reduce((a, b) => a + b, 0);
        assert.ok(total <= 0.01, `${what}, ${url}: layout shifts of ${total.toFixed(4)} (${shifts.map((v) => v.toFixed(4))})`);
      } finally {
        await context.close();
      }
    }
  }
});

// The ways of reading are a chunk of their own, loaded once the menu is
// complete: a press on one of their switches before it has come is taken
// once it is there.
test('a press on 画面の読み上げ before the ways of reading have come is taken when they come', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  try {
    let release;
    const held = new Promise((r) => { release = r; });
    let asked;
    const requested = new Promise((r) => { asked = r; });
    await page.route('**/reading.*.js', async (route) => {
      asked();
      await held;
      await route.continue();
    });
    await page.goto(where.served);
    // Asked for once the menu is complete, and held.
    await requested;
    await page.waitForFunction(() => document.querySelector('#keys button') !== null, null, { timeout: 30000 });
    await page.click('#reader');
    assert.equal(await page.getAttribute('#reader', 'aria-pressed'), 'false', 'not on before the chunk has come');
    release();
    await page.waitForFunction(() => document.getElementById('reader').getAttribute('aria-pressed') === 'true', null, { timeout: 10000 });
    await page.waitForFunction(() => document.querySelectorAll('#spoken p').length > 0, null, { timeout: 10000 });
  } finally {
    await context.close();
  }
});

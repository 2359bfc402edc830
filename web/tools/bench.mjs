// The page's figures for BENCHMARKS.md: what it transfers (as make serve
// sends it, compressed), how soon the menu's first cell is drawn and the
// whole menu painted (served, from disk, and kept for visits with no network), how
// closely the typed preface keeps its pauses, and what the page costs while
// it waits for a key. Figures, never pass or fail.
//
//   node web/tools/bench.mjs build/web [RUNS]
//
// Prints Markdown tables and writes the figures to build/web-bench.json.
// The page is the readers' build, build/web, file for file, and its moments
// are the marks it leaves on its performance timeline (page/marks.js); the
// typewriter's pause is the program's own (page_facts).
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { pathToFileURL } from 'node:url';
import { MARKS } from '../page/marks.js';
import { facts, launch } from '../test/harness.mjs';
import { plainPage } from './plain.mjs';
import { serve } from './serve.mjs';

const dir = resolve(process.argv[2] || 'build/web');
const runs = Number(process.argv[3] || 11);
const gzip = (bytes) => gzipSync(bytes, { level: 9 }).length;
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const kb = (n) => (n / 1000).toFixed(1);

const { pause, questions } = facts();
const server = await serve(dir, 0);
const served = `http://127.0.0.1:${server.address().port}/`;
// The anchor: a page of one paragraph served by the same server (plain.mjs).
const plain = plainPage(dir);
const plainServer = await serve(plain.dir, 0);
const plainServed = `http://127.0.0.1:${plainServer.address().port}/`;
const file = pathToFileURL(join(dir, 'kettochi.html')).href;
const browser = await launch();
const figures = { runs };

async function fresh({ bare = false } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  if (!bare) await page.addInitScript(paintedMenu, MARKS.resting);
  return { context, page };
}

// In the page: when the whole menu, drawn and with its keys, has first been
// painted (window.benchPaintedAt, performance.now()): the task after the
// frame after the page's first coming to rest.
function paintedMenu(resting) {
  const seen = new PerformanceObserver((list) => {
    if (!list.getEntriesByName(resting).length) return;
    seen.disconnect();
    requestAnimationFrame(() => setTimeout(() => { window.benchPaintedAt = performance.now(); }));
  });
  seen.observe({ type: 'mark' });
}

// What a promise in the page resolves to, asked in one short expression
// through the browser's own protocol: Playwright's helpers (waitForFunction,
// evaluate) are compiled in the page the first time they are used, and would
// take its main thread in the middle of its loading (about 13 ms of the
// menu's way, measured), where a page of one paragraph has long painted.
async function settled(page, expression, what) {
  const cdp = await page.context().newCDPSession(page);
  let bound;
  try {
    const asked = cdp.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    const late = new Promise((_, fail) => { bound = setTimeout(() => fail(new Error(`no ${what} in 60 s`)), 60000); });
    const { result, exceptionDetails } = await Promise.race([asked, late]);
    if (exceptionDetails) throw new Error(exceptionDetails.text);
    return result.value;
  } finally {
    clearTimeout(bound);
    await cdp.detach();
  }
}
// The moment of the first entry of a kind and name on a page's timeline.
const moment = (page, type, name) => settled(page, `new Promise((done) => new PerformanceObserver((list, seen) => {
  const entry = list.getEntriesByName(${JSON.stringify(name)})[0];
  if (entry) { seen.disconnect(); done(entry.startTime); }
}).observe({ type: ${JSON.stringify(type)}, buffered: true }))`, name);

// The page's marks of one name, their moments and details.
const marks = (page, name) => page.evaluate((n) => performance.getEntriesByName(n).map((e) => ({ at: e.startTime, detail: e.detail })), name);
const waitingForKey = (page) => page.waitForFunction((n) => performance.getEntriesByName(n).length > 0, MARKS.resting, { timeout: 60000 });
// Once the program has read every key typed so far and rests.
const restsAfterTyping = (page) => page.waitForFunction(({ key, resting }) => {
  const k = performance.getEntriesByName(key).at(-1);
  const r = performance.getEntriesByName(resting).at(-1);
  return k && r && r.startTime > k.startTime;
}, MARKS, { timeout: 60000 });

// ---- What the served page transfers: every request the server answers on
// a first visit, the service worker's taking in of the files included,
// until the files are kept.
{
  const { context, page } = await fresh();
  const names = [];
  const sent = {};  // bytes on the wire, by file: the body as make serve sends it
  const count = (request, response) => {
    const name = decodeURIComponent(new URL(request.url, served).pathname.slice(1)) || 'index.html';
    names.push(name);
    response.on('finish', () => {
      sent[name] = (sent[name] || 0) + Number(response.getHeader('content-length') || 0);
    });
  };
  server.on('request', count);
  await page.goto(served);
  await waitingForKey(page);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 60000 });
  await page.evaluate(async () => navigator.serviceWorker.ready);
  await page.waitForTimeout(500);
  server.off('request', count);
  await context.close();
  const kind = (name) => (name.endsWith('.woff2') ? 'font' : name.endsWith('.wasm') ? 'module'
    : name === 'sw.js' || name.endsWith('.webmanifest') || name.endsWith('.png') ? 'offline and home screen'
    : name.endsWith('.txt') ? 'licences' : name.endsWith('.js') ? 'the script (xterm.js and ours)' : name.endsWith('.css') ? 'styles' : 'page');
  const groups = {};
  for (const name of names) {
    const body = readFileSync(join(dir, name));
    const g = (groups[kind(name)] ||= { files: [], raw: 0, gzip: 0, sent: 0 });
    g.files.push(name);
    g.raw += body.length;
    // What does not shrink (the font, the icons) is sent as it is.
    g.gzip += Math.min(body.length, gzip(body));
    g.sent += sent[name] || 0;
  }
  const all = Object.values(groups).reduce((t, g) => ({ raw: t.raw + g.raw, gzip: t.gzip + g.gzip, sent: t.sent + g.sent }), { raw: 0, gzip: 0, sent: 0 });
  const one = readFileSync(join(dir, 'kettochi.html'));
  figures.transfer = { groups, all, requests: names, oneFile: { raw: one.length, gzip: gzip(one) } };
}

// ---- Navigation to the menu's first cell, each in a fresh context.
const spread = (times) => ({ median: median(times), min: Math.min(...times), max: Math.max(...times) });
const moments = (page) => page.evaluate((n) => [performance.getEntriesByName(n)[0].startTime, window.benchPaintedAt], MARKS.firstCell);
const painted = (page) => settled(page, `new Promise((done) => {
  const look = () => (window.benchPaintedAt !== undefined ? done(true) : setTimeout(look, 5));
  look();
})`, 'menu painted');
async function firstCell(url) {
  const cells = [];
  const menus = [];
  for (let i = 0; i < runs; ++i) {
    const { context, page } = await fresh();
    await page.goto(url);
    await painted(page);
    const [cell, menu] = await moments(page);
    cells.push(cell);
    menus.push(menu);
    await context.close();
  }
  return { ...spread(cells), menu: spread(menus) };
}
// The page opened again with no network, from what its service worker
// kept: a first visit, then each visit a reload in the same context.
async function firstCellKept() {
  const { context, page } = await fresh();
  await page.goto(served);
  await waitingForKey(page);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 60000 });
  await context.setOffline(true);
  const cells = [];
  const menus = [];
  for (let i = 0; i < runs; ++i) {
    await page.reload();
    await painted(page);
    const [cell, menu] = await moments(page);
    cells.push(cell);
    menus.push(menu);
  }
  await context.close();
  return { ...spread(cells), menu: spread(menus) };
}
figures.firstCell = { served: await firstCell(served), file: await firstCell(file), kept: await firstCellKept() };

// ---- Navigation to the whole menu painted (the first frame after the
// program waits for its key with all of it drawn), beside the first
// contentful paint of a page of one paragraph served the same way, in turns,
// each in a fresh context with nothing of ours in either page (no script
// added at its start: one costs the page of one paragraph about a third of
// its time), each moment asked for only through the browser's protocol.
{
  const menu = [];
  const paragraph = [];
  for (let i = 0; i < runs; ++i) {
    let { context, page } = await fresh({ bare: true });
    await page.goto(served);
    menu.push(await moment(page, 'mark', MARKS.menuPainted));
    await context.close();
    ({ context, page } = await fresh({ bare: true }));
    await page.goto(plainServed);
    paragraph.push(await moment(page, 'paint', 'first-contentful-paint'));
    await context.close();
  }
  figures.menuPainted = { median: median(menu), paragraph: median(paragraph), ratio: median(menu) / median(paragraph) };
}

// ---- The typed preface: its wall time over its nominal pauses (the
// program's pause each); beside it, the same number of plain timers of the
// pause one after the other in the same page.
{
  const preface = [];
  const plain = [];
  for (let i = 0; i < Math.min(runs, 5); ++i) {
    const { context, page } = await fresh();
    await page.goto(served);
    await waitingForKey(page);
    await page.keyboard.type('1');
    await restsAfterTyping(page);
    // From the key typed to the last of the preface drawn, the program at
    // rest, over its pauses (counted by the mark of that rest).
    const key = (await marks(page, MARKS.key)).at(-1);
    const rest = (await marks(page, MARKS.resting)).at(-1);
    const count = rest.detail.pauses;
    const k = rest.at - key.at;
    preface.push({ count, wall: k, ratio: k / (count * pause) });
    plain.push(await page.evaluate(({ n, ms }) => new Promise((done) => {
      const start = performance.now();
      let left = n;
      const next = () => (--left ? setTimeout(next, ms) : done((performance.now() - start) / (n * ms)));
      setTimeout(next, ms);
    }), { n: count, ms: pause }));
    await context.close();
  }
  figures.preface = {
    pauses: preface[0].count,
    ratio: median(preface.map((p) => p.ratio)),
    worst: Math.max(...preface.map((p) => p.ratio)),
    wall: median(preface.map((p) => p.wall)),
    plainTimers: median(plain),
  };
}

// ---- While the program waits for a key: the renderer's main thread.
async function idleCost(keys, url = served, blurred = false) {
  const { context, page } = await fresh();
  await page.goto(url);
  if (url === served) await waitingForKey(page);
  if (keys) {
    await page.keyboard.type(keys);
    await restsAfterTyping(page);
  }
  // The screen's keyboard field, focused as the page opens.
  if (blurred) await page.evaluate(() => document.activeElement.blur());
  // The bell's flash and tone are over.
  await page.waitForTimeout(2500);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const before = await metric();
  const seconds = 5;
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const after = await metric();
  await context.close();
  return {
    cpuMsPerSecond: ((after.ThreadTime - before.ThreadTime) * 1000) / seconds,
    taskMsPerSecond: ((after.TaskDuration - before.TaskDuration) * 1000) / seconds,
    scriptMsPerSecond: ((after.ScriptDuration - before.ScriptDuration) * 1000) / seconds,
    layouts: after.LayoutCount - before.LayoutCount,
    styleRecalcs: after.RecalcStyleCount - before.RecalcStyleCount,
  };
}
figures.idle = {
  menu: await idleCost(''),
  report: await idleCost('2a' + Array(questions).fill('1').join('\r')),
  'menu, the screen not focused': await idleCost('', served, true),
  'for comparison, a page of one paragraph': await idleCost('', 'data:text/html,<p>kettochi</p>'),
  'for comparison, a page with a focused text field': await idleCost('', 'data:text/html,<textarea autofocus></textarea>'),
};

await browser.close();
server.close();
plainServer.close();
plain.remove();
writeFileSync(join(dirname(dir), 'web-bench.json'), JSON.stringify(figures, null, 2) + '\n');

const t = figures.transfer;
console.log('| what | files | raw (kB) | gzip -9 (kB) | sent by make serve (kB) |\n|---|---|---|---|---|');
for (const [name, g] of Object.entries(t.groups)) console.log(`| ${name} | ${g.files.join(', ')} | ${kb(g.raw)} | ${kb(g.gzip)} | ${kb(g.sent)} |`);
console.log(`| **all** | | **${kb(t.all.raw)}** | **${kb(t.all.gzip)}** | **${kb(t.all.sent)}** |`);
console.log(`| the one-file edition | kettochi.html | ${kb(t.oneFile.raw)} | ${kb(t.oneFile.gzip)} |\n`);
const f = figures.firstCell;
const range = (x) => `${x.median.toFixed(0)} ms (${x.min.toFixed(0)}–${x.max.toFixed(0)})`;
console.log(`first cell, served: median ${range(f.served)}, one file: ${range(f.file)}, kept, no network: ${range(f.kept)}, ${runs} runs`);
console.log(`menu painted, served: median ${range(f.served.menu)}, one file: ${range(f.file.menu)}, kept, no network: ${range(f.kept.menu)}, ${runs} runs`);
const m = figures.menuPainted;
console.log(`the whole menu painted, served: median ${m.median.toFixed(0)} ms; a page of one paragraph served the same way, its first contentful paint: ${m.paragraph.toFixed(0)} ms; ratio ${m.ratio.toFixed(2)}, ${runs} runs each in turns`);
const p = figures.preface;
console.log(`preface, from the key typed to the last pair drawn: ${p.pauses} pauses, wall/nominal ${p.ratio.toFixed(4)} median (worst ${p.worst.toFixed(4)}), ${p.wall.toFixed(0)} ms; plain chained ${pause} ms timers: ${p.plainTimers.toFixed(4)}`);
for (const [where, c] of Object.entries(figures.idle)) {
  console.log(`idle, ${where}: main thread CPU ${c.cpuMsPerSecond.toFixed(3)} ms/s, tasks ${c.taskMsPerSecond.toFixed(3)} ms/s, script ${c.scriptMsPerSecond.toFixed(3)} ms/s, ${c.layouts} layouts, ${c.styleRecalcs} style recalculations in 5 s`);
}

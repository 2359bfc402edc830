// The page with no network after a first visit: its service worker takes in
// this build's files as the page has just loaded them (nothing downloaded
// twice), the page opens again with the server gone and the network cut off
// and runs the program, its screens as the native program's; a newer build
// served is taken in while the page runs and opens at the next visit, the
// older copy gone; a spoilt kept file is fetched again; builds at two paths
// of one site keep a copy each. The page can be added to the home screen.
// All of it with the readers' build, the bytes a reader's browser keeps: its
// screens read as the page draws them.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { builtName, withoutDigest } from '../tools/names.mjs';
import { keptFiles, writeServiceWorker } from '../tools/offline.mjs';
import { serve } from '../tools/serve.mjs';
import { launchWithProfile, modelScreens, readersDir, untilDrawn, UPRIGHT } from './harness.mjs';

// The page's folder served as a static host would, every request counted.
async function host(dir, port = 0) {
  const server = await serve(dir, port);
  server.requests = [];
  server.on('request', (request) => server.requests.push(request.url));
  server.stop = () => new Promise((done) => {
    server.close(done);
    server.closeAllConnections();
  });
  return server;
}

// The program waits for a key: the keys it takes show below the screen.
const opened = (page) => page.waitForFunction(() => document.querySelector('#keys button') !== null, null, { timeout: 30000 });
const kept = (page) => page.evaluate(async () => {
  const registration = await navigator.serviceWorker.ready;
  const names = await caches.keys();
  const files = names.length === 1 ? (await (await caches.open(names[0])).keys()).length : 0;
  return { names, files, controlled: navigator.serviceWorker.controller !== null, waiting: registration.waiting !== null };
});

// Resolves once `check(argument)`, run in the page, resolves to true.
async function until(page, check, argument, seconds = 30) {
  for (const end = Date.now() + seconds * 1000; Date.now() < end;) {
    if (await page.evaluate(check, argument)) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('not within ' + seconds + ' s: ' + check);
}

test('after a first visit the page works with no network, and a newer build replaces it', { timeout: 120000 }, async () => {
  const scratch = mkdtempSync(join(tmpdir(), 'kettochi-offline-'));
  const dir = join(scratch, 'web');
  cpSync(readersDir, dir, { recursive: true });
  const context = await launchWithProfile(join(scratch, 'profile'), UPRIGHT);
  let server = await host(dir);
  const port = server.address().port;
  const url = `http://127.0.0.1:${port}/`;
  try {
    const page = context.pages()[0] || await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));

    // The first visit: the files kept, each fetched from the server once.
    await page.goto(url);
    await opened(page);
    await until(page, async () => navigator.serviceWorker.controller !== null && (await caches.keys()).length === 1);
    const first = await kept(page);
    assert.equal(first.files, keptFiles(dir).filter((name) => !name.startsWith('icons/')).length, 'every file kept (the icons once asked for)');
    assert.equal(first.controlled, true);
    const twice = server.requests.filter((r, i, all) => all.indexOf(r) !== i);
    assert.deepEqual(twice, [], 'nothing downloaded twice');

    // It can be added to the home screen.
    const cdp = await context.newCDPSession(page);
    assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
    const manifest = await cdp.send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, []);

    // No server, no network: the page opens and runs the program.
    await server.stop();
    await context.setOffline(true);
    await page.reload();
    await opened(page);
    const model = modelScreens(['', '2']);
    await untilDrawn(page, model[0]);
    await page.locator('#keys button[data-key="50"]').tap({ timeout: 5000 });
    await untilDrawn(page, model[1]);

    // A newer build served: the page opens in the kept one meanwhile and
    // takes the newer one in; the next visit opens the newer one.
    const index = join(dir, 'index.html');
    writeFileSync(index, readFileSync(index, 'utf8').replace('<title>血糖値管理の知識</title>', '<title>血糖値管理の知識 (2)</title>'));
    writeServiceWorker(dir);
    server = await host(dir, port);
    await context.setOffline(false);
    await page.reload();
    await opened(page);
    assert.equal(await page.title(), '血糖値管理の知識');
    await until(page, async (old) => {
      const names = await caches.keys();
      return names.length === 1 && names[0] !== old;
    }, first.names[0]);
    await page.reload();
    await opened(page);
    assert.equal(await page.title(), '血糖値管理の知識 (2)');
    const second = await kept(page);
    assert.equal(second.names.length, 1, 'only the newer copy is kept');
    assert.notEqual(second.names[0], first.names[0]);

    // And it too with no network.
    await server.stop();
    await context.setOffline(true);
    await page.reload();
    await opened(page);
    assert.equal(await page.title(), '血糖値管理の知識 (2)');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
    await server.stop();
    rmSync(scratch, { recursive: true, force: true });
  }
});

test('a kept file that is spoilt or cut short is fetched again, and kept again', { timeout: 120000 }, async () => {
  const scratch = mkdtempSync(join(tmpdir(), 'kettochi-spoilt-'));
  const context = await launchWithProfile(join(scratch, 'profile'));
  const server = await host(readersDir);
  const url = `http://127.0.0.1:${server.address().port}/`;
  try {
    const page = context.pages()[0] || await context.newPage();
    await page.goto(url);
    await opened(page);
    await until(page, async () => navigator.serviceWorker.controller !== null && (await caches.keys()).length === 1);
    // The module cut short and a script spoilt, in the kept copy.
    const names = { module: builtName(readersDir, 'kettochi.wasm'), script: builtName(readersDir, 'kettochi.js') };
    await page.evaluate(async ({ module, script }) => {
      const cache = await caches.open((await caches.keys())[0]);
      const bytes = await (await cache.match(module)).arrayBuffer();
      await cache.put(module, new Response(bytes.slice(0, 1000), { headers: { 'Content-Type': 'application/wasm' } }));
      await cache.put(script, new Response('throw new Error("spoilt")', { headers: { 'Content-Type': 'text/javascript' } }));
    }, names);
    await page.reload();
    await opened(page);
    await untilDrawn(page, modelScreens([''])[0]);
    const mended = await page.evaluate(async ({ module, script }) => {
      const cache = await caches.open((await caches.keys())[0]);
      return [(await (await cache.match(module)).arrayBuffer()).byteLength, await (await cache.match(script)).text()];
    }, names);
    assert.deepEqual(mended, [readFileSync(join(readersDir, names.module)).length, readFileSync(join(readersDir, names.script), 'utf8')],
      'kept again whole');
  } finally {
    await context.close();
    await server.stop();
    rmSync(scratch, { recursive: true, force: true });
  }
});

test('two builds at two paths of one site keep a copy each, the licences and icons in it', { timeout: 120000 }, async () => {
  const scratch = mkdtempSync(join(tmpdir(), 'kettochi-paths-'));
  const site = join(scratch, 'site');
  for (const [path, title] of [['one', '血糖値管理の知識 (1)'], ['two', '血糖値管理の知識 (2)']]) {
    const dir = join(site, path);
    cpSync(readersDir, dir, { recursive: true });
    const index = join(dir, 'index.html');
    writeFileSync(index, readFileSync(index, 'utf8').replace('<title>血糖値管理の知識</title>', `<title>${title}</title>`));
    writeServiceWorker(dir);
  }
  const context = await launchWithProfile(join(scratch, 'profile'));
  const server = await host(site);
  const base = `http://127.0.0.1:${server.address().port}/`;
  try {
    const page = context.pages()[0] || await context.newPage();
    for (const [i, path] of ['one', 'two'].entries()) {
      await page.goto(base + path + '/');
      await opened(page);
      await until(page, async (n) => navigator.serviceWorker.controller !== null && (await caches.keys()).length === n, i + 1);
      // An icon, as a home screen asks for it.
      assert.equal(await page.evaluate(() => fetch('icons/kettochi-192.png').then((r) => r.status)), 200);
    }
    await server.stop();
    await context.setOffline(true);
    for (const [path, title] of [['one', '血糖値管理の知識 (1)'], ['two', '血糖値管理の知識 (2)']]) {
      await page.goto(base + path + '/');
      await opened(page);
      assert.equal(await page.title(), title, `/${path}/ with no network`);
      for (const file of ['fonts/OFL.txt', 'xterm-LICENSE.txt', 'icons/kettochi-192.png']) {
        const status = await page.evaluate((f) => fetch(f).then((r) => r.status, () => 'failed'), file);
        assert.equal(status, 200, `/${path}/${file} with no network`);
      }
    }
  } finally {
    await context.close();
    await server.stop();
    rmSync(scratch, { recursive: true, force: true });
  }
});

// A speech synthesis that keeps what it is given (headless Chromium has no
// voices).
function stubSpeech() {
  window.testSpoken = [];
  window.SpeechSynthesisUtterance = class {
    constructor(text) { this.text = text; }
  };
  const synthesis = {
    speaking: false,
    speak(u) { window.testSpoken.push(u.text); },
    cancel() {},
    getVoices: () => [{ lang: 'ja-JP', name: 'Japanese' }],
    addEventListener() {},
  };
  Object.defineProperty(window, 'speechSynthesis', { value: synthesis, configurable: true });
}

// The ways of reading are chunks of their own, which the page loads once
// the menu is complete: kept on the first visit, they work when first used
// with no network.
test('after a first visit, with no network: 声で読む, 大きな文字, 印刷 and 続きから, each used for the first time', { timeout: 120000 }, async () => {
  const scratch = mkdtempSync(join(tmpdir(), 'kettochi-aids-'));
  const dir = join(scratch, 'web');
  cpSync(readersDir, dir, { recursive: true });
  const context = await launchWithProfile(join(scratch, 'profile'));
  await context.addInitScript(stubSpeech);
  const server = await host(dir);
  const url = `http://127.0.0.1:${server.address().port}/`;
  try {
    const page = context.pages()[0] || await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    const chunks = keptFiles(dir).filter((name) => ['reading.js', 'blink.js'].includes(withoutDigest(name)));
    assert.equal(chunks.length, 2, 'the ways of reading and blinking, chunks of their own among the kept files');
    const files = keptFiles(dir).filter((name) => !name.startsWith('icons/')).length;

    // The first visit, to the quiz menu: a course to go on with.
    await page.goto(url);
    await opened(page);
    await until(page, async (n) => {
      const names = await caches.keys();
      return navigator.serviceWorker.controller !== null && names.length === 1 &&
        (await (await caches.open(names[0])).keys()).length === n;
    }, files);
    const model = modelScreens(['', '2']);
    await page.keyboard.press('2');
    await untilDrawn(page, model[1]);

    // No server, no network; opened again at the menu, the course offered.
    await server.stop();
    await context.setOffline(true);
    await page.reload();
    await opened(page);
    await untilDrawn(page, model[0]);
    assert.equal(await page.isVisible('#resume-go'), true, '続きから offered');
    // 続きから (the offer is over the page's controls while it is open): the
    // quiz menu again.
    const quiz = model[1].said.map(([, text]) => text);
    await page.waitForFunction(() => !document.querySelector('#resume.settling'));
    await page.click('#resume-go');
    await untilDrawn(page, model[1]);
    const panel = async (id) => {
      if (await page.isHidden('#modes')) await page.click('#modes-toggle');
      await page.click(id);
    };
    // 声で読む: the quiz menu read aloud.
    await panel('#speech');
    await until(page, (first) => window.testSpoken.some((t) => first.startsWith(t)), quiz[0]);
    // 大きな文字で読む: its text in large type.
    await panel('#large-type');
    await until(page, () => !document.getElementById('large').hidden && document.getElementById('large-text').textContent.length > 0);
    assert.ok((await page.textContent('#large-text')).includes(quiz[0]), 'the quiz menu in large type');
    // 印刷: the print layout, its text in it.
    await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
    assert.ok((await page.textContent('#print-layout')).includes(quiz[0]), 'the quiz menu in the print layout');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
    await server.stop();
    rmSync(scratch, { recursive: true, force: true });
  }
});

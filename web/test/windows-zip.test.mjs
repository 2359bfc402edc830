// The one-file page inside the Windows zip, as a reader whose Windows will
// not run the exe opens it: the zip unpacked, kettochi.html double-clicked
// (opened from file://) with the network off. It draws the native program's
// menu with its keys and goes on to the quiz menu by a key, asking for
// nothing but its own file: no chunk loaded later, no service worker.
//
//   KETTOCHI_ZIP=build-windows/kettochi-V-windows-x64.zip node --test web/test/windows-zip.test.mjs
//
// Run by `make windows-test`, which has the zip.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { launch, modelScreens, root, untilDrawn } from './harness.mjs';

test('the zip\'s kettochi.html opens from disk with the network off and reaches the menu', { timeout: 120000 }, async () => {
  const zip = resolve(root, process.env.KETTOCHI_ZIP || '');
  assert.ok(process.env.KETTOCHI_ZIP && existsSync(zip), `KETTOCHI_ZIP names no zip: ${zip}`);
  const scratch = mkdtempSync(join(tmpdir(), 'kettochi-zip-'));
  const browser = await launch();
  try {
    execFileSync('python3', ['-m', 'zipfile', '-e', zip, scratch]);
    const file = pathToFileURL(join(scratch, 'kettochi.html')).href;
    const model = modelScreens(['', '2']);
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, serviceWorkers: 'block' });
    await context.setOffline(true);
    // Every request the page makes, and none let through but its own file.
    const asked = [];
    await context.route('**/*', (route) => {
      asked.push(route.request().url());
      return route.request().url() === file ? route.continue() : route.abort();
    });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warning') errors.push(m.text()); });
    await page.goto(file);
    await untilDrawn(page, model[0]);
    await page.click('#keys button[data-key="50"]');
    await untilDrawn(page, model[1]);
    assert.deepEqual(asked.filter((url) => url !== file && !url.startsWith('data:')), [], 'it asked for nothing but itself');
    assert.deepEqual(errors, []);
    await context.close();
  } finally {
    await browser.close();
    rmSync(scratch, { recursive: true, force: true });
  }
});

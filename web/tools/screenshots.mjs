// Pictures of the page in headless Chromium, for the README:
//
//   node web/tools/screenshots.mjs build/web docs/screenshots
//
// On a desktop: web-1-menu.png (the menu as the page first opens),
// web-2-question.png (the first question), web-3-report-large.png (the report
// for fourteen "know", after A＋ three times). On a phone: web-4-phone-upright.png
// (the menu, 390 by 844) and web-5-phone-on-its-side.png (the first question,
// 844 by 390), reached by the touch keys; web-6-phone-large-type.png
// (question 2 in large type, upright), web-7-print.png (the report's print
// layout, as the page prints it) and web-8-go-on.png (the page reloaded at
// question 4, offering to go on); web-9-laptop-zoomed.png (the first question
// on a laptop's 1366 by 768 screen at 150 % zoom: 911 by 512 CSS pixels,
// each one and a half device pixels, the keys beside the screen).
//
// The pictures are of the tests' build beside build/web (build/web-test),
// which the script drives by window.kettochiPage; it looks as the readers'.
import { existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { launch, ON_ITS_SIDE, UPRIGHT } from '../test/harness.mjs';
import { serve } from './serve.mjs';

const [dir = 'build/web', out = 'docs/screenshots'] = process.argv.slice(2);
const driven = existsSync(resolve(dir) + '-test') ? resolve(dir) + '-test' : resolve(dir);
const server = await serve(driven, 0);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await launch();

// `before(page)`: once the page is open; `after(page)`: before the picture,
// which is then of the whole page.
async function shoot(name, keys, { larger = 0, context: options = { viewport: { width: 1100, height: 760 } }, tap = false,
  before, after } = {}) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.kettochiPage && window.kettochiPage.state === 'waiting');
  // A＋ as often as asked, or until it is at its limit.
  for (let i = 0; i < larger && !(await page.isDisabled('#larger')); ++i) await page.click('#larger');
  if (before) await before(page);
  for (const ch of keys) {
    if (tap) {
      await page.evaluate((typed) => window.kettochiPage.idle(typed), await page.evaluate(() => window.kettochiPage.typed));
      await page.locator(`#keys button[data-key="${ch.charCodeAt(0)}"]`).tap();
    } else if (ch === '\r') {
      await page.keyboard.press('Enter');
    } else {
      await page.keyboard.type(ch);
    }
  }
  await page.evaluate(() => window.kettochiPage.idle(window.kettochiPage.typed));
  await page.mouse.move(0, 0);
  await page.waitForTimeout(400);  // the bell's flash, if any, is over
  // The touch keys ready, no longer dimmed.
  await page.waitForFunction(() => !document.querySelector('#keys.settling'));
  if (after) {
    await after(page);
    await page.screenshot({ path: join(out, name) });
  } else if (tap) await page.screenshot({ path: join(out, name) });
  else await page.locator('main').screenshot({ path: join(out, name) });
  await context.close();
}

await shoot('web-1-menu.png', '');
await shoot('web-2-question.png', '2a');
await shoot('web-3-report-large.png', '2a' + [...'11111110000001111111'].join('\r'), { larger: 3, context: { viewport: { width: 1300, height: 900 } } });
await shoot('web-4-phone-upright.png', '', { context: UPRIGHT, tap: true });
await shoot('web-5-phone-on-its-side.png', '2a', { context: ON_ITS_SIDE, tap: true });
await shoot('web-6-phone-large-type.png', '2a1\r', { context: UPRIGHT, tap: true, before: async (page) => { await page.tap('#modes-toggle'); await page.tap('#large-type'); } });
await shoot('web-7-print.png', '2a' + [...'11111110000001111111'].join('\r'), {
  context: { viewport: { width: 800, height: 1000 } },
  after: (page) => page.evaluate(() => window.dispatchEvent(new Event('beforeprint'))).then(() => page.emulateMedia({ media: 'print' })),
});
await shoot('web-9-laptop-zoomed.png', '2a', { context: { viewport: { width: 911, height: 512 }, deviceScaleFactor: 1.5 }, after: async () => {} });
await shoot('web-8-go-on.png', '2a1\r0\r1\r', {
  after: async (page) => {
    await page.reload();
    await page.waitForFunction(() => window.kettochiPage && window.kettochiPage.state === 'waiting');
    await page.mouse.move(0, 0);
    // The offer and the touch keys ready, no longer dimmed.
    await page.waitForFunction(() => !document.querySelector('#resume.settling, #keys.settling') && document.querySelector('#keys button'));
  },
});
await browser.close();
server.close();

// Pictures of the page in headless Chromium, for the README:
//
//   node web/screenshots.mjs build/web docs/screenshots
//
// web-1-menu.png (the menu as the page first opens), web-2-question.png (the
// first question), web-3-report-large.png (the report for fourteen "know",
// after A＋ three times).
import { join, resolve } from 'node:path';
import { launch } from './test/harness.mjs';
import { serve } from './serve.mjs';

const [dir = 'build/web', out = 'docs/screenshots'] = process.argv.slice(2);
const server = await serve(resolve(dir), 0);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await launch();

async function shoot(name, keys, larger = 0, viewport = { width: 1100, height: 760 }) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.kettochiPage && window.kettochiPage.state === 'waiting');
  for (let i = 0; i < larger; ++i) await page.click('#larger');
  for (const ch of keys) {
    if (ch === '\r') await page.keyboard.press('Enter');
    else await page.keyboard.type(ch);
  }
  await page.evaluate(() => window.kettochiPage.idle(window.kettochiPage.typed));
  await page.mouse.move(0, 0);
  await page.waitForTimeout(400);  // the bell's flash, if any, is over
  await page.locator('main').screenshot({ path: join(out, name) });
  await context.close();
}

await shoot('web-1-menu.png', '');
await shoot('web-2-question.png', '2a');
await shoot('web-3-report-large.png', '2a' + [...'11111110000001111111'].join('\r'), 3, { width: 1300, height: 900 });
await browser.close();
server.close();

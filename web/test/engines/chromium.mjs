// Chromium (Debian's), driven by playwright-core over the DevTools protocol,
// behind the engines' common page (see engines.mjs).
import { launch } from '../harness.mjs';

export async function start() {
  const browser = await launch();
  return {
    name: 'chromium',
    version: browser.version(),
    async newPage({ width = 1280, height = 900, touch = false } = {}) {
      // A touch screen only where asked for: taps need one.
      const context = await browser.newContext({ viewport: { width, height }, hasTouch: touch });
      await context.grantPermissions(['clipboard-read', 'clipboard-write']);
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
      return {
        errors,
        goto: (url) => page.goto(url),
        reload: () => page.reload(),
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        click: (selector) => page.click(selector),
        tap: (selector) => page.tap(selector),
        async key(key) {
          if (typeof key === 'string') {
            for (const ch of key) {
              if (ch === '\r') await page.keyboard.press('Enter');
              else await page.keyboard.type(ch);
            }
          } else if (key.press) {
            await page.keyboard.press(key.press);
          } else if (key.insert) {
            await page.keyboard.insertText(key.insert);
          }
        },
        resize: (w, h) => page.setViewportSize({ width: w, height: h }),
        readClipboard: () => page.evaluate(() => navigator.clipboard.readText()),
        close: () => context.close(),
      };
    },
    close: () => browser.close(),
  };
}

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
        // A key held down: pressed, `times` - 1 auto-repeats, released.
        async hold(key, times) {
          for (let i = 0; i < times; ++i) await page.keyboard.down(key);
          await page.keyboard.up(key);
        },
        resize: (w, h) => page.setViewportSize({ width: w, height: h }),
        // The browser's zoom: a window of `w` by `h` CSS pixels, each
        // `factor` device pixels.
        async zoom(w, h, factor) {
          const cdp = await context.newCDPSession(page);
          await cdp.send('Emulation.setDeviceMetricsOverride', { width: w, height: h, deviceScaleFactor: factor, mobile: false });
        },
        readClipboard: () => page.evaluate(() => navigator.clipboard.readText()),
        close: () => context.close(),
      };
    },
    close: () => browser.close(),
  };
}

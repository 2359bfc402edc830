// Firefox ESR (Debian's), driven by puppeteer-core over WebDriver BiDi,
// behind the engines' common page (see engines.mjs). puppeteer-core only
// starts the Firefox it is given; it never downloads one.
import { existsSync } from 'node:fs';
import { delimiter, join } from 'node:path';
import puppeteer from 'puppeteer-core';

function findFirefox() {
  if (process.env.FIREFOX) return process.env.FIREFOX;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['firefox-esr', 'firefox']) {
      if (existsSync(join(dir, name))) return join(dir, name);
    }
  }
  throw new Error('no Firefox on PATH (tools/install-deps.sh --test installs Debian\'s firefox-esr), or set FIREFOX');
}

// Keeps Firefox from reaching for the network on its own.
const PREFERENCES = {
  'app.update.enabled': false,
  'browser.safebrowsing.malware.enabled': false,
  'browser.safebrowsing.phishing.enabled': false,
  'datareporting.policy.dataSubmissionEnabled': false,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  // The page's scripts may read the clipboard with no menu to confirm it,
  // for the tests to see what was copied.
  'dom.events.testing.asyncClipboard': true,
};

export async function start() {
  const browser = await puppeteer.launch({
    browser: 'firefox', protocol: 'webDriverBiDi', executablePath: findFirefox(), headless: true,
    extraPrefsFirefox: PREFERENCES,
  });
  return {
    name: 'firefox',
    version: await browser.version(),
    async newPage({ width = 1280, height = 900 } = {}) {
      // A context of its own: storage of its own, as Chromium's and
      // WebKitGTK's pages have.
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport({ width, height });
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
              else await page.keyboard.press(ch);
            }
          } else if (key.press) {
            const names = key.press.split('+');
            for (const name of names.slice(0, -1)) await page.keyboard.down(name);
            await page.keyboard.press(names.at(-1));
            for (const name of names.slice(0, -1).reverse()) await page.keyboard.up(name);
          } else if (key.insert) {
            // As an input method hands over what it composed: the editing
            // command's own input event.
            await page.keyboard.sendCharacter(key.insert);
          }
        },
        async hold(key, times) {
          for (let i = 0; i < times; ++i) await page.keyboard.down(key);
          await page.keyboard.up(key);
        },
        resize: (w, h) => page.setViewport({ width: w, height: h }),
        zoom: (w, h, factor) => page.setViewport({ width: w, height: h, deviceScaleFactor: factor }),
        readClipboard: () => page.evaluate(() => navigator.clipboard.readText()),
        close: () => context.close(),
      };
    },
    close: () => browser.close(),
  };
}

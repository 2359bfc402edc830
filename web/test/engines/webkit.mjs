// WebKitGTK (Debian's webkit2gtk-driver and its MiniBrowser), on an X
// server of its own (Xvfb), driven over the standard WebDriver protocol by
// the small client below (HTTP and JSON, nothing else), behind the engines'
// common page (see engines.mjs). Each page is a session of its own, with
// storage of its own.
import { execFile, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { delimiter, join } from 'node:path';

function find(names, variable, hint) {
  if (process.env[variable]) return process.env[variable];
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of names) if (existsSync(join(dir, name))) return join(dir, name);
  }
  throw new Error(`no ${names[0]} on PATH (${hint}), or set ${variable}`);
}

// The browser WebKitWebDriver starts: Debian's MiniBrowser, wherever the
// multiarch library directory is.
function findMiniBrowser() {
  if (process.env.WEBKIT_BROWSER) return process.env.WEBKIT_BROWSER;
  for (const lib of ['/usr/lib/x86_64-linux-gnu', '/usr/lib/aarch64-linux-gnu', '/usr/lib']) {
    for (const api of ['webkit2gtk-4.1', 'webkit2gtk-4.0', 'webkitgtk-6.0']) {
      const path = join(lib, api, 'MiniBrowser');
      if (existsSync(path)) return path;
    }
  }
  throw new Error('no MiniBrowser (Debian\'s libwebkit2gtk-4.1-0 has it), or set WEBKIT_BROWSER');
}

const freePort = () => new Promise((resolve, reject) => {
  const s = createServer();
  s.on('error', reject);
  s.listen(0, '127.0.0.1', () => {
    const { port } = s.address();
    s.close(() => resolve(port));
  });
});

// An X server for the browser's windows: Xvfb picks a free display and
// writes its number on fd 3.
function startX() {
  const xvfb = find(['Xvfb'], 'XVFB', 'tools/install-deps.sh --test installs Debian\'s xvfb');
  const child = spawn(xvfb, ['-displayfd', '3', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdio[3].on('data', (d) => {
      out += d;
      if (out.includes('\n')) resolve({ display: ':' + out.trim(), stop: () => child.kill() });
    });
    child.on('exit', (code) => reject(new Error(`Xvfb ended (${code}): ${stderr}`)));
  });
}

// The W3C WebDriver protocol's keys for the names the tests use.
const KEYS = {
  Enter: '\uE007', Tab: '\uE004', Escape: '\uE00C', Backspace: '\uE003', Control: '\uE009', Shift: '\uE008', Alt: '\uE00A',
  ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015',
};
for (let n = 1; n <= 12; ++n) KEYS['F' + n] = String.fromCharCode(0xE031 + n - 1);
const keyValue = (name) => KEYS[name] || name;

async function request(base, method, path, body, seconds = 120) {
  const response = await fetch(base + path, {
    method, headers: { 'content-type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(seconds * 1000),
  });
  const reply = await response.json();
  if (!response.ok) {
    const v = reply.value || {};
    throw new Error(`WebDriver ${method} ${path}: ${v.error}: ${v.message}`);
  }
  return reply.value;
}

// WebKitWebDriver on a port of its own, for the X server's display; what it
// says kept for a report.
async function startDriver(display) {
  const port = await freePort();
  const path = find(['WebKitWebDriver'], 'WEBKIT_WEBDRIVER', 'tools/install-deps.sh --test installs Debian\'s webkit2gtk-driver');
  // No accessibility bus: there is no desktop session to offer one, and
  // GTK would wait for it.
  const env = { ...process.env, DISPLAY: display, NO_AT_BRIDGE: '1', GTK_A11Y: 'none' };
  const child = spawn(path, [`--port=${port}`], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let said = '';
  const keep = (d) => { said = (said + d).slice(-4000); };
  child.stdout.on('data', keep);
  child.stderr.on('data', keep);
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; ; ++i) {
    try {
      await request(base, 'GET', '/status', undefined, 5);
      break;
    } catch (e) {
      if (i > 100) throw new Error('WebKitWebDriver does not answer: ' + e.message + said);
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  return { base, said: () => said, stop: () => child.kill() };
}

export async function start() {
  const x = await startX();
  const binary = findMiniBrowser();
  let driver = await startDriver(x.display);
  const drivers = [driver];
  const newSession = (base) => request(base, 'POST', '/session', { capabilities: { alwaysMatch: {
    'webkitgtk:browserOptions': { binary, args: ['--automation'] },
    timeouts: { script: 60000 },
  } } }, 30);
  let version = '';
  const sessions = new Map();
  return {
    name: 'webkit',
    // The X server's display, for what reads it (xclip, for the clipboard).
    display: x.display,
    get version() { return version; },
    async newPage({ width = 1280, height = 900 } = {}) {
      // A browser that does not come within 30 s (seen once in many under
      // load: the driver waits on it for ever) is given up with its
      // driver, and a new driver starts it again.
      let session;
      try {
        session = await newSession(driver.base);
      } catch (e) {
        console.warn(`WebKitWebDriver gave no session (${e.message}); starting it again. It said: ${driver.said()}`);
        driver = await startDriver(x.display);
        drivers.push(driver);
        session = await newSession(driver.base);
      }
      const { base } = driver;
      version = `WebKitGTK ${session.capabilities.browserVersion} (MiniBrowser)`;
      const at = `/session/${session.sessionId}`;
      sessions.set(at, base);
      const call = (method, path, body) => request(base, method, at + path, body);
      const execute = (fn, arg) => call('POST', '/execute/sync', {
        script: `return (${fn}).apply(null, arguments)`, args: arg === undefined ? [] : [arg],
      });
      // Now and then, on a busy machine, WebKitWebDriver loses a script's
      // answer on its way back ("Could not parse script result"): the
      // tests' looks at the page are asked again; a script that changes the
      // page (an input method's text) goes once, through execute().
      const evaluate = async (fn, arg) => {
        for (let attempt = 1; ; ++attempt) {
          try {
            return await execute(fn, arg);
          } catch (e) {
            if (attempt === 3 || !/Could not parse script result/.test(e.message)) throw e;
          }
        }
      };
      const keys = (actions) => call('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
      const stroke = (value) => [{ type: 'keyDown', value }, { type: 'keyUp', value }];
      // The window's size for a viewport of the given size: the
      // browser's own bars besides. MiniBrowser's window has a narrowest
      // width (447 CSS px here): asked for less, it gives that, as
      // narrow as it goes.
      const resize = async (w, h) => {
        let narrowest = false;
        for (let i = 0; ; ++i) {
          const inner = await evaluate(() => [window.innerWidth, window.innerHeight]);
          if ((inner[0] === w || (narrowest && inner[0] > w)) && inner[1] === h) return;
          if (i === 3) throw new Error(`WebKitGTK's viewport is ${inner.join(' by ')}, not ${w} by ${h}`);
          const rect = await call('GET', '/window/rect');
          const after = await call('POST', '/window/rect', { width: rect.width + w - inner[0], height: rect.height + h - inner[1] });
          narrowest = inner[0] > w && after.width === rect.width;
        }
      };
      await resize(width, height);
      // WebDriver gives no stream of the page's errors: those the page
      // raises from its opening on are kept in it (engines.mjs's ready()).
      return {
        errors: [],
        async goto(url) {
          await call('POST', '/url', { url });
        },
        reload: () => call('POST', '/refresh', {}),
        evaluate,
        async click(selector) {
          const element = await call('POST', '/element', { using: 'css selector', value: selector });
          await call('POST', `/element/${Object.values(element)[0]}/click`, {});
        },
        // A tap: a touch pointer's press and release on the element.
        async tap(selector) {
          const element = await call('POST', '/element', { using: 'css selector', value: selector });
          await call('POST', '/actions', { actions: [{ type: 'pointer', id: 'finger', parameters: { pointerType: 'touch' }, actions: [
            { type: 'pointerMove', duration: 0, origin: element, x: 0, y: 0 },
            { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 },
          ] }] });
          await call('DELETE', '/actions');
        },
        async key(key) {
          if (typeof key === 'string') {
            await keys([...key].flatMap((ch) => stroke(ch === '\r' ? KEYS.Enter : ch)));
          } else if (key.press) {
            const names = key.press.split('+').map(keyValue);
            await keys([
              ...names.slice(0, -1).map((value) => ({ type: 'keyDown', value })),
              ...stroke(names.at(-1)),
              ...names.slice(0, -1).reverse().map((value) => ({ type: 'keyUp', value })),
            ]);
          } else if (key.insert) {
            // As an input method hands over what it composed: the editing
            // command's own input event, in the focused field.
            await execute((text) => { document.execCommand('insertText', false, text); }, key.insert);
          }
        },
        // A key held down. WebKitGTK's WebDriver sends a key pressed again
        // before its release once only, and runs no script while a key is
        // down: the key is pressed and released, then its auto-repeats are
        // events the page is given (untrusted, \`repeat\` set), to the
        // element with the focus, as the browser sends them.
        async hold(key, times) {
          await keys(stroke(keyValue(key)));
          await execute(({ k, n }) => {
            for (let i = 1; i < n; ++i) {
              for (const type of ['keydown', 'keypress']) {
                const event = new KeyboardEvent(type, { key: k, repeat: true, bubbles: true, cancelable: true, composed: true });
                const code = type === 'keypress' ? k.charCodeAt(0) : k.toUpperCase().charCodeAt(0);
                for (const name of ['keyCode', 'which', 'charCode']) {
                  Object.defineProperty(event, name, { get: () => (name === 'charCode' && type === 'keydown' ? 0 : code) });
                }
                if (!(document.activeElement || document.body).dispatchEvent(event)) break;
              }
            }
          }, { k: key, n: times });
        },
        resize,
        // The clipboard: WebKitGTK's is the X server's, read with xclip.
        readClipboard: () => new Promise((resolve, reject) => {
          const xclip = find(['xclip'], 'XCLIP', 'tools/install-deps.sh --test installs Debian\'s xclip');
          execFile(xclip, ['-o', '-selection', 'clipboard'], { env: { ...process.env, DISPLAY: x.display }, timeout: 5000 },
            (e, out) => (e ? reject(e) : resolve(out)));
        }),
        async close() {
          sessions.delete(at);
          await request(base, 'DELETE', at);
        },
      };
    },
    async close() {
      for (const [at, base] of sessions) await request(base, 'DELETE', at, undefined, 10).catch(() => {});
      for (const d of drivers) d.stop();
      x.stop();
    },
  };
}

// One session of the page under Orca, the screen reader, as a blind reader
// meets it: the readers' build served on this machine and opened in a
// browser (Firefox ESR, or Chromium with its renderer's accessibility on)
// on an X server of its own (Xvfb), in a D-Bus session of its own, the keys
// typed with xdotool; Orca's speech goes through speech-dispatcher to a
// module that writes each utterance to a file, which the walk listens to.
//
//   node web/test/orca/session.mjs BROWSER DIR
//
// DIR is an empty folder of the session's own: its home and XDG folders,
// the browser's fresh profile, the buses' and speech's sockets, the logs.
// The page is the build's readers' page, or KETTOCHI_ORCA_PAGE's folder (an
// older build, to hear what it did). Nothing else is read from the
// environment but PATH and KETTOCHI_BUILD: no session bus, accessibility
// bus or display of the person's desktop is reached. Each check is printed
// as a line of JSON, {check, ok, detail}; the test (orca.test.mjs) starts
// this in a process group of its own, and ends the group by its id.
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { serve } from '../../tools/serve.mjs';
import { WORDS } from '../../page/words.js';
import { modelScreens, readersDir } from '../harness.mjs';

// The longest a step waits for what it expects, and the time with nothing
// more said that shows a text was said once.
const STEP_SECONDS = 20;
const QUIET_SECONDS = 2;
// The quiz's second walk: this many "know" answers, then "don't know".
const KNOWN = 14;

const [browser, dir] = process.argv.slice(2);
const at = (...parts) => join(dir, ...parts);
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

function report(check, ok, detail = '') {
  process.stdout.write(JSON.stringify({ check, ok, detail }) + '\n');
}
const note = (text) => process.stderr.write(`orca ${browser}: ${text}\n`);

// ---- The session's own folders and settings.

for (const d of ['home', 'config/speech-dispatcher/modules', 'data', 'cache', 'state', 'runtime', 'tmp', 'bus', 'speech',
  'profile', 'orca']) mkdirSync(at(d), { recursive: true });
chmodSync(at('runtime'), 0o700);
const env = {
  PATH: process.env.PATH,
  LANG: 'C.UTF-8',
  LC_ALL: 'C.UTF-8',
  HOME: at('home'),
  XDG_CONFIG_HOME: at('config'),
  XDG_DATA_HOME: at('data'),
  XDG_CACHE_HOME: at('cache'),
  XDG_STATE_HOME: at('state'),
  XDG_RUNTIME_DIR: at('runtime'),
  TMPDIR: at('tmp'),
};

// libao's null driver: speech-dispatcher opens a sound output as it starts,
// and there is no sound device here.
writeFileSync(at('home', '.libao'), 'default_driver=null\n');
// speech-dispatcher with one module, which writes what it is given to say
// to a file, each utterance ended by a record separator; never started by a
// client (autospawn off), its socket in the session's folder.
const SAID = at('speech', 'said');
const SEPARATOR = '\x1e';
writeFileSync(at('config', 'speech-dispatcher', 'speechd.conf'), [
  'CommunicationMethod "unix_socket"',
  'DisableAutoSpawn',
  'AudioOutputMethod "libao"',
  'LogLevel 3',
  'AddModule "log" "sd_generic" "log.conf"',
  'DefaultModule log',
  'DefaultLanguage "ja"',
  '',
].join('\n'));
// The module's utterances whole: no cut at a full stop or a length (its
// delimiter a character no text has).
writeFileSync(at('config', 'speech-dispatcher', 'modules', 'log.conf'), [
  `GenericExecuteSynth "printf '%s\\\\036' \\'$DATA\\' >> ${SAID}"`,
  'GenericMaxChunkLength 1000000',
  'GenericDelimiters "\x1f"',
  'GenericLanguage "ja" "ja" "utf-8"',
  'GenericLanguage "en" "en" "utf-8"',
  'AddVoice "ja" "FEMALE1" "ja"',
  'AddVoice "en" "MALE1" "en"',
  'DefaultVoice "ja"',
  '',
].join('\n'));
// A fresh Firefox profile that reaches for nothing on its own.
writeFileSync(at('profile', 'user.js'), Object.entries({
  'app.update.enabled': false,
  'browser.aboutwelcome.enabled': false,
  'browser.safebrowsing.malware.enabled': false,
  'browser.safebrowsing.phishing.enabled': false,
  'browser.sessionstore.resume_from_crash': false,
  'browser.shell.checkDefaultBrowser': false,
  'browser.startup.homepage_override.mstone': 'ignore',
  'datareporting.policy.dataSubmissionEnabled': false,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'startup.homepage_welcome_url': '',
  'toolkit.telemetry.reportingpolicy.firstRun': false,
}).map(([k, v]) => `user_pref(${JSON.stringify(k)}, ${JSON.stringify(v)});`).join('\n') + '\n');

// ---- The processes, each a child of this one and so in its group.

const children = [];
// What each writes goes to its log, NAME.log.
function start(command, args, { extraEnv = {}, fd3 = false, name = command } = {}) {
  const child = spawn(command, args, { env: { ...env, ...extraEnv }, stdio: ['ignore', 'pipe', 'pipe', ...(fd3 ? ['pipe'] : [])] });
  const log = at(`${name.replace(/[^a-z0-9]/gi, '')}.log`);
  for (const stream of [child.stdout, child.stderr]) stream.on('data', (d) => writeFileSync(log, d, { flag: 'a' }));
  child.on('error', (e) => note(`${command}: ${e.message}`));
  children.push(child);
  return child;
}
// The first line a child writes on its descriptor 3.
function firstLine(child, what) {
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`${what}: nothing within ${STEP_SECONDS} s`)), STEP_SECONDS * 1000);
    child.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) {
        clearTimeout(timer);
        resolve(text.slice(0, text.indexOf('\n')).trim());
      }
    });
    child.on('exit', (code) => reject(new Error(`${what}: ended with ${code}`)));
  });
}
async function until(what, check) {
  for (const end = Date.now() + STEP_SECONDS * 1000; !check();) {
    if (Date.now() > end) throw new Error(`${what}: not within ${STEP_SECONDS} s`);
    await sleep(100);
  }
}

// ---- Listening: what was said since a step began, an utterance a record.

const said = () => (existsSync(SAID) ? readFileSync(SAID, 'utf8') : '');
// For comparing: compatibility forms as the speech gets them (Orca gives
// "Ａ＋" as "A+"), no spaces.
const plain = (text) => text.normalize('NFKC').replace(/\s+/g, '');

// An expectation: a text said (as an utterance of its own, or run on with
// others in one), or { starts } an utterance that opens with it (a
// control's name, then its role).
const pattern = (expected) => (typeof expected === 'string' ? plain(expected) : `\n${plain(expected.starts)}`);
const shown = (expected) => (typeof expected === 'string' ? expected : `${expected.starts}…`);
const together = (utterances) => `\n${utterances.map(plain).join('\n')}`;

// Whether `expected` were said in order among `utterances`.
function inOrder(expected, utterances) {
  const all = together(utterances);
  let from = 0;
  for (const e of expected) {
    const i = all.indexOf(pattern(e), from);
    if (i < 0) return false;
    from = i + pattern(e).length;
  }
  return true;
}
// How many times `expected` was said.
function times(expected, utterances) {
  const all = together(utterances);
  let n = 0;
  for (let i = all.indexOf(pattern(expected)); i >= 0; i = all.indexOf(pattern(expected), i + 1)) ++n;
  return n;
}

// Types `keys` (xdotool's names), then waits for `expected` in order; with
// `once`, each of them must then be said no more than once, however long
// the step's speech lasts: a quiet window shows that.
async function step(name, keys, expected, { once = true } = {}) {
  const from = said().length;
  for (const key of keys) execFileSync('xdotool', ['key', '--clearmodifiers', key], { env });
  const heard = () => said().slice(from).split(SEPARATOR).filter((u) => u.trim() !== '');
  const end = Date.now() + STEP_SECONDS * 1000;
  while (!inOrder(expected, heard()) && Date.now() < end) await sleep(100);
  if (!inOrder(expected, heard())) {
    const missing = expected.filter((e) => times(e, heard()) === 0).map(shown);
    return fail(name, missing.length ? `not said within ${STEP_SECONDS} s: ${JSON.stringify(missing)}`
      : `not said in order: ${JSON.stringify(expected.map(shown))}`, heard());
  }
  if (once) {
    await sleep(QUIET_SECONDS * 1000);
    const all = heard();
    const again = expected.filter((e) => times(e, all) > 1).map((e) => `${shown(e)} (${times(e, all)} times)`);
    if (again.length) return fail(name, `said more than once: ${JSON.stringify(again)}`, all);
  }
  report(name, true);
  return true;
}
function fail(name, why, speech) {
  report(name, false, `${why}\nwhat was said in this step, an utterance a line:\n${speech.map((u) => `  ${JSON.stringify(u)}`).join('\n')}`);
  return false;
}

// Moves the focus by `key` (Tab, Shift+Tab) until Orca says a control whose
// name is `name`, each press once Orca has said where the last one went (a
// control's role is in what it says). As a blind reader does: Orca may have
// read the page through as it opened, and then the focus goes on from the
// page's end.
const ROLE = /\b(button|link|entry|combo box|tab|tool bar)\b/;
// Orca's echo of the key pressed ("tab"), which comes before it says where
// the focus went: no control.
const ECHO = /^(left |shift\+?)?tab$/i;
async function focusOn(name, key) {
  for (let i = 0; i < 30; ++i) {
    const from = said().length;
    execFileSync('xdotool', ['key', '--clearmodifiers', key], { env });
    const end = Date.now() + STEP_SECONDS * 1000;
    const controls = () =>
      said().slice(from).split(SEPARATOR).filter((u) => ROLE.test(u.trim()) && !ECHO.test(u.trim()));
    while (!controls().length && Date.now() < end) await sleep(100);
    if (!controls().length) break;
    if (controls().some((u) => plain(u).startsWith(plain(name)))) return true;
  }
  return fail(`the focus on ${name}`, `not reached by ${key}`, said().split(SEPARATOR).slice(-40));
}

// Until nothing more has been said for the quiet window: Orca may read the
// whole page through as it opens.
async function quiet() {
  let last = said().length;
  let since = Date.now();
  for (const end = Date.now() + STEP_SECONDS * 1000; Date.now() < end && Date.now() - since < QUIET_SECONDS * 1000;) {
    await sleep(100);
    if (said().length !== last) {
      last = said().length;
      since = Date.now();
    }
  }
}

// ---- What the program says, from the native program's model.

const keys = [];  // the keys the program was given, a step each
const texts = (passages) => passages.map(([, text]) => text);
function model() {
  const screens = modelScreens(['', ...keys]);
  return { now: screens.at(-1), before: screens.at(-2) };
}
// A key of the program's: what a reader is to hear of it. A key it refuses
// is said with the prompt of the screen that refused it, then the next
// screen, unless that is the same screen drawn again.
function byKey(key) {
  keys.push(key);
  const { now, before } = model();
  const out = [];
  if (now.refused.length) out.push(...texts(now.refused), ...texts(before.said.filter(([kind]) => kind === 'p')));
  if (texts(now.said).join('\n') !== texts(before.said).join('\n')) out.push(...texts(now.said));
  return out;
}
const XDOTOOL = { '\r': 'Return' };
const program = (name, key, options) => step(name, [XDOTOOL[key] || key], byKey(key), options);

// ---- The walk.

async function walk(whole) {
  const field = { starts: WORDS.field };
  // The page opens with the focus on the screen's field: its name, then
  // how to have the screen read.
  await step('the field\'s name and description at load', [], [field, WORDS.howToListen], { once: false });
  await quiet();
  if (!await focusOn('画面の読み上げ', 'shift+Tab')) return;
  const menu = texts(modelScreens(['']).at(-1).said);
  // The switch: said once it is pressed, then the screen; the focus back
  // on the field.
  await step('the switch turned on, said once, then the menu once', ['space'], [field, WORDS.readerOn, ...menu]);
  await program('the preface once', '1');
  await program('the menu again, once', '\r');
  await program('the quiz menu once', '2');
  await program('question 1 once', 'a');
  await program('a wrong key at question 1: refused, with the prompt', 'x');
  await program('the wait before question 2', '1');
  await program('question 2 once', '\r');
  await program('a wrong key at question 2: refused, with the prompt, then the wait', 'x');
  if (!whole) return;
  // 「音を消す」 on: the bell's tone off, and still each refusal said.
  if (!await focusOn('読みやすくする', 'shift+Tab')) return;
  await step('the panel opened', ['space'], [], { once: false });
  if (!await focusOn('音を消す', 'Tab')) return;
  await step('the bell muted, the focus back on the field', ['space'], [field], { once: false });
  await program('with the bell muted, a wrong key at the wait: refused, with its prompt', 'x');
  await program('question 2 again', '\r');
  await program('with the bell muted, a wrong key at question 2: refused, with the prompt, then the wait', 'x');
  await program('question 2 once more', '\r');
  // The rest of the quiz to the report: the report's columns, the bar as
  // words, the verdict and the advice, then the prompt, once each.
  for (let n = 2; ; ++n) {
    const answer = n <= KNOWN ? '1' : '0';
    keys.push(answer);
    const atReport = model().now.said.some(([kind]) => kind === 'v');
    keys.pop();
    if (atReport) {
      await program('the report and its prompt, once each', answer);
      break;
    }
    await program(`the answer to question ${n}: the wait`, answer, { once: false });
    await program(`question ${n + 1}`, '\r', { once: false });
  }
  await program('a wrong key at the report\'s prompt: refused, with the prompt, not the report again', 'x');
  await program('the essay once', 't');
  await program('the menu from the essay', 'z', { once: false });
  await program('the closing screen once', '4');
}

// ---- The session.

let server;
try {
  const x = start('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'], { fd3: true });
  env.DISPLAY = `:${await firstLine(x, 'Xvfb')}`;
  const bus = start('dbus-daemon', ['--session', '--nofork', '--nosyslog', '--print-address=3', `--address=unix:path=${at('bus', 'socket')}`], { fd3: true });
  env.DBUS_SESSION_BUS_ADDRESS = await firstLine(bus, 'dbus-daemon');
  const socket = at('speech', 'socket');
  start('speech-dispatcher', ['--run-single', '--timeout', '0', '--communication-method', 'unix_socket', '--socket-path', socket,
    '--log-dir', at('speech'), '--config-dir', at('config', 'speech-dispatcher')]);
  env.SPEECHD_ADDRESS = `unix_socket:${socket}`;
  await until('speech-dispatcher\'s socket', () => existsSync(socket));
  server = await serve(process.env.KETTOCHI_ORCA_PAGE || readersDir, 0);
  const url = `http://127.0.0.1:${server.address().port}/`;
  // Orca will not start beside another Orca of the same user (it looks for
  // one by its name): as root, it runs where it sees only its own
  // processes, so that sessions side by side do not stop each other.
  const orca = ['orca', '--debug-file', at('orca.debug'), '--user-prefs', at('orca')];
  if (process.getuid() === 0) start('unshare', ['--pid', '--fork', '--mount-proc', ...orca], { name: 'orca' });
  else start(orca[0], orca.slice(1));
  await until('Orca saying it is on (its own words: orca.log)', () => plain(said()).includes('Screenreaderon'));
  if (browser === 'chromium') {
    start('chromium', ['--force-renderer-accessibility', '--no-sandbox', '--no-first-run', '--no-default-browser-check',
      '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--password-store=basic',
      `--user-data-dir=${at('profile')}`, '--window-size=1280,1000', url]);
  } else {
    start('firefox-esr', ['--no-remote', '--new-instance', '--profile', at('profile'), '--width=1280', '--height=1000', url],
      { extraEnv: { GNOME_ACCESSIBILITY: '1', MOZ_CRASHREPORTER_DISABLE: '1' } });
  }
  await walk(browser !== 'chromium');
} catch (e) {
  report('the session', false, String(e.stack || e));
} finally {
  if (server) server.close();
  report('done', true);
  // What this started, by its id; the test ends the rest of the group.
  for (const child of children.reverse()) child.kill();
  setTimeout(() => process.exit(0), 500);
}

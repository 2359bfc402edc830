// The page's scores in Lighthouse, beside a page of one paragraph served the
// same way: figures, never pass or fail (the scores move with the machine's
// load), for `make web-audit`.
//
//   node web/tools/audit.mjs build/web [RUNS]
//
// Both pages are served by make serve's server (serve.mjs) on ports of their
// own, the plain page with an icon of its own, so that neither asks for
// anything it lacks. Each run starts Debian's Chromium headless with a
// profile of its own, as a first visit, and audits one page in one preset
// (mobile, Lighthouse's default; desktop), the page and the plain one in
// turns, RUNS times each (3 unless told). Prints the medians and what the
// page failed in its last run, and writes every run to build/web-audit.json.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import lighthouse, { desktopConfig } from 'lighthouse';
import { CHROMIUM, findChromium } from '../test/harness.mjs';
import { plainPage } from './plain.mjs';
import { serve } from './serve.mjs';

const dir = resolve(process.argv[2] || 'build/web');
const runs = Number(process.argv[3] || 3);
const CATEGORIES = ['performance', 'accessibility', 'best-practices', 'seo'];
const METRICS = {
  'first-contentful-paint': 'first contentful paint',
  'largest-contentful-paint': 'largest contentful paint',
  'total-blocking-time': 'total blocking time',
  'cumulative-layout-shift': 'layout shift (CLS)',
  'speed-index': 'speed index',
};
const PRESETS = { mobile: undefined, desktop: desktopConfig };

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// A page of one paragraph, with an icon of its own.
const plain = plainPage(dir);
const plainDir = plain.dir;

// A profile's folder removed, though the browser's last helpers may still
// be writing to it as it goes.
const remove = (folder) => {
  try {
    rmSync(folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  } catch (e) {
    console.warn(`kettochi: ${folder} is left: ${e.message}`);
  }
};

// The browsers started and not yet ended: ended with this script, however
// it is stopped.
const running = new Map();  // each child, its profile's folder
process.once('exit', () => {
  for (const [child, profile] of running) {
    child.kill();
    remove(profile);
  }
  plain.remove();
});
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) process.once(signal, () => process.exit(1));

// Chromium headless with a profile of its own, its DevTools on a port it
// chooses; resolves to { port, stop }.
function startChromium() {
  const profile = mkdtempSync(join(tmpdir(), 'kettochi-audit-profile-'));
  const args = ['--headless=new', ...CHROMIUM.args, '--remote-debugging-port=0', `--user-data-dir=${profile}`,
    '--no-default-browser-check', 'about:blank'];
  // Chromium refuses to start as root with its sandbox; nobody else needs it off.
  if (process.getuid?.() === 0) args.unshift('--no-sandbox');
  const child = spawn(findChromium(), args, { stdio: ['ignore', 'ignore', 'pipe'] });
  running.set(child, profile);
  child.once('exit', () => running.delete(child));
  let said = '';
  return new Promise((done, fail) => {
    const timer = setTimeout(() => fail(new Error('Chromium gave no DevTools port within 60 s: ' + said)), 60000);
    child.stderr.on('data', (d) => {
      said += d;
      const m = /DevTools listening on ws:\/\/[^:]+:(\d+)\//.exec(said);
      if (!m) return;
      clearTimeout(timer);
      done({
        port: Number(m[1]),
        stop: () => new Promise((ended) => {
          child.once('exit', () => {
            remove(profile);
            ended();
          });
          child.kill();
        }),
      });
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      fail(new Error(`Chromium ended (${code}) before its DevTools port: ${said}`));
    });
  });
}

async function audit(url, config) {
  const chromium = await startChromium();
  try {
    const result = await lighthouse(url, { port: chromium.port, output: 'json', logLevel: 'error' }, config);
    const lhr = result.lhr;
    if (lhr.runtimeError) throw new Error(`Lighthouse on ${url}: ${lhr.runtimeError.code}: ${lhr.runtimeError.message}`);
    const failed = Object.values(lhr.audits)
      .filter((a) => a.score !== null && a.score < 1 && !['informative', 'manual', 'notApplicable'].includes(a.scoreDisplayMode))
      .map((a) => ({ id: a.id, title: a.title, score: a.score, value: a.displayValue || '' }));
    return {
      scores: Object.fromEntries(CATEGORIES.map((c) => [c, Math.round(lhr.categories[c].score * 100)])),
      metrics: Object.fromEntries(Object.keys(METRICS).map((m) => [m, lhr.audits[m].numericValue])),
      failed,
      version: lhr.lighthouseVersion,
      browser: lhr.environment.hostUserAgent,
    };
  } finally {
    await chromium.stop();
  }
}

const pageServer = await serve(dir, 0);
const plainServer = await serve(plainDir, 0);
const pages = {
  'the page': `http://127.0.0.1:${pageServer.address().port}/`,
  'a page of one paragraph': `http://127.0.0.1:${plainServer.address().port}/`,
};
const figures = { runs, presets: {} };
try {
  for (const [preset, config] of Object.entries(PRESETS)) {
    const seen = Object.fromEntries(Object.keys(pages).map((name) => [name, []]));
    for (let i = 0; i < runs; ++i) {
      for (const [name, url] of Object.entries(pages)) seen[name].push(await audit(url, config));
    }
    figures.presets[preset] = seen;
  }
} finally {
  pageServer.close();
  plainServer.close();
  plain.remove();
}
writeFileSync(join(dirname(dir), 'web-audit.json'), JSON.stringify(figures, null, 2) + '\n');

const any = Object.values(figures.presets)[0]['the page'][0];
console.log(`Lighthouse ${any.version}, ${any.browser}; medians of ${runs} runs each, the pages in turns\n`);
const metric = (id, v) => (id === 'cumulative-layout-shift' ? v.toFixed(3) : `${Math.round(v)} ms`);
for (const [preset, seen] of Object.entries(figures.presets)) {
  const names = Object.keys(seen);
  console.log(`| ${preset} | ${names.join(' | ')} |\n|---|${names.map(() => '---').join('|')}|`);
  for (const c of CATEGORIES) console.log(`| ${c} | ${names.map((n) => median(seen[n].map((r) => r.scores[c]))).join(' | ')} |`);
  for (const [m, words] of Object.entries(METRICS)) {
    console.log(`| ${words} | ${names.map((n) => metric(m, median(seen[n].map((r) => r.metrics[m])))).join(' | ')} |`);
  }
  const last = seen['the page'].at(-1).failed;
  console.log(`\nthe page's audits below full marks (${preset}, its last run): ` +
    (last.length ? last.map((a) => `${a.title} (${a.score}${a.value ? ', ' + a.value : ''})`).join('; ') : 'none') + '\n');
}

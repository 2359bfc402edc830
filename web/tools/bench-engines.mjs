// The menu's first drawn cell in each engine, side by side: from navigation
// start to the moment the terminal has drawn the first cell of the menu
// (its mark kettochi:first-cell, page/marks.js), served and from disk, each
// visit in a page of its own; the engines' visits interleaved, visit by
// visit, so that the machine's load falls on all of them alike. Figures,
// never pass or fail.
//
//   node web/tools/bench-engines.mjs build/web [RUNS]
//
// Prints a Markdown table and writes the figures to build/web-bench-engines.json.
// The page is the readers' build, build/web.
import { writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { MARKS } from '../page/marks.js';
import { serve } from './serve.mjs';
import { ENGINES, startEngine, until } from '../test/engines/engines.mjs';

const dir = resolve(process.argv[2] || 'build/web');
const runs = Number(process.argv[3] || 11);
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const server = await serve(dir, 0);
const editions = {
  served: `http://127.0.0.1:${server.address().port}/`,
  file: pathToFileURL(join(dir, 'kettochi.html')).href,
};
const engines = [];
for (const name of ENGINES) engines.push(await startEngine(name));
const times = {};
try {
  for (let i = 0; i < runs; ++i) {
    for (const engine of engines) {
      for (const [edition, url] of Object.entries(editions)) {
        const page = await engine.newPage({ width: 1280, height: 900 });
        try {
          await page.goto(url);
          const at = await until(page, (n) => performance.getEntriesByName(n).length > 0 && performance.getEntriesByName(n)[0].startTime,
            MARKS.firstCell, { seconds: 60 });
          ((times[engine.name] ||= {})[edition] ||= []).push(at);
        } finally {
          await page.close();
        }
      }
    }
  }
} finally {
  for (const engine of engines) await engine.close();
  server.close();
}

const anchor = median(times.chromium.served);
const lines = ['| engine | served from 127.0.0.1 | to Chromium\'s | the one-file edition from disk | to Chromium\'s served |', '|---|---|---|---|---|'];
for (const engine of engines) {
  const t = times[engine.name];
  const cell = (xs) => `**${Math.round(median(xs))} ms** (${Math.round(Math.min(...xs))}–${Math.round(Math.max(...xs))})`;
  lines.push(`| ${engine.name} ${engine.version} | ${cell(t.served)} | ${(median(t.served) / anchor).toFixed(2)} | ${cell(t.file)} | ${(median(t.file) / anchor).toFixed(2)} |`);
}
console.log(`${runs} visits each, interleaved\n\n${lines.join('\n')}`);
writeFileSync(join(dirname(dir), 'web-bench-engines.json'), JSON.stringify({ runs, times, versions: Object.fromEntries(engines.map((e) => [e.name, e.version])) }, null, 2));

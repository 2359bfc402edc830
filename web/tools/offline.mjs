// The page's service worker as a build writes it: page/sw.js with this
// build's files and the SHA-256 of each, the cache named after them all,
// minified by esbuild as the page's other scripts.
//
//   keptFiles(dir)            the files the worker keeps, of the build in dir
//   writeServiceWorker(dir)   writes dir/sw.js for the files now in dir
//
// Each file's digest is the first 128 bits of its SHA-256 in hex; the worker
// checks what it takes in against them.
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { transformSync } from 'esbuild';
import { digestedFiles } from './names.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const web = dirname(here);

// What the page needs to open with no network in the build in `dir`: its
// page, every file named with a digest (its scripts, styles, module and
// font), its manifest and icons, and the licences its footer links to; not
// the one-file edition, which is opened from disk.
export function keptFiles(dir) {
  return ['index.html', ...digestedFiles(dir), 'manifest.webmanifest',
    'icons/kettochi-180.png', 'icons/kettochi-192.png', 'icons/kettochi-512.png', 'fonts/OFL.txt', 'xterm-LICENSE.txt'];
}

// 128 bits of the SHA-256: plenty to tell one build's file from another's.
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex').slice(0, 32);

export function writeServiceWorker(dir) {
  const files = Object.fromEntries(keptFiles(dir).map((name) => [name, sha256(readFileSync(join(dir, name)))]));
  const build = sha256(JSON.stringify(files)).slice(0, 16);
  const { code } = transformSync(readFileSync(join(web, 'page', 'sw.js'), 'utf8'), {
    define: { KETTOCHI_BUILD: JSON.stringify(build), KETTOCHI_FILES: JSON.stringify(files) },
    minify: true, charset: 'utf8', legalComments: 'none', sourcefile: 'sw.js',
  });
  if (code.includes('KETTOCHI_')) throw new Error('page/sw.js: its two places for the build are not where they were');
  writeFileSync(join(dir, 'sw.js'), code);
  return build;
}

// The page's service worker as a build writes it: page/sw.js with this
// build's files and the SHA-256 of each, the cache named after them all.
//
//   writeServiceWorker(dir)   writes dir/sw.js for the files now in dir
//
// Each file's digest is the first 128 bits of its SHA-256 in hex; the worker
// checks what it takes in against them.
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const web = dirname(here);

// What the page needs to open with no network, its manifest and icons, and
// the licences its footer links to; not the one-file edition, which is
// opened from disk.
export const KEPT = [
  'index.html', 'xterm.css', 'kettochi.css', 'xterm.js', 'kettochi-widths.js', 'kettochi-core.js', 'kettochi-hands.js',
  'kettochi-load.js', 'reading.js', 'blink.js', 'resume.js', 'kettochi.js',
  'kettochi.wasm', 'fonts/kettochi-mono.woff2', 'manifest.webmanifest',
  'icons/kettochi-180.png', 'icons/kettochi-192.png', 'icons/kettochi-512.png', 'fonts/OFL.txt', 'xterm-LICENSE.txt',
];

// 128 bits of the SHA-256: plenty to tell one build's file from another's.
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex').slice(0, 32);

export function writeServiceWorker(dir) {
  const files = Object.fromEntries(KEPT.map((name) => [name, sha256(readFileSync(join(dir, name)))]));
  const build = sha256(JSON.stringify(files)).slice(0, 16);
  // Without its comments, as the page's other scripts.
  const template = readFileSync(join(web, 'page', 'sw.js'), 'utf8').split('\n').filter((line) => !/^\s*\/\//.test(line)).join('\n');
  const text = template.replace("'@BUILD@'", JSON.stringify(build))
    .replace('@FILES@', JSON.stringify(files, null, 2).replace(/\n/g, '\n'));
  if (text === template || text.includes('@')) throw new Error('page/sw.js: its two places for the build are not where they were');
  writeFileSync(join(dir, 'sw.js'), text);
  return build;
}

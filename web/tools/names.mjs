// The built files whose names carry a digest of their bytes: NAME.DIGEST.EXT,
// the digest eight characters of base32 (A to Z, 2 to 7), as esbuild names
// its outputs (the script, the style sheet) and the build names the module
// and the font (from their SHA-256). Such a file never changes under its
// name, so a browser may keep it a year without asking again; the page's
// other files (index.html, sw.js, the manifest, the icons, the licences,
// the one-file edition) keep their names from build to build and are asked
// for again each time.
//
//   DIGESTED                    the rule: a name with its digest
//   digestedName(name, bytes)   'kettochi.wasm' -> 'kettochi.XXXXXXXX.wasm'
//   withoutDigest(name)         'kettochi.XXXXXXXX.js' -> 'kettochi.js'
//   builtName(dir, name)        the file named so, with its digest, in dir
//   digestedFiles(dir)          every such file in dir, its folders' too
import { createHash } from 'node:crypto';
import { readdirSync, statSync } from 'node:fs';
import { join, relative, sep } from 'node:path';

export const DIGESTED = /\.[A-Z2-7]{8}(\.(js|css|wasm|woff2))$/;

const BASE32 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';

// The first 40 bits of the bytes' SHA-256, in base32.
function digest(bytes) {
  const hash = createHash('sha256').update(bytes).digest();
  let bits = 0n;
  for (const byte of hash.subarray(0, 5)) bits = (bits << 8n) | BigInt(byte);
  let out = '';
  for (let i = 7; i >= 0; --i) out += BASE32[Number((bits >> BigInt(5 * i)) & 31n)];
  return out;
}

export function digestedName(name, bytes) {
  const dot = name.lastIndexOf('.');
  return `${name.slice(0, dot)}.${digest(bytes)}${name.slice(dot)}`;
}

// Paths relative to dir, with '/' between folders, as the page asks for them.
function allFiles(dir, top = dir) {
  const out = [];
  for (const entry of readdirSync(dir)) {
    const path = join(dir, entry);
    if (statSync(path).isDirectory()) out.push(...allFiles(path, top));
    else out.push(relative(top, path).split(sep).join('/'));
  }
  return out.sort();
}

export function digestedFiles(dir) {
  return allFiles(dir).filter((name) => DIGESTED.test(name));
}

// 'kettochi.XXXXXXXX.js' -> 'kettochi.js'; a name without a digest as it is.
export const withoutDigest = (name) => name.replace(DIGESTED, '$1');

// 'kettochi.js' -> 'kettochi.XXXXXXXX.js', 'fonts/kettochi-mono.woff2' ->
// 'fonts/kettochi-mono.XXXXXXXX.woff2': the one file of that name in dir.
export function builtName(dir, name) {
  const found = digestedFiles(dir).filter((file) => withoutDigest(file) === name);
  if (found.length !== 1) throw new Error(`${dir}: ${found.length} files for ${name}, not one`);
  return found[0];
}

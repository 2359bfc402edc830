// Puts the page together in one folder, and the one-file edition beside it:
//
//   node web/tools/build.mjs --module KETTOCHI.wasm --facts PAGE_FACTS --out DIR
//                            [--test-out TEST_DIR] [--test-hooks]
//
// DIR/ gets index.html with its script and its styles, the module, the font
// cut to the program's characters (fonts/, with its licence), the manifest
// and icons for a home screen and the service worker that keeps it all for
// visits with no network (sw.js); DIR/kettochi.html is the same page in one
// file, every part inlined, to be opened from disk. PAGE_FACTS is the native
// page_facts tool: the widths and the characters come from the program
// itself, and the project's page for the footer, where there is one.
//
// The page's modules (web/page/kettochi.js and what it imports, xterm.js
// among them) are bundled by esbuild, minified, and its styles with
// xterm.js's into kettochi.DIGEST.css. Served, the script is ES modules:
// kettochi.DIGEST.js, what the page loads apart once the menu is complete
// (the ways of reading, blinking: page/aids.js) in chunks of their own
// (reading.DIGEST.js, blink.DIGEST.js), and what those share with it in
// another (chunk.DIGEST.js, asked for beside the script); the one-file
// edition has one classic script with all of it inside, which needs no
// module loading and so runs from a file opened from disk too. The script,
// its chunks, the styles, the module
// (kettochi.DIGEST.wasm) and the font (fonts/kettochi-mono.DIGEST.woff2) are
// named with a digest of their bytes (names.mjs), so that a browser may keep
// them as long as it likes: a build that changes one gives it a new name,
// which the page (index.html) and the script ask for.
//
// That is the readers' build. The tests' build is the same page with its
// hooks (web/page/test-hooks.js in place of hooks.js: the page's state and
// its terminal as window.kettochiPage and window.kettochiTerminal), in
// TEST_DIR beside it, or in DIR itself with --test-hooks.
import { execFileSync } from 'node:child_process';
import { copyFileSync, cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import * as esbuild from 'esbuild';
import { builtName, digestedName } from './names.mjs';
import { writeServiceWorker } from './offline.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const web = dirname(here);
const page = join(web, 'page');
const args = {};
for (let i = 2; i < process.argv.length; ++i) {
  const name = process.argv[i].replace(/^--/, '');
  if (name === 'test-hooks') args[name] = true;
  else args[name] = process.argv[++i];
}
if (!args.module || !args.facts || !args.out) {
  console.error('usage: node web/tools/build.mjs --module KETTOCHI.wasm --facts PAGE_FACTS --out DIR [--test-out TEST_DIR] [--test-hooks]');
  process.exit(2);
}
const xterm = join(web, 'node_modules', '@xterm', 'xterm');
const python = process.env.KETTOCHI_PYTHON || '/usr/bin/python3';

// The program's facts: which characters are wide, which it shows.
const facts = JSON.parse(execFileSync(args.facts, { encoding: 'utf8' }));

// Wide characters as a bitmap of the Basic Multilingual Plane, base64.
const bitmap = new Uint8Array(0x10000 / 8);
for (const [first, last] of facts.wide) {
  for (let u = first; u <= last && u < 0x10000; ++u) bitmap[u >> 3] |= 1 << (u & 7);
}
const wide = Buffer.from(bitmap).toString('base64');

// The font, cut to the characters the screens show, once for both builds.
const scratch = mkdtempSync(join(tmpdir(), 'kettochi-font-'));
try {
  writeFileSync(join(scratch, 'characters.txt'), facts.shown);
  execFileSync(python, [join(here, 'subset_font.py'), join(scratch, 'characters.txt'),
    join(scratch, 'kettochi-mono.woff2'), join(scratch, 'OFL.txt')], { stdio: 'inherit' });
  await buildPage(args.out, Boolean(args['test-hooks']));
  if (args['test-out']) await buildPage(args['test-out'], true);
} finally {
  rmSync(scratch, { recursive: true, force: true });
}

async function buildPage(out, testHooks) {
  rmSync(out, { recursive: true, force: true });
  mkdirSync(join(out, 'fonts'), { recursive: true });
  const fontBytes = readFileSync(join(scratch, 'kettochi-mono.woff2'));
  const moduleBytes = readFileSync(args.module);
  const names = {
    font: 'fonts/' + digestedName('kettochi-mono.woff2', fontBytes),
    module: digestedName('kettochi.wasm', moduleBytes),
  };
  writeFileSync(join(out, names.font), fontBytes);
  copyFileSync(join(scratch, 'OFL.txt'), join(out, 'fonts', 'OFL.txt'));
  cpSync(join(page, 'icons'), join(out, 'icons'), { recursive: true });
  copyFileSync(join(page, 'manifest.webmanifest'), join(out, 'manifest.webmanifest'));
  // The page's watch over its loading inside the page, ahead of all it loads.
  const watch = esbuild.buildSync({ entryPoints: [join(page, 'boot.js')], bundle: true, format: 'iife', platform: 'browser',
    minify: true, charset: 'utf8', legalComments: 'none', write: false }).outputFiles[0].text;
  copyFileSync(join(xterm, 'LICENSE'), join(out, 'xterm-LICENSE.txt'));
  writeFileSync(join(out, names.module), moduleBytes);

  // The loader knows the font's and the module's names, and how many bytes
  // they are, to show how far it has come; the page, which characters are
  // wide (facts.js).
  const expected = fontBytes.length + moduleBytes.length;
  const thisBuild = {
    name: 'kettochi-build',
    setup(build) {
      build.onLoad({ filter: /[\\/]page[\\/]facts\.js$/ }, () => ({
        contents: `export const wide = ${JSON.stringify(wide)};\nexport const expected = ${expected};\n` +
          `export const files = ${JSON.stringify({ font: names.font, module: names.module })};\n`,
        loader: 'js',
      }));
      if (testHooks) {
        build.onResolve({ filter: /^\.\/hooks\.js$/ }, () => ({ path: join(page, 'test-hooks.js') }));
      }
    },
  };
  const common = {
    absWorkingDir: web,
    bundle: true,
    platform: 'browser',
    minify: true,
    charset: 'utf8',
    // The licences are files of their own beside the page (xterm-LICENSE.txt,
    // fonts/OFL.txt), inside the one-file edition, and linked from its footer.
    legalComments: 'none',
    plugins: [thisBuild],
    logLevel: 'warning',
  };
  // Served: ES modules, what the page loads apart (import()) in chunks of
  // their own, and what they share with the rest in another.
  const served = await esbuild.build({
    ...common,
    entryPoints: [
      { in: join(page, 'kettochi.js'), out: 'kettochi' },
      { in: join(page, 'kettochi.css'), out: 'kettochi' },
    ],
    outdir: resolve(out),
    entryNames: '[name].[hash]',
    chunkNames: '[name].[hash]',
    format: 'esm',
    splitting: true,
    metafile: true,
    write: true,
  });
  // From disk: one classic script, what is loaded apart inside it.
  const whole = await esbuild.build({
    ...common,
    entryPoints: [join(page, 'kettochi.js')],
    format: 'iife',
    write: false,
  });
  for (const result of [served, whole]) {
    if (result.errors.length) throw new Error('esbuild: ' + result.errors.map((e) => e.text).join('; '));
  }
  names.script = builtName(out, 'kettochi.js');
  names.styles = builtName(out, 'kettochi.css');
  // The chunks the script imports as it starts, asked for beside it.
  const entry = served.metafile.outputs[relative(web, join(out, names.script)).split(sep).join('/')];
  if (!entry) throw new Error('esbuild: no ' + names.script + ' among its outputs');
  const preload = entry.imports.filter((i) => i.kind === 'import-statement')
    .map((i) => `<link rel="modulepreload" href="${relative(out, resolve(web, i.path)).split(sep).join('/')}">\n`).join('');
  // The page asks for its parts by their names in this build.
  let html = replaceOnce(readFileSync(join(page, 'index.html'), 'utf8'), '<script src="boot.js"></script>\n', inline('script', watch.trimEnd()) + '\n');
  // The project's page, where the one who published the program named one.
  if (facts.homepage) {
    const address = escapeHtml(facts.homepage).replace(/"/g, '&quot;');
    html = replaceOnce(html, '  </footer>\n', `    <p class="small">プロジェクトのページ: <a href="${address}">${address}</a></p>\n  </footer>\n`);
  }
  for (const [name, built] of [['fonts/kettochi-mono.woff2', names.font], ['kettochi.wasm', names.module],
    ['kettochi.css', names.styles]]) {
    html = replaceOnce(html, `"${name}"`, `"${built}"`);
  }
  html = replaceOnce(html, `<link rel="stylesheet" href="${names.styles}">\n`, `<link rel="stylesheet" href="${names.styles}">\n${preload}`);
  writeFileSync(join(out, 'index.html'), replaceOnce(html, '<script src="kettochi.js"></script>', `<script type="module" src="${names.script}"></script>`));
  writeServiceWorker(out);
  writeFileSync(join(out, 'kettochi.html'), oneFile(out, names, html, whole.outputFiles[0].text));
}

function replaceOnce(text, what, by) {
  const at = text.indexOf(what);
  if (at < 0 || text.indexOf(what, at + 1) >= 0) throw new Error('index.html: expected "' + what + '" once');
  return text.slice(0, at) + by + text.slice(at + what.length);
}

// Inlined text must not close its element early; esbuild writes its output
// so that it does not.
function inline(element, text) {
  if (text.toLowerCase().includes('</' + element)) throw new Error(`a "</${element}" in what is inlined`);
  return `<${element}>\n${text}\n</${element}>`;
}

// The one-file edition of the page in `out`, its parts named `names`: the
// page `html` as served but for its script, and `script`, the whole script.
function oneFile(out, names, html, script) {
  const read = (name) => readFileSync(join(out, name), 'utf8');
  const base64 = (name) => readFileSync(join(out, name)).toString('base64').replace(/.{1,120}/g, '$&\n');
  // From disk there is no home screen to add it to, nor a service worker.
  html = replaceOnce(html, '<link rel="manifest" href="manifest.webmanifest">\n', '');
  html = replaceOnce(html, '<link rel="apple-touch-icon" href="icons/kettochi-180.png">\n', '');
  // The font and the module are inside, not to be fetched.
  html = replaceOnce(html, `<link rel="preload" href="${names.font}" as="fetch" crossorigin>\n`, '');
  html = replaceOnce(html, `<link rel="preload" href="${names.module}" as="fetch" crossorigin>\n`, '');
  html = replaceOnce(html, `<link rel="stylesheet" href="${names.styles}">`, inline('style', read(names.styles)));
  html = html.replace(/<link rel="modulepreload" href="[^"]*">\n/g, '');
  html = replaceOnce(html, '<script src="kettochi.js"></script>',
    '<script type="font/woff2" id="kettochi-font">\n' + base64(names.font) + '</script>\n' +
    '<script type="application/wasm" id="kettochi-module">\n' + base64(names.module) + '</script>\n' +
    inline('script', script.trimEnd()));
  // The licences travel inside the file.
  html = replaceOnce(html, '<a href="fonts/OFL.txt">OFL.txt</a>', '<a href="#licences">下記</a>');
  html = replaceOnce(html, '<a href="xterm-LICENSE.txt">LICENSE</a>', '<a href="#licences">下記</a>');
  html = replaceOnce(html, '</main>', '  <details id="licences"><summary>ライセンス (licences)</summary><pre>' +
    escapeHtml(read('fonts/OFL.txt')) + '\n\n' + escapeHtml(read('xterm-LICENSE.txt')) + '</pre></details>\n</main>');
  return html;
}

function escapeHtml(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

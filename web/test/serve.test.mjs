// `make serve`'s server: bodies compressed as the browser accepts them,
// brotli or gzip, with Vary (and the page in Chromium over it, compressed);
// a file named with its digest kept a year, every other one asked for again;
// never a file outside its folder, by any spelling of the path or a link; a
// port in use said in one line; the address it listens on.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync, cpSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';
import { builtName, digestedFiles } from '../tools/names.mjs';
import { chooseEncoding, serve } from '../tools/serve.mjs';
import { launch, readersDir, root } from './harness.mjs';

function get(port, path, headers = {}) {
  return new Promise((resolve, reject) => {
    // The raw path, as a client may send it: no tidying on the way.
    const r = request({ host: '127.0.0.1', port, path, headers }, (response) => {
      const chunks = [];
      response.on('data', (c) => chunks.push(c));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
    });
    r.on('error', reject);
    r.end();
  });
}

test('Accept-Encoding: brotli before gzip, none refused', () => {
  const cases = [
    ['gzip, deflate, br, zstd', 'br'],
    ['gzip', 'gzip'],
    ['br;q=0, gzip;q=0.5', 'gzip'],
    ['identity', null],
    ['', null],
    [undefined, null],
    ['*', 'br'],
    ['*;q=0, gzip', 'gzip'],
    ['GZIP;Q=1', 'gzip'],
    ['br;q=0,gzip;q=0', null],
  ];
  for (const [header, expected] of cases) assert.equal(chooseEncoding(header), expected, JSON.stringify(header));
});

test('the page\'s files come compressed as asked, with Vary; fonts and pictures as they are', async () => {
  const server = await serve(readersDir, 0);
  const { port } = server.address();
  try {
    const built = ['kettochi.js', 'kettochi.css', 'kettochi.wasm'].map((name) => builtName(readersDir, name));
    for (const name of ['index.html', ...built, 'manifest.webmanifest', 'fonts/OFL.txt']) {
      const file = readFileSync(join(readersDir, name));
      for (const [accept, encoding, unpack] of [['gzip, deflate, br', 'br', brotliDecompressSync], ['gzip', 'gzip', gunzipSync], ['', undefined, (b) => b]]) {
        const r = await get(port, '/' + name, { 'Accept-Encoding': accept });
        assert.equal(r.status, 200);
        assert.equal(r.headers['content-encoding'], encoding, `${name} for "${accept}"`);
        assert.match(r.headers.vary || '', /Accept-Encoding/i, `${name}: Vary`);
        assert.equal(Number(r.headers['content-length']), r.body.length);
        assert.ok(unpack(r.body).equals(file), `${name} as ${encoding}: the file's bytes`);
        if (encoding) assert.ok(r.body.length < file.length * 0.8, `${name}: ${r.body.length} of ${file.length} bytes`);
      }
    }
    for (const name of [builtName(readersDir, 'fonts/kettochi-mono.woff2'), 'icons/kettochi-192.png']) {
      const r = await get(port, '/' + name, { 'Accept-Encoding': 'gzip, br' });
      assert.equal(r.headers['content-encoding'], undefined, name);
      assert.ok(r.body.equals(readFileSync(join(readersDir, name))));
    }
  } finally {
    server.close();
  }
});

test('the page in Chromium comes compressed, and runs', async () => {
  const server = await serve(readersDir, 0);
  const browser = await launch();
  try {
    const page = await browser.newPage();
    const encodings = {};
    page.on('response', async (r) => { encodings[new URL(r.url()).pathname] = (await r.allHeaders())['content-encoding']; });
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    // The program waits for a key: the keys it takes show below the screen.
    await page.waitForFunction(() => document.querySelector('#keys button') !== null, null, { timeout: 30000 });
    assert.equal(encodings['/'], 'br');
    for (const name of ['kettochi.js', 'kettochi.css', 'kettochi.wasm']) assert.equal(encodings['/' + builtName(readersDir, name)], 'br', name);
  } finally {
    await browser.close();
    server.close();
  }
});

// A file named with its digest never changes under its name: a browser keeps
// it a year. Any other (the page itself first of all, which names the rest)
// is asked for again each time, so that a new build is seen at once.
test('the script, styles, module and font kept a year by their digests; the page and the rest asked for again', async () => {
  const server = await serve(readersDir, 0);
  const { port } = server.address();
  const year = 'public, max-age=31536000, immutable';
  try {
    // Each of the four is there under a name with its digest (or builtName
    // throws), and so is anything else the build named so.
    for (const name of ['kettochi.js', 'kettochi.css', 'kettochi.wasm', 'fonts/kettochi-mono.woff2']) builtName(readersDir, name);
    for (const name of digestedFiles(readersDir)) {
      const r = await get(port, '/' + name, { 'Accept-Encoding': 'gzip, br' });
      assert.equal(r.status, 200, name);
      assert.equal(r.headers['cache-control'], year, name);
    }
    for (const name of ['', 'index.html', 'sw.js', 'kettochi.html', 'manifest.webmanifest', 'icons/kettochi-192.png', 'fonts/OFL.txt', 'xterm-LICENSE.txt']) {
      const r = await get(port, '/' + name, { 'Accept-Encoding': 'gzip, br' });
      assert.equal(r.status, 200, name);
      assert.equal(r.headers['cache-control'], 'no-cache', name || '/');
    }
  } finally {
    server.close();
  }
});

test('never a file outside the folder', async () => {
  const scratch = mkdtempSync(join(tmpdir(), 'kettochi-serve-'));
  const dir = join(scratch, 'web');
  cpSync(join(readersDir, 'fonts'), join(dir, 'fonts'), { recursive: true });
  writeFileSync(join(scratch, 'secret.txt'), 'secret\n');
  symlinkSync(join(scratch, 'secret.txt'), join(dir, 'link.txt'));
  symlinkSync(scratch, join(dir, 'up'));
  const server = await serve(dir, 0);
  const { port } = server.address();
  try {
    for (const path of ['/../secret.txt', '/%2e%2e/secret.txt', '/fonts/..%2f..%2fsecret.txt', '/fonts/%2e%2e/%2e%2e/secret.txt',
      '/link.txt', '/up/secret.txt', '/..%5csecret.txt', '/%00', '/fonts']) {
      const r = await get(port, path);
      assert.ok(r.status >= 400, `${path}: ${r.status}`);
      assert.ok(!r.body.toString().includes('secret'), path);
    }
    assert.equal((await get(port, '/fonts/OFL.txt')).status, 200);
  } finally {
    server.close();
    rmSync(scratch, { recursive: true, force: true });
  }
});

function run(args) {
  return spawn(process.execPath, [join(root, 'web', 'tools', 'serve.mjs'), ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
}
const firstLine = (stream) => new Promise((resolve) => {
  let text = '';
  stream.on('data', (d) => {
    text += d;
    if (text.includes('\n')) resolve(text);
  });
  stream.on('end', () => resolve(text));
});

test('make serve: its address, the host asked for, and a port in use said in one line', async () => {
  const taken = await serve(readersDir, 0);
  const { port } = taken.address();
  try {
    const second = run([readersDir, String(port)]);
    const [said, status] = await Promise.all([
      new Promise((resolve) => { let t = ''; second.stderr.on('data', (d) => { t += d; }); second.on('close', () => resolve(t)); }),
      new Promise((resolve) => second.on('exit', resolve)),
    ]);
    assert.equal(status, 1);
    assert.equal(said.trim().split('\n').length, 1, said);
    assert.match(said, new RegExp(`port ${port} .*in use`));
  } finally {
    taken.close();
  }
  const server = run([readersDir, '0', '127.0.0.1']);
  try {
    const line = await firstLine(server.stdout);
    assert.match(line, /^kettochi: http:\/\/127\.0\.0\.1:\d+\/ /);
    const at = Number(/:(\d+)\//.exec(line)[1]);
    assert.equal((await get(at, '/')).status, 200);
  } finally {
    server.kill();
  }
});

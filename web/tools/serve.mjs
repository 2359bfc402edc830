// Serves a folder over HTTP, for `make serve` and the page's tests: plain
// files, compressed (brotli or gzip, as the browser accepts) where that
// makes them smaller, never a file outside the folder. A file whose name
// carries a digest of its bytes (names.mjs) may be kept a year, never asked
// for again; every other file, index.html first, is asked for again each
// time it is used (no-cache).
//
//   node web/tools/serve.mjs DIR [PORT] [HOST]   (PORT 0: any free port; HOST
//                                           127.0.0.1 unless given: 0.0.0.0
//                                           serves a home network)
//
// Prints the page's address when it listens; a port in use is said in one
// line, and the server ends with 1.
import { createServer } from 'node:http';
import { readFile, realpath, stat } from 'node:fs/promises';
import { networkInterfaces } from 'node:os';
import { extname, join, normalize, sep } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { DIGESTED } from './names.mjs';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.woff2': 'font/woff2',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};
// Already compressed: sent as they are.
const STORED = new Set(['.woff2', '.png']);
// How long a browser may keep a file: a year for one named with its digest.
export const KEEP = { digested: 'public, max-age=31536000, immutable', other: 'no-cache' };

// The encoding to send, by the request's Accept-Encoding: brotli before
// gzip, neither where the browser refuses both (q=0) or names none.
export function chooseEncoding(header = '') {
  const accepted = new Map();
  for (const part of header.split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    if (!name) continue;
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    accepted.set(name, q ? Number(q.slice(2)) : 1);
  }
  const allows = (name) => (accepted.has(name) ? accepted.get(name) > 0 : accepted.has('*') && accepted.get('*') > 0);
  if (allows('br')) return 'br';
  if (allows('gzip')) return 'gzip';
  return null;
}

// Each file's compressed bodies, kept while it is unchanged: by encoding and
// path, with the file's time.
const compressed = new Map();

export function serve(root, port = 0, host = '127.0.0.1') {
  let top = null;
  const inside = (file) => file === top || file.startsWith(top + sep);
  const server = createServer(async (request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    top = top || await realpath(root);
    let file = normalize(join(top, path.endsWith('/') ? path + 'index.html' : path));
    if (!inside(file) || path.includes('\0')) {
      response.writeHead(403).end();
      return;
    }
    let body;
    let mtime;
    try {
      // A link inside the folder that leads out of it is not followed.
      file = await realpath(file);
      if (!inside(file)) throw new Error('outside');
      const info = await stat(file);
      if (!info.isFile()) throw new Error('not a file');
      mtime = info.mtimeMs;
      body = await readFile(file);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' }).end('not found\n');
      return;
    }
    const type = TYPES[extname(file)] || 'application/octet-stream';
    const headers = { 'Content-Type': type, 'Cache-Control': DIGESTED.test(file) ? KEEP.digested : KEEP.other };
    if (!STORED.has(extname(file))) {
      headers.Vary = 'Accept-Encoding';
      const encoding = chooseEncoding(request.headers['accept-encoding']);
      if (encoding) {
        const key = encoding + ' ' + file;
        let kept = compressed.get(key);
        if (!kept || kept.mtime !== mtime) {
          const packed = encoding === 'br'
            ? brotliCompressSync(body, { params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: body.length } })
            : gzipSync(body, { level: 9 });
          kept = { mtime, body: packed };
          compressed.set(key, kept);
        }
        if (kept.body.length < body.length) {
          headers['Content-Encoding'] = encoding;
          body = kept.body;
        }
      }
    }
    headers['Content-Length'] = body.length;
    for (const [name, value] of Object.entries(headers)) response.setHeader(name, value);
    response.writeHead(200);
    response.end(request.method === 'HEAD' ? undefined : body);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      server.off('error', reject);
      resolve(server);
    });
  });
}

// The addresses a browser on this machine or the home network opens.
function addresses(host, port) {
  const url = (h) => `http://${h.includes(':') ? `[${h}]` : h}:${port}/`;
  if (host !== '0.0.0.0' && host !== '::') return [url(host)];
  const out = [url('127.0.0.1')];
  for (const list of Object.values(networkInterfaces())) {
    for (const a of list || []) {
      if (!a.internal && (a.family === 'IPv4' || host === '::')) out.push(url(a.address));
    }
  }
  return out;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [root, port = '8080', host = '127.0.0.1'] = process.argv.slice(2);
  if (!root) {
    console.error('usage: node web/tools/serve.mjs DIR [PORT] [HOST]');
    process.exit(2);
  }
  try {
    const server = await serve(root, Number(port), host);
    const where = addresses(host, server.address().port);
    console.log(`kettochi: ${where.join('  ')}  (Ctrl-C stops the server)`);
  } catch (e) {
    if (e.code === 'EADDRINUSE') {
      console.error(`kettochi: port ${port} on ${host} is in use already; choose another, e.g. make serve SERVE_PORT=${Number(port) + 1}`);
    } else if (e.code === 'EADDRNOTAVAIL' || e.code === 'ENOTFOUND') {
      console.error(`kettochi: this machine has no address ${host}; SERVE_HOST=0.0.0.0 serves on all of them`);
    } else {
      console.error(`kettochi: cannot serve on ${host}:${port}: ${e.message}`);
    }
    process.exit(1);
  }
}

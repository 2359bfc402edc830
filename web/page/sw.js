// The page's service worker: after a first visit the page opens with no
// network. It keeps this build's files in a cache named after the page's
// path and the build, each file taken in only when it is this build's (its
// SHA-256, as the build wrote it below), so that a newer build served
// replaces the kept one whole or not at all; a kept file is checked again
// against its SHA-256 whenever it is given to the page. A newer build takes over once it is kept, the older copy
// going: the page open meanwhile has all its files already (it asks for
// every one as it opens) and runs on; the next visit opens the newer build.
'use strict';

// This build's ID and its files' digests, put in by the build (offline.mjs).
const BUILD = KETTOCHI_BUILD;
/** @type {Record<string, string>} */
const FILES = KETTOCHI_FILES;
const scope = () => new URL(self.registration.scope);
// The copy belongs to the page's own path: builds at other paths of the same
// site keep theirs.
const OURS = 'kettochi ' + scope().pathname + ' ';
const CACHE = OURS + BUILD;

// The first 128 bits of a file's SHA-256, in hex, as the build wrote them.
async function sha256(buffer) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', buffer)).subarray(0, 16);
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

// A file as this build has it: the copy the browser holds when it is this
// build's (the page has just loaded it), otherwise from the server. The
// page's index.html by the address the page was opened at.
async function thisBuilds(name) {
  const url = new URL(name === 'index.html' ? './' : name, scope());
  for (const cache of ['force-cache', 'reload']) {
    const response = await fetch(url, { cache });
    if (response.ok && (await sha256(await response.clone().arrayBuffer())) === FILES[name]) return response;
  }
  throw new Error(name + ' is not the file of build ' + BUILD);
}

// The icons are taken in when first asked for through the worker (by a
// visit after the first, or a home screen): on the first visit the browser
// fetches them itself, outside the page's reach, and they would come twice.
const LATER = (name) => name.startsWith('icons/');

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const names = Object.keys(FILES).filter((name) => !LATER(name));
    const responses = await Promise.all(names.map(thisBuilds));
    const cache = await caches.open(CACHE);
    await Promise.all(names.map((name, i) => cache.put(new URL(name, scope()), responses[i])));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if ((name.startsWith(OURS) || name.startsWith('kettochi-')) && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// A kept file that is no longer this build's (a copy cut short, or spoilt
// on the disk) is fetched again, and kept again once it is.
async function kept(name, request) {
  const base = scope();
  const cache = await caches.open(CACHE);
  const copy = await cache.match(new URL(name, base));
  if (copy && (await sha256(await copy.clone().arrayBuffer())) === FILES[name]) return copy;
  try {
    const response = await thisBuilds(name);
    await cache.put(new URL(name, base), response.clone());
    return response;
  } catch (e) {
    return fetch(request);
  }
}

// The kept files from the cache, the page's address as its index.html;
// anything else (the one-file edition among it) from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const base = scope();
  if (url.origin !== base.origin || !url.pathname.startsWith(base.pathname)) return;
  const name = url.pathname.slice(base.pathname.length) || 'index.html';
  if (!Object.prototype.hasOwnProperty.call(FILES, name)) return;
  event.respondWith(kept(name, request));
});

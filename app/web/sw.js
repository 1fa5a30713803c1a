// The game's service worker: one build's files in one cache, named after the build, so that the game
// starts with no network after a first visit and never runs one build's page against another's data.
// app/web/pack.mjs writes the build below (its name and every file's content hash).
'use strict';

const BUILD = /*GW_BUILD*/ { id: 'unpacked', page: 'gatewalker.html', files: {} } /*GW_BUILD_END*/;
const PREFIX = 'gatewalker-';
const CACHE = PREFIX + BUILD.id;
// Online, the page comes from the network (a new build shows on the next visit); a network that does
// not answer by then gives the cached page.
const PAGE_TIMEOUT_MS = 4000;

const versioned = (name) => `${name}?v=${BUILD.files[name]}`;

// The build's names are the first 16 hex digits of each file's SHA-256 (app/web/pack.mjs).
async function hashOf(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest.subarray(0, 8), (b) => b.toString(16).padStart(2, '0')).join('');
}

// The page puts what it downloaded into this build's cache itself, so installing fetches only what is
// not there yet (on a first visit: the page and little else).
self.addEventListener('install', (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(CACHE);
      for (const name of Object.keys(BUILD.files)) {
        const url = versioned(name);
        if (await cache.match(url)) continue;
        const response = await fetch(url, { cache: 'no-store' });
        if (!response.ok) throw new Error(`${url}: HTTP ${response.status}`);
        // A server that already holds another build must not slip its file in under this build's name:
        // the install fails and the build before stays.
        const bytes = await response.arrayBuffer();
        if ((await hashOf(bytes)) !== BUILD.files[name]) throw new Error(`${url}: the server holds another build`);
        const type = response.headers.get('Content-Type') ?? 'application/octet-stream';
        await cache.put(url, new Response(bytes, { headers: { 'Content-Type': type } }));
      }
      await self.skipWaiting();
    })(),
  );
});

// A build replaces the one before as a whole: every other build's cache goes.
self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      for (const key of await caches.keys()) if (key.startsWith(PREFIX) && key !== CACHE) await caches.delete(key);
      await self.clients.claim();
    })(),
  );
});

async function page(request) {
  // Looked up, never opened: opening a cache by name makes it, and a newer build may have removed this
  // one while the network kept this worker waiting; made again it would stay, empty, beside the new one.
  const cached = () => caches.match(versioned(BUILD.page), { cacheName: CACHE });
  const network = fetch(request, { cache: 'no-store' });
  let timer;
  const timeout = new Promise((resolve) => (timer = setTimeout(resolve, PAGE_TIMEOUT_MS)));
  let response;
  try {
    response = await Promise.race([network, timeout]);
  } catch (error) {
    return (await cached()) ?? Promise.reject(error);
  } finally {
    clearTimeout(timer);
  }
  if (response?.ok) return response;
  // A slow network with no page kept (this build's cache gone) is still the page's only way in: wait on.
  return (await cached()) ?? response ?? network;
}

// A named version is the same bytes wherever it is kept: whichever build's cache holds it answers.
async function file(request, url) {
  const name = url.pathname.slice(url.pathname.lastIndexOf('/') + 1);
  const key = url.search ? request : BUILD.files[name] ? versioned(name) : null;
  if (key) {
    const hit = await caches.match(key, { ignoreVary: true });
    if (hit) return hit;
  }
  return fetch(request);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  if (!url.pathname.startsWith(scope.pathname)) return;
  const name = url.pathname.slice(scope.pathname.length);
  if (request.mode === 'navigate' || name === BUILD.page || name === '') event.respondWith(page(request));
  else if (name !== 'sw.js') event.respondWith(file(request, url));
});

// The page's service worker. It keeps one build of the page in the browser's
// cache and serves it from there, so the game plays without a network after
// one visit, and it sends every file with the two headers that make the page
// cross-origin isolated, so any static host that can serve files (over HTTPS)
// can host the game, even one that sends no headers of its own.
//
// scripts/web.sh writes BUILD below (web/stamp-sw.mjs): each file of the page
// with its SHA-256. A new build therefore changes this script, which is how
// the browser learns of it. The new worker caches the new build whole, checks
// every file against its checksum, and then waits: page.js lets it take over
// before the game starts, and reloads, so a page runs one build's files only.
//
// The program comes in two forms, with threads and without (page.js chooses),
// and a visitor's browser plays one of them only: the worker keeps the page's
// other files from the start, and the program of the form that the page plays
// once the page asks for it. A new build brings the form that the old one kept.
'use strict';

const BUILD = {};
const CACHE = 'kandrel-' + BUILD.version;
const TYPES = {
  html: 'text/html; charset=utf-8',
  js: 'text/javascript; charset=utf-8',
  wasm: 'application/wasm',
  svg: 'image/svg+xml',
  png: 'image/png',
  webmanifest: 'application/manifest+json',
};

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), b => b.toString(16).padStart(2, '0')).join('');
}

// One file as this build has it. The browser's HTTP cache may hold an older
// copy that the host still calls current; a mismatch fetches it afresh once.
async function fetchChecked(name) {
  for (const mode of ['no-cache', 'reload']) {
    const response = await fetch(new Request(name, { cache: mode }));
    if (!response.ok)
      throw new Error(`${name}: ${response.status}`);
    const body = await response.arrayBuffer();
    if (hex(await crypto.subtle.digest('SHA-256', body)) === BUILD.files[name])
      return body;
  }
  throw new Error(`${name} is not the file of build ${BUILD.version}`);
}

// The program's files in each of its forms (page.js's BUILDS).
const PROGRAMS = {
  threads: ['kandrel.js', 'kandrel.worker.js', 'kandrel.wasm'],
  nothreads: ['kandrel-nothreads.js', 'kandrel-nothreads.wasm'],
};
const programFiles = new Set(Object.values(PROGRAMS).flat());

const address = name => new URL(name, registration.scope);

// Fetches those of `names` that the cache lacks and puts them in, all or none.
async function cacheFiles(cache, names) {
  const missing = [];
  for (const name of names)
    if (!await cache.match(address(name)))
      missing.push(name);
  const bodies = await Promise.all(missing.map(fetchChecked));
  await Promise.all(missing.map((name, i) => cache.put(address(name), new Response(bodies[i]))));
}

// The forms of the program that the caches of earlier builds hold: the one
// this visitor plays.
async function formsPlayed() {
  const played = new Set();
  for (const key of await caches.keys()) {
    if (!key.startsWith('kandrel-') || key === CACHE)
      continue;
    const cache = await caches.open(key);
    for (const [form, names] of Object.entries(PROGRAMS))
      if (await cache.match(address(names[names.length - 1])))
        played.add(form);
  }
  return [...played];
}

// A half-fetched build never goes into the cache: the install fails, the old
// worker stays, and the browser tries again on a later visit.
self.addEventListener('install', event => {
  event.waitUntil((async () => {
    const names = Object.keys(BUILD.files).filter(name => !programFiles.has(name));
    for (const form of await formsPlayed())
      names.push(...PROGRAMS[form]);
    const bodies = await Promise.all(names.map(fetchChecked));
    const cache = await caches.open(CACHE);
    await Promise.all(names.map((name, i) => cache.put(address(name), new Response(bodies[i]))));
  })());
});

// page.js says which form of the program it plays, once it plays.
self.addEventListener('message', event => {
  if (event.data === 'take over')
    event.waitUntil(self.skipWaiting());
  else if (Object.hasOwn(PROGRAMS, event.data?.keep))
    event.waitUntil(caches.open(CACHE).then(cache => cacheFiles(cache, PROGRAMS[event.data.keep])));
});

// Older builds go once this one serves. A page that is open already stays
// with the files it came with: no claim on it.
self.addEventListener('activate', event => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('kandrel-') && name !== CACHE)
        await caches.delete(name);
  })());
});

// The name of the page's file that `url` asks for, or null for anything else.
function fileOf(url) {
  if (!url.startsWith(registration.scope))
    return null;
  const name = new URL(url).pathname.slice(new URL(registration.scope).pathname.length);
  const file = name === '' ? 'index.html' : name;
  return Object.hasOwn(BUILD.files, file) ? file : null;
}

// A file the cache lacks (the program, the first time) is fetched, checked and kept.
async function respond(request, name) {
  const cache = await caches.open(CACHE);
  const cached = await cache.match(address(name));
  const body = cached ? await cached.arrayBuffer() : await fetchChecked(name);
  if (!cached)
    await cache.put(address(name), new Response(body.slice(0)));
  return new Response(body, {
    headers: {
      'Content-Type': TYPES[name.split('.').pop()] || 'application/octet-stream',
      'Cross-Origin-Opener-Policy': 'same-origin',
      'Cross-Origin-Embedder-Policy': 'require-corp',
      'Cross-Origin-Resource-Policy': 'same-origin',
    },
  });
}

self.addEventListener('fetch', event => {
  const name = event.request.method === 'GET' && fileOf(event.request.url);
  if (name)
    event.respondWith(respond(event.request, name));
});

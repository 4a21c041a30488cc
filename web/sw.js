// The page's service worker. It keeps one build of the page in the browser's
// cache and serves it from there, so the game plays without a network after
// one visit, from any static host that can serve files (over HTTPS), and
// the page can be installed as an app.
//
// scripts/web.sh writes BUILD below (web/stamp-sw.mjs): each file of the page
// with its SHA-256. A new build therefore changes this script, which is how
// the browser learns of it. The new worker caches the new build whole, checks
// every file against its checksum, and then waits: page.js lets it take over
// before the game starts, and reloads, so a page runs one build's files only.
//
// A first visit fetches the program itself while the worker installs: the
// worker keeps the page's other files from the start (the icons and the
// licences once they are asked for), and the program once
// the page plays and asks for it (from the browser's cache by then, so that
// nobody downloads it twice). A new build's worker, which comes after one
// that has served already, caches the program along with the rest.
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

// What the host said of the body as it sent it, which no longer holds for the
// decoded bytes that the worker keeps.
const OF_THE_WIRE = ['content-encoding', 'content-length', 'transfer-encoding', 'connection',
                     'keep-alive'];

// The host's headers for a file, as its answers from the cache carry them: a
// host's Content-Security-Policy, its frame-ancestors, its isolation headers
// hold for the page whether the host or the worker answers. The type is the
// build's own, whatever a host calls its wasm.
function headersOf(response, name) {
  const headers = new Headers(response.headers);
  for (const header of OF_THE_WIRE)
    headers.delete(header);
  headers.set('Content-Type', TYPES[name.split('.').pop()] || 'application/octet-stream');
  return headers;
}

// One file as this build has it, as an answer to keep. A copy in the
// browser's HTTP cache serves when its checksum is this build's, without
// asking the host (the page has just fetched most of them); else the file is
// fetched afresh from the host, once. index.html is asked for by the folder's
// address first, as the visitor's browser asked for the page, so that its
// copy serves too.
async function fetchChecked(name) {
  const addresses = name === 'index.html' ? [registration.scope, name] : [name];
  for (const mode of ['force-cache', 'reload']) {
    for (const url of addresses) {
      const response = await fetch(new Request(url, { cache: mode }));
      if (!response.ok)
        continue;
      const body = await response.arrayBuffer();
      if (hex(await crypto.subtle.digest('SHA-256', body)) === BUILD.files[name])
        return new Response(body, { headers: headersOf(response, name) });
    }
  }
  throw new Error(`${name} is not the file of build ${BUILD.version} on the host`);
}

// The program's files (page.js's PROGRAM).
const PROGRAM = ['kandrel.js', 'kandrel.wasm'];
// What the game never needs to play: kept once something asks for it (the
// browser, to install the page as an app; a reader of the licences).
const ON_DEMAND = ['kandrel-192.png', 'kandrel-512.png', 'LICENSE.txt', 'THIRD-PARTY.txt'];
// The page's catalogues, one per language (page.js's catalogueOf): a visitor
// needs at most the one of their language, and an English one none.
const isCatalogue = name => name.startsWith('catalogue-');

const address = name => new URL(name, registration.scope);

// Fetches those of `names` that the cache lacks and puts them in, all or none.
async function cacheFiles(cache, names) {
  const missing = [];
  for (const name of names)
    if (!await cache.match(address(name)))
      missing.push(name);
  const answers = await Promise.all(missing.map(fetchChecked));
  await Promise.all(missing.map((name, i) => cache.put(address(name), answers[i])));
}

// The files that a worker keeps as it installs: all but those kept on demand,
// and, on a first visit, the program. A worker that comes after another (a
// new build) fetches the program too, and the catalogues that the build
// before it kept: a page in German plays on offline after an update.
async function keptAtInstall() {
  const update = registration.active !== null;
  const names = [];
  for (const name of Object.keys(BUILD.files)) {
    if (ON_DEMAND.includes(name) || (!update && PROGRAM.includes(name)))
      continue;
    if (isCatalogue(name) && !await caches.match(address(name)))
      continue;
    names.push(name);
  }
  return names;
}

// A half-fetched build never goes into the cache: the install fails, the old
// worker stays, and the browser tries again on a later visit.
self.addEventListener('install', event => {
  event.waitUntil((async () => cacheFiles(await caches.open(CACHE), await keptAtInstall()))());
});

// page.js asks for the program to be kept once it plays, with the catalogue
// of its language.
self.addEventListener('message', event => {
  if (event.data === 'take over') {
    event.waitUntil(self.skipWaiting());
  } else if (Array.isArray(event.data?.keep)) {
    const catalogues = event.data.keep.filter(name => isCatalogue(name) &&
                                                      Object.hasOwn(BUILD.files, name));
    event.waitUntil(caches.open(CACHE).then(cache =>
      cacheFiles(cache, [...PROGRAM, ...catalogues])));
  }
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

// A file the cache lacks (the program, the first time; an icon or a licence)
// is fetched, checked and kept.
async function respond(request, name) {
  const cache = await caches.open(CACHE);
  const cached = await cache.match(address(name));
  if (cached)
    return cached;
  const answer = await fetchChecked(name);
  await cache.put(address(name), answer.clone());
  return answer;
}

self.addEventListener('fetch', event => {
  const name = event.request.method === 'GET' && fileOf(event.request.url);
  if (name)
    event.respondWith(respond(event.request, name));
});

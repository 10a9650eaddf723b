// The offline worker. It keeps each build's files in a cache named for that build and serves
// them cache-first. scripts/lib/web-app writes the build id and the file list below; a new
// build changes this file, which is what makes the browser install the new worker.
//
// A page asks for its files with its own build in the query (index.html does that), so a
// page that started on one build gets the rest of that build even after a new worker has
// taken over half-way through its load.
const Build = '@BUILD@';
const Files = @FILES@; // [name, sha-256 in hex]
const Prefix = 'orvex-';
const CacheName = Prefix + Build;

const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');

// One file of this build: from the HTTP cache when it still holds this build's copy (the page
// has just loaded it), else from the server. Anything that is not this build's is refused.
async function fetchChecked([name, hash]) {
  for (const cache of ['default', 'reload']) {
    const response = await fetch(new Request(name, { cache }));
    if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
    if (hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer())) === hash) {
      return [name, response];
    }
  }
  throw new Error(`${name} on the server is not build ${Build}`);
}

// Drops the caches of builds other than this one and `keep`.
async function dropOthers(keep) {
  for (const key of await caches.keys()) {
    if (key.startsWith(Prefix) && key !== CacheName && key !== Prefix + keep) await caches.delete(key);
  }
}

self.addEventListener('install', (event) => {
  // All or nothing: a host half-way through an upload fails the install and the worker
  // already in charge keeps serving its own complete build.
  event.waitUntil((async () => {
    const responses = await Promise.all(Files.map(fetchChecked));
    const cache = await caches.open(CacheName);
    await Promise.all(responses.map(([name, response]) => cache.put(name, response)));
    await self.skipWaiting();
  })());
});

// With no page open nothing needs an older build. Otherwise each page says, once its script
// and wasm are in, which build it runs; older caches go once no page is still loading them.
self.addEventListener('activate', (event) => event.waitUntil((async () => {
  if ((await self.clients.matchAll({ type: 'window', includeUncontrolled: true })).length === 0) await dropOthers(Build);
})()));

self.addEventListener('message', (event) => {
  if (event.data && typeof event.data.loaded === 'string') event.waitUntil(dropOthers(event.data.loaded));
});

// The cache a request is served from: its page's build if that is still kept, else this one.
async function cacheFor(url) {
  const build = url.searchParams.get('build');
  if (build && build !== Build && await caches.has(Prefix + build)) return caches.open(Prefix + build);
  return (await caches.has(CacheName)) ? caches.open(CacheName) : null;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  // The page is asked for as the folder or as index.html, with or without a query.
  let name = url.pathname.slice(scope.pathname.length);
  const navigation = request.mode === 'navigate';
  if (name === '' && navigation) name = 'index.html';
  if (!Files.some(([file]) => file === name)) return;
  event.respondWith((async () => {
    const cache = await cacheFor(url);
    return (cache && await cache.match(name)) || fetch(request);
  })());
});

// The page's service worker: keeps the whole site in the browser's cache so the game plays
// offline and installs on the home screen. Network first: online, every file comes fresh from
// the server (a new build is played at once) and the copy in the cache is refreshed; offline,
// the cached copy is served. The files are cached at install, and any other file the page
// fetches from the site is kept the first time it is fetched.
const CACHE = 'cellblock-v1';
const SITE = [
  './', 'index.html', 'manifest.webmanifest', 'cellblock_web.js', 'cellblock_web.wasm',
  'nav/recast-navigation.wasm.js', 'nav/recast-navigation.wasm.wasm',
  'icons/icon-180.png', 'icons/icon-192.png', 'icons/icon-512.png', 'icons/maskable-512.png',
];

self.addEventListener('install', (event) => {
  // One missing file must not keep the rest out of the cache.
  event.waitUntil(caches.open(CACHE)
      .then((cache) => Promise.all(SITE.map((url) => cache.add(url).catch(() => undefined))))
      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(CACHE).then((cache) => cache.put(request, copy));
    }
    return response;
  }).catch(() => caches.match(request, {ignoreSearch: true})
      .then((cached) => cached ||
          (request.mode === 'navigate' ? caches.match('./') : Response.error()))));
});

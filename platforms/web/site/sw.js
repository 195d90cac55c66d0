// Keeps the site for offline play. Each build has its own cache: this worker fills it on
// install (the page has already put the program and the tracks there, and the rest is
// revalidated, so a first visit downloads nothing twice), serves from it first, and drops older
// builds' caches once it has taken over.
const cacheName = 'norbatika-@NORBATIKA_BUILD@';
// The page is kept as the site's start address, the one a visitor comes by, so that keeping it
// is a revalidation of what the browser already has, not a second download.
const files = ['./', 'page.js', 'page.css', 'manifest.webmanifest',
               'manifest.ja.webmanifest', 'norbatika.js', 'norbatika.wasm', 'norbatika.ttf',
               'norbatika-192.png', 'norbatika-512.png', 'track-2.ogg', 'track-3.ogg',
               'track-4.ogg', 'track-5.ogg', 'track-6.ogg', 'track-7.ogg'];

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    for (const file of files) {
      // Revalidated, so a stale HTTP cache cannot put an older build's file under this name.
      if (!(await cache.match(file))) await cache.add(new Request(file, { cache: 'no-cache' }));
    }
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('norbatika-') && name !== cacheName) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    const kept = (await cache.match(request, { ignoreSearch: true })) ||
                 (request.mode === 'navigate' ? await cache.match('./') : undefined);
    return kept || fetch(request);
  })());
});

// The page's offline worker, a service worker that keeps the site's files so that the page
// also loads without a network: the network first, so that a rebuilt site is seen at once, and
// the copy kept at installation when the network fails.
'use strict';

const CACHE = 'tovarin-site';
// Every file the page loads (web/CMakeLists.txt lists them).
const FILES = [@TOVARIN_WEB_CACHED@
];
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    fetch(request)
      .then((response) => {
        if (response.ok) {
          const key = new URL(request.url);
          key.search = '';
          const copy = response.clone();
          caches.open(CACHE).then((cache) => cache.put(key, copy)).catch(() => {});
        }
        return response;
      })
      .catch(() =>
        caches.match(request, { ignoreSearch: true }).then((kept) => kept || Response.error())
      )
  );
});

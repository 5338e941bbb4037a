// The page's offline copy: every file of the site, kept under the name of this build, served
// from there first. A new build has a new name (the site's files' digest, written in by the
// build), installs its own copy whole and removes the old one.
'use strict';

const kCache = 'talvexor-@SITE_VERSION@';
const kFiles = [@SITE_FILES@];

self.addEventListener('install', (event) => {
  // From the server itself, not from the browser's cache of an older build.
  const requests = kFiles.map((file) => new Request(file, { cache: 'reload' }));
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(requests))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('talvexor-') &&
                                                        name !== kCache)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  // (caches.match does not make the cache again when a newer build has removed it.)
  event.respondWith(caches.match(event.request, { cacheName: kCache, ignoreSearch: true })
    .then((hit) => hit || fetch(event.request)));
});

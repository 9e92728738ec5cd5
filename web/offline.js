// The offline worker (offline-worker.js), registered where the browser offers service workers
// to this page: on a secure origin, which 127.0.0.1 counts as.
export function registerOfflineWorker() {
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('offline-worker.js').catch(() => {});
  }
}

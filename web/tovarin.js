// Tovarin's web page: the shell around the saver in tovarin.wasm. The module holds the
// animation, its schedule and the picture; the page's scripts own the clock, the canvas
// (player.js), the settings panel (panel.js), the controls, full screen and input
// (controls.js), the stores (storage.js) and the offline worker (offline.js), and speak the
// browser's language (language.js, a classic script that runs first). This one starts them.
import { startControls } from './controls.js';
import { loadModule } from './module.js';
import { registerOfflineWorker } from './offline.js';
import { makePanel } from './panel.js';
import { startSaver } from './player.js';
import { query } from './storage.js';

const hook = { frozen: query().has('frozen'), preview: query().has('preview') };
// With the test hook the controls never show, not even under the pointer or with the focus.
if (hook.frozen) document.documentElement.classList.add('frozen');
const message = document.getElementById('message');

// What tests and a curious person can read: window.tovarinPage.
const status = {
  // loading, ticking (the ticks at once of ?ticks=N), playing, paused (hidden), frozen (the
  // test hook), failed
  state: 'loading',
  ticks: 0,          // since the page loaded
  width: 0,          // the picture, in picture pixels
  height: 0,
  scale: 1,          // device pixels along a side of a picture pixel
  settings: {},      // the ten values as the saver read them
  catchUpMs: 0,      // how long the ticks at once of ?ticks=N took, drawing included, not
                     // counting the page's work between their slices
  deadline: 0,       // of the next tick, performance.now() milliseconds
  wakes: 0,          // the timers and animation frames that woke the page to draw
};
window.tovarinPage = status;

function fail(text) {
  status.state = 'failed';
  message.textContent = text;
  message.hidden = false;
}

// What the browser says when a policy refuses WebAssembly: the page's own allows it, so the
// host's does not.
const refusedByPolicy = (error) => /Content.Security.Policy|\bCSP\b/i.test(error.message);

async function start(language) {
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail(language.text('start.noWebAssembly'));
    return;
  }
  let showControls = () => {};
  const panel = makePanel({ status, hook, language, onOpen: () => showControls() });
  showControls = startControls({ hook, panel });
  const module = await loadModule();
  let saver = null;
  panel.build(module, () => saver.layOut(true), () => saver.rescale());
  saver = startSaver({
    module, status, hook, canvas: document.getElementById('saver'), onSettingsRead: panel.show,
  });
  registerOfflineWorker();
}

// Opened from a file, language.js says how to serve the folder (where a browser runs this
// module at all).
if (location.protocol !== 'file:') {
  window.tovarinLanguage.then(
    (language) =>
      start(language).catch((error) =>
        fail(refusedByPolicy(error) ? language.text('start.policy') : language.text('start.failed', { error: error.message }))
      ),
    (error) => fail(`Tovarin could not start: ${error.message}`)
  );
}

// Tovarin's web page: the shell around the saver in tovarin.wasm. The module holds the
// animation and the picture; this script owns the clock, the canvas, the settings panel, full
// screen, the wake lock and the stores (the address and localStorage).
//
// The same file is the page's offline worker: registered as a service worker, it keeps the
// site's files so that the page also loads without a network.
'use strict';

if (typeof window === 'undefined') {
  // The service worker: the network first, so that a rebuilt site is seen at once, and the
  // copy kept at installation when the network fails.
  const CACHE = 'tovarin-site';
  const FILES = ['./', 'index.html', 'style.css', 'tovarin.js', 'tovarin.wasm', 'favicon.ico'];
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
} else {
  startPage();
}

function startPage() {
  // How far the pointer may drift in full screen, in CSS pixels along either axis, before the
  // saver takes it for a person: the Windows saver's slack, so that a nudged table or a
  // jittery mouse does not end it.
  const POINTER_SLACK = 4;
  const CONTROLS_SHOWN_MS = 3000;  // the controls fade this long after the pointer stops
  const CURSOR_HIDDEN_AFTER_MS = 1000;  // in full screen

  const query = () => new URLSearchParams(location.search);
  const hook = { frozen: query().has('frozen'), preview: query().has('preview') };
  const canvas = document.getElementById('saver');
  const context = canvas.getContext('2d', { alpha: false });
  const controls = document.getElementById('controls');
  const settingsButton = document.getElementById('settings-button');
  const fullScreenButton = document.getElementById('full-screen-button');
  const panel = document.getElementById('panel');
  const message = document.getElementById('message');

  // What tests and a curious person can read: window.tovarinPage.
  const status = {
    state: 'loading',  // loading, playing, paused (hidden), frozen (the test hook), failed
    ticks: 0,          // since the page loaded
    width: 0,          // the picture, device pixels
    height: 0,
    settings: {},      // the ten values as the saver read them
    catchUpMs: 0,      // how long the ticks at once of ?ticks=N took, drawing included
    deadline: 0,       // of the next tick, performance.now() milliseconds
    wakes: 0,          // the timers and animation frames that woke the page to draw
  };
  window.tovarinPage = status;

  function fail(text) {
    status.state = 'failed';
    message.textContent = text;
    message.hidden = false;
  }

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('Tovarin needs WebAssembly, which this browser does not offer or has turned off.');
    return;
  }

  let module = null;  // the instance's exports
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  const bytes = () => new Uint8Array(module.memory.buffer);
  const readText = (pointer, length) => decoder.decode(bytes().subarray(pointer, pointer + length));

  // The first value under `name` in the address, its name matched without regard to case as
  // the native stores match names; null when there is none.
  function addressValue(name) {
    const wanted = name.toLowerCase();
    for (const [key, value] of query()) {
      if (key.toLowerCase() === wanted) return value;
    }
    return null;
  }

  function storedValue(name) {
    try {
      return window.localStorage.getItem(name);
    } catch {
      return null;  // storage turned off: every value reads as missing
    }
  }

  function store(name, value) {
    try {
      window.localStorage.setItem(name, String(value));
    } catch {
      // Storage turned off or full: the values live as long as the page.
    }
  }

  const imports = {
    env: {
      tovarin_page_read(source, name, nameLength, buffer, capacity) {
        const key = readText(name, nameLength);
        const text = source === 0 ? addressValue(key) : storedValue(key);
        if (text === null) return -1;
        const encoded = encoder.encode(text);
        bytes().set(encoded.subarray(0, capacity), buffer);
        return encoded.length;
      },
      tovarin_page_write(name, nameLength, value) {
        store(readText(name, nameLength), value >>> 0);
      },
      // Views of the memory are taken afresh wherever they are used.
      emscripten_notify_memory_growth() {},
    },
    wasi_snapshot_preview1: {
      proc_exit(code) {
        throw new Error(`tovarin.wasm ended with status ${code}`);
      },
    },
  };

  // Text as a plain decimal number of 32 bits, read by the module as the native programs read
  // numbers; -1 for anything else.
  function parseNumber(text) {
    const encoded = encoder.encode(text);
    const buffer = module.tovarin_text(encoded.length);
    bytes().set(encoded, buffer);
    return module.tovarin_parse_number();
  }

  let schema = null;
  let saver = 0;         // the module's saver, 0 before the first layout
  let imageData = null;  // over the module's picture; made again when it moves
  let words = null;      // the module's memory as 32-bit integers; made again when it grows
  let period = 0;
  let timer = 0;         // the sleep until the deadline
  let frameRequest = 0;  // the animation frame after it

  const seed = () => {
    const text = addressValue('seed');
    return text === null ? -1 : parseNumber(text);
  };
  const ticksAtOnce = () => {
    const text = addressValue('ticks');
    const ticks = text === null ? -1 : parseNumber(text);
    return ticks < 0 ? 1 : ticks;
  };

  // Puts the rectangles the last draw or step changed onto the canvas.
  function paint() {
    const count = module.tovarin_change_count(saver);
    const width = status.width;
    const height = status.height;
    const pixels = module.tovarin_pixels(saver);
    if (
      imageData === null ||
      imageData.data.buffer !== module.memory.buffer ||
      imageData.data.byteOffset !== pixels ||
      imageData.width !== width ||
      imageData.height !== height
    ) {
      const view = new Uint8ClampedArray(module.memory.buffer, pixels, width * height * 4);
      imageData = new ImageData(view, width, height);
    }
    // No view is made for the rectangles at each tick: a tick allocates nothing.
    if (words === null || words.buffer !== module.memory.buffer) {
      words = new Int32Array(module.memory.buffer);
    }
    const rects = module.tovarin_changes(saver) >> 2;
    for (let i = rects; i < rects + count * 4; i += 4) {
      const left = words[i];
      const top = words[i + 1];
      context.putImageData(imageData, 0, 0, left, top, words[i + 2] - left, words[i + 3] - top);
    }
  }

  // The tick due now, if one is; returns the deadline of the next.
  function draw() {
    const before = module.tovarin_ticks(saver);
    const next = module.tovarin_draw(saver, performance.now());
    if (module.tovarin_ticks(saver) !== before) {
      paint();
      status.ticks += 1;
    }
    return next;
  }

  function readBack() {
    const settings = {};
    schema.settings.forEach((setting, index) => {
      settings[setting.name] = module.tovarin_setting(saver, index);
    });
    status.settings = settings;
    showSettings();
  }

  // A layout for the canvas's size, as a new saver window: the canvas black, the first tick
  // at once (or the ticks of ?ticks=N), then one each Speed period.
  function layOut(fresh) {
    const width = status.width;
    const height = status.height;
    if (fresh || saver === 0) {
      if (saver !== 0) module.tovarin_free(saver);
      saver = module.tovarin_create(hook.preview ? 1 : 0, seed());
      period = module.tovarin_period_ms(saver);
      readBack();
    }
    module.tovarin_reshape(saver, width, height, Date.now() / 1000);
    context.fillStyle = '#000';
    context.fillRect(0, 0, width, height);
    // The last of the ticks at once is the schedule's first, which sets its phase; with none
    // at once, the first is drawn a period later.
    const count = ticksAtOnce();
    const started = performance.now();
    for (let i = 1; i < count; ++i) {
      module.tovarin_step(saver);
      paint();
      status.ticks += 1;
    }
    status.deadline = count > 0 ? draw() : performance.now() + period;
    status.catchUpMs = performance.now() - started;
    if (hook.frozen) {
      status.state = 'frozen';
    } else {
      play();
    }
  }

  // The page sleeps until the deadline and draws in the first animation frame after it: it
  // wakes twice a tick (the timer, then the frame), never between ticks and never while it
  // is hidden.
  function sleepUntilDeadline() {
    // Whole milliseconds, rounded up, so that the timer does not fire before the deadline.
    timer = setTimeout(wake, Math.max(0, Math.ceil(status.deadline - performance.now())));
  }

  function wake() {
    timer = 0;
    status.wakes += 1;
    frameRequest = requestAnimationFrame(frame);
  }

  function frame() {
    frameRequest = 0;
    status.wakes += 1;
    // The native rule: the schedule keeps its phase, and deadlines missed while the page
    // was busy or hidden are skipped, not made up.
    status.deadline = draw();
    sleepUntilDeadline();
  }

  function stopWaking() {
    clearTimeout(timer);
    timer = 0;
    if (frameRequest !== 0) cancelAnimationFrame(frameRequest);
    frameRequest = 0;
  }

  // From a new layout, or back from hidden: the next tick by the schedule.
  function play() {
    if (hook.frozen || saver === 0 || status.state === 'failed') return;
    stopWaking();
    if (document.hidden) {
      status.state = 'paused';
      return;
    }
    status.state = 'playing';
    sleepUntilDeadline();
    keepAwake();
  }

  function pause() {
    if (status.state !== 'playing') return;
    status.state = 'paused';
    stopWaking();
  }

  document.addEventListener('visibilitychange', () => (document.hidden ? pause() : play()));

  // The Screen Wake Lock, while the page plays; the browser lets it go when the page is
  // hidden, and it is asked for again when the page plays again.
  let wakeLock = null;
  async function keepAwake() {
    if (wakeLock !== null || !('wakeLock' in navigator)) return;
    try {
      wakeLock = await navigator.wakeLock.request('screen');
      wakeLock.addEventListener('release', () => {
        wakeLock = null;
      });
    } catch {
      wakeLock = null;  // refused (no user activation, a policy, low battery): no matter
    }
  }

  // The canvas covers the window at device pixels, one canvas pixel to one screen pixel.
  function resized(width, height) {
    width = Math.max(1, width);
    height = Math.max(1, height);
    if (width === status.width && height === status.height) return;
    status.width = width;
    status.height = height;
    canvas.width = width;
    canvas.height = height;
    layOut(false);
  }

  function watchSize() {
    const observer = new ResizeObserver((entries) => {
      const entry = entries[entries.length - 1];
      const ratio = window.devicePixelRatio || 1;
      let width = Math.round(entry.contentRect.width * ratio);
      let height = Math.round(entry.contentRect.height * ratio);
      // The browser's own count of device pixels, where it has one, is exact where the ratio
      // is fractional; where it disagrees by more than rounding it is not the device's (a
      // device emulated by developer tools) and the ratio counts.
      const box = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
      if (box && Math.abs(box.inlineSize - width) <= 1 && Math.abs(box.blockSize - height) <= 1) {
        width = box.inlineSize;
        height = box.blockSize;
      }
      resized(width, height);
    });
    try {
      observer.observe(canvas, { box: 'device-pixel-content-box' });
    } catch {
      observer.observe(canvas);
    }
  }

  // The controls: shown while the pointer moves (or the keyboard moves onto them), faded a
  // few seconds after unless the panel is open; never before any input, never with the test
  // hook, never in full screen.
  let controlsTimer = 0;
  function showControls() {
    if (hook.frozen || document.fullscreenElement) return;
    controls.classList.add('shown');
    clearTimeout(controlsTimer);
    controlsTimer = setTimeout(fadeControls, CONTROLS_SHOWN_MS);
  }
  function fadeControls() {
    if (!panel.hidden) {
      controlsTimer = setTimeout(fadeControls, CONTROLS_SHOWN_MS);
      return;
    }
    controls.classList.remove('shown');
  }
  function hideControls() {
    clearTimeout(controlsTimer);
    controls.classList.remove('shown');
  }

  // The settings panel, built from the module's schema.
  const inputs = new Map();  // setting name -> its input (the colour's under each component)

  function hex(value) {
    return value.toString(16).padStart(2, '0');
  }

  function buildPanel() {
    const fields = panel.querySelector('.fields');
    for (const control of schema.controls) {
      const label = document.createElement('label');
      const input = document.createElement('input');
      const text = document.createElement('span');
      text.textContent = control.label;
      input.title = control.help;
      if (control.kind === 'number') {
        const setting = schema.settings.find((s) => s.name === control.settings[0]);
        input.type = 'number';
        input.min = setting.low;
        input.max = setting.high;
        input.step = 1;
        input.inputMode = 'numeric';
        label.className = 'number';
        label.append(text, input);
      } else if (control.kind === 'color') {
        input.type = 'color';
        label.className = 'color';
        label.append(text, input);
      } else {
        input.type = 'checkbox';
        label.className = 'flag';
        label.append(input, text);
      }
      input.dataset.kind = control.kind;
      input.addEventListener('change', () => settingsChanged());
      for (const name of control.settings) inputs.set(name, input);
      fields.append(label);
      if (control.kind === 'number') {
        const hint = document.createElement('small');
        hint.textContent = control.help;
        fields.append(hint);
      }
    }
  }

  function showSettings() {
    const values = status.settings;
    for (const control of schema.controls) {
      const input = inputs.get(control.settings[0]);
      if (control.kind === 'number') {
        input.value = String(values[control.settings[0]]);
      } else if (control.kind === 'color') {
        input.value = '#' + control.settings.map((name) => hex(values[name] & 0xff)).join('');
      } else {
        input.checked = values[control.settings[0]] !== 0;
      }
    }
  }

  // The panel's values: a number box holds its value within its range (empty or not a
  // number: the value it had).
  function panelValues() {
    const values = { ...status.settings };
    for (const control of schema.controls) {
      const input = inputs.get(control.settings[0]);
      if (control.kind === 'number') {
        const name = control.settings[0];
        const setting = schema.settings.find((s) => s.name === name);
        const typed = parseNumber(input.value.trim());
        if (typed >= 0) values[name] = Math.min(setting.high, Math.max(setting.low, typed));
      } else if (control.kind === 'color') {
        const rgb = Number.parseInt(input.value.slice(1), 16);
        control.settings.forEach((name, i) => {
          values[name] = (rgb >> (8 * (2 - i))) & 0xff;
        });
      } else {
        values[control.settings[0]] = input.checked ? 1 : 0;
      }
    }
    return values;
  }

  // A change in the panel is kept in localStorage and in the address (so that the address is a
  // link to this saver), and the saver starts again with it, as a new saver window.
  function settingsChanged() {
    const values = panelValues();
    const url = new URL(location.href);
    for (const setting of schema.settings) {
      for (const key of [...url.searchParams.keys()]) {
        if (key.toLowerCase() === setting.name.toLowerCase()) url.searchParams.delete(key);
      }
      url.searchParams.set(setting.name, String(values[setting.name]));
      store(setting.name, values[setting.name]);
    }
    history.replaceState(null, '', url);
    layOut(true);
  }

  function openPanel() {
    if (hook.frozen || document.fullscreenElement) return;
    panel.hidden = false;
    settingsButton.setAttribute('aria-expanded', 'true');
    showControls();
    const first = panel.querySelector('input');
    if (first) first.focus();
  }
  function closePanel() {
    if (panel.hidden) return;
    panel.hidden = true;
    settingsButton.setAttribute('aria-expanded', 'false');
    if (panel.contains(document.activeElement)) settingsButton.focus();
  }

  settingsButton.addEventListener('click', () => (panel.hidden ? openPanel() : closePanel()));
  panel.addEventListener('submit', (event) => {
    event.preventDefault();
    closePanel();
  });

  // Full screen, where a key, a click or a real move of the pointer ends it, as input ends a
  // saver.
  let pointer = null;    // where the pointer was last seen, screen CSS pixels
  // Where it was first seen in full screen: the window moves on the screen as it goes full
  // screen, so a position from before cannot be compared.
  let anchor = null;
  let cursorTimer = 0;
  fullScreenButton.addEventListener('click', () => {
    const root = document.documentElement;
    if (root.requestFullscreen) root.requestFullscreen({ navigationUI: 'hide' }).catch(() => {});
  });
  document.addEventListener('fullscreenchange', () => {
    clearTimeout(cursorTimer);
    if (document.fullscreenElement) {
      closePanel();
      hideControls();
      anchor = null;
      cursorTimer = setTimeout(() => document.body.classList.add('no-cursor'), CURSOR_HIDDEN_AFTER_MS);
    } else {
      document.body.classList.remove('no-cursor');
      anchor = null;
    }
  });
  const leaveFullScreen = () => {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  };
  if (!document.fullscreenEnabled) fullScreenButton.hidden = true;

  window.addEventListener('pointermove', (event) => {
    const at = { x: event.screenX, y: event.screenY };
    const moved = pointer === null || at.x !== pointer.x || at.y !== pointer.y;
    pointer = at;
    if (document.fullscreenElement) {
      if (anchor === null) {
        anchor = at;
      } else if (Math.abs(at.x - anchor.x) > POINTER_SLACK || Math.abs(at.y - anchor.y) > POINTER_SLACK) {
        leaveFullScreen();
      }
    } else if (moved) {
      showControls();
    }
  });
  window.addEventListener('pointerdown', (event) => {
    if (document.fullscreenElement) {
      event.preventDefault();
      leaveFullScreen();
    }
  });
  window.addEventListener('keydown', (event) => {
    if (document.fullscreenElement) {
      event.preventDefault();
      leaveFullScreen();
      return;
    }
    if (event.key === 'Escape' && !panel.hidden) {
      closePanel();
    } else if (
      (event.key === 's' || event.key === 'S') &&
      !event.ctrlKey && !event.altKey && !event.metaKey &&
      !(event.target instanceof HTMLInputElement)
    ) {
      event.preventDefault();
      if (panel.hidden) openPanel(); else closePanel();
    }
  });
  controls.addEventListener('focusin', showControls);

  async function load() {
    const response = await fetch('tovarin.wasm');
    if (!response.ok) throw new Error(`tovarin.wasm: ${response.status} ${response.statusText}`);
    const { instance } = await WebAssembly.instantiate(await response.arrayBuffer(), imports);
    module = instance.exports;
    module._initialize();
    const text = module.tovarin_schema();
    schema = JSON.parse(readText(text, bytes().indexOf(0, text) - text));
  }

  load()
    .then(() => {
      buildPanel();
      watchSize();
      if ('serviceWorker' in navigator && window.isSecureContext) {
        navigator.serviceWorker.register('tovarin.js').catch(() => {});
      }
    })
    .catch((error) => fail(`Tovarin could not start: ${error.message}`));
}

// The saver on the page's canvas: the module's saver window laid out for the canvas's size in
// device pixels, each tick's changed rectangles put from the module's memory, the pacing by
// the schedule the module keeps, the pause while the page is hidden and the wake lock.
import { addressValue } from './storage.js';

// Starts drawing once the canvas has a size; `onSettingsRead` is called when a new saver
// window has read its settings into status.settings. Returns layOut: layOut(true) makes a new
// saver window, which reads the settings again.
export function startSaver({ module, status, hook, canvas, onSettingsRead }) {
  const { exports, schema, parseNumber } = module;
  // Desynchronized: the canvas's changes go to the display without a commit of the page's
  // frame, which takes a fifth less of the renderer's CPU a tick (BENCHMARKS.md); all of a
  // tick's rectangles are put in one task.
  const context = canvas.getContext('2d', { alpha: false, desynchronized: true });

  let saver = 0;         // the module's saver window, 0 before the first layout
  let imageData = null;  // over the module's picture; made again when it moves
  let words = null;      // the module's memory as 32-bit integers; made again when it grows
  let period = 0;
  let timer = 0;         // the sleep until the deadline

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
    const count = exports.tovarin_change_count(saver);
    const width = status.width;
    const height = status.height;
    const pixels = exports.tovarin_pixels(saver);
    if (
      imageData === null ||
      imageData.data.buffer !== exports.memory.buffer ||
      imageData.data.byteOffset !== pixels ||
      imageData.width !== width ||
      imageData.height !== height
    ) {
      const view = new Uint8ClampedArray(exports.memory.buffer, pixels, width * height * 4);
      imageData = new ImageData(view, width, height);
    }
    // No view is made for the rectangles at each tick: a tick allocates nothing.
    if (words === null || words.buffer !== exports.memory.buffer) {
      words = new Int32Array(exports.memory.buffer);
    }
    const rects = exports.tovarin_changes(saver) >> 2;
    for (let i = rects; i < rects + count * 4; i += 4) {
      const left = words[i];
      const top = words[i + 1];
      context.putImageData(imageData, 0, 0, left, top, words[i + 2] - left, words[i + 3] - top);
    }
  }

  // The tick due now, if one is; returns the deadline of the next.
  function draw() {
    const before = exports.tovarin_ticks(saver);
    const next = exports.tovarin_draw(saver, performance.now());
    if (exports.tovarin_ticks(saver) !== before) {
      paint();
      status.ticks += 1;
    }
    return next;
  }

  function readBack() {
    const settings = {};
    schema.settings.forEach((setting, index) => {
      settings[setting.name] = exports.tovarin_setting(saver, index);
    });
    status.settings = settings;
    onSettingsRead();
  }

  // A layout for the canvas's size, as a new saver window: the canvas black, the first tick
  // at once (or the ticks of ?ticks=N), then one each Speed period.
  function layOut(fresh) {
    const width = status.width;
    const height = status.height;
    if (fresh || saver === 0) {
      if (saver !== 0) exports.tovarin_free(saver);
      saver = exports.tovarin_create(hook.preview ? 1 : 0, seed());
      period = exports.tovarin_period_ms(saver);
      readBack();
    }
    exports.tovarin_reshape(saver, width, height, Date.now() / 1000);
    context.fillStyle = '#000';
    context.fillRect(0, 0, width, height);
    // The last of the ticks at once is the schedule's first, which sets its phase; with none
    // at once, the first is drawn a period later.
    const count = ticksAtOnce();
    const started = performance.now();
    for (let i = 1; i < count; ++i) {
      exports.tovarin_step(saver);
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

  // The page sleeps until the deadline and draws when it wakes: once a tick, never between
  // ticks and never while it is hidden. It draws in the timer's callback rather than in an
  // animation frame requested from there: the picture reaches the screen with the next frame
  // all the same, and a requested frame keeps the browser making empty frames after it, which
  // cost more than the drawing (BENCHMARKS.md).
  function sleepUntilDeadline() {
    // Whole milliseconds, rounded up, so that the timer does not fire before the deadline.
    timer = setTimeout(wake, Math.max(0, Math.ceil(status.deadline - performance.now())));
  }

  function wake() {
    timer = 0;
    status.wakes += 1;
    // The native rule: the schedule keeps its phase, and deadlines missed while the page
    // was busy or hidden are skipped, not made up.
    status.deadline = draw();
    sleepUntilDeadline();
  }

  function stopWaking() {
    clearTimeout(timer);
    timer = 0;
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

  document.addEventListener('visibilitychange', () => (document.hidden ? pause() : play()));
  watchSize();
  return layOut;
}

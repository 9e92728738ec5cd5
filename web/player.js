// The saver on the page's canvas: the module's saver window laid out for the window's size,
// each tick's changed rectangles put from the module's memory, the pacing by the schedule the
// module keeps, the pause while the page is hidden and the wake lock.
//
// On a screen of more than 1.5 device pixels to a CSS pixel (a phone's, most tablets'), each
// pixel of the picture is a square of the whole part of that ratio, so that the walkers have
// the size they have on a desktop: the module draws a picture of the window's device pixels
// divided by that scale. At a whole ratio (2, 3) the canvas's backing store is that picture and
// the browser enlarges it as it composes the page (image-rendering: pixelated): a tick puts
// only its changed rectangles of the small picture, as at device pixels. At a fractional ratio
// (2.625) the browser's enlargement is not of whole squares, so the canvas stays at device
// pixels and each rectangle is put into a canvas of the picture's size and drawn from there
// enlarged: exact, but some 70 times the cost a tick (16 doubled walkers on a phone of 390x844
// CSS pixels: 0.7 ms a tick at 2.625, 0.01 at 3). The page's setting `pixels=device` keeps
// device pixels.
import { addressValue, pixelsSetting } from './storage.js';

// Past this ratio a device pixel is too small for a picture pixel.
const DENSE_SCREEN = 1.5;
// The longest the ticks at once of ?ticks=N run before the page takes input and draws again.
const CATCH_UP_SLICE_MS = 8;

// Device pixels to a picture pixel: the whole part of the device pixel ratio on a dense screen
// unless the page's setting asks for device pixels.
export function pictureScale(ratio, pixels) {
  return pixels === 'device' || !(ratio > DENSE_SCREEN) ? 1 : Math.floor(ratio);
}

// Starts drawing once the canvas has a size; `onSettingsRead` is called when a new saver
// window has read its settings into status.settings. Returns layOut and rescale: layOut(true)
// makes a new saver window, which reads the settings again; rescale() takes the pixels
// setting again.
export function startSaver({ module, status, hook, canvas, onSettingsRead }) {
  const { exports, schema, parseNumber } = module;
  // Desynchronized: the canvas's changes go to the display without a commit of the page's
  // frame, which takes a fifth less of the renderer's CPU a tick (BENCHMARKS.md); all of a
  // tick's rectangles are put in one task.
  const context = canvas.getContext('2d', { alpha: false, desynchronized: true });
  // The picture at its own size, where the page enlarges it: the rectangles are put here and
  // drawn from here.
  const picture = document.createElement('canvas');
  const pictureContext = picture.getContext('2d', { alpha: false });
  let enlarging = false;  // the page enlarges the picture (a fractional ratio)

  let saver = 0;         // the module's saver window, 0 before the first layout
  let imageData = null;  // over the module's picture; made again when it moves
  let words = null;      // the module's memory as 32-bit integers; made again when it grows
  let period = 0;
  let timer = 0;         // the sleep until the deadline

  const seed = () => {
    const text = addressValue('seed');
    return text === null ? -1 : parseNumber(text);
  };
  // ?ticks=N, a hook for tests: the first layout after the page loads draws N ticks at once
  // instead of one, and only with the test hook `frozen`, which plays no ticks after them; any
  // other layout, and any page that plays, draws one.
  let ticksPending = hook.frozen;
  const ticksAtOnce = () => {
    if (!ticksPending) return 1;
    ticksPending = false;
    const text = addressValue('ticks');
    const ticks = text === null ? -1 : parseNumber(text);
    return ticks < 0 ? 1 : ticks;
  };

  // The views of the module's memory the painting takes, made again when the picture moves or
  // the memory grows: no view is made at each tick, so a tick allocates nothing.
  function views() {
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
    if (words === null || words.buffer !== exports.memory.buffer) {
      words = new Int32Array(exports.memory.buffer);
    }
  }

  // Puts the rectangles the last draw or step changed onto the canvas.
  function paint() {
    views();
    const count = exports.tovarin_change_count(saver);
    const rects = exports.tovarin_changes(saver) >> 2;
    const target = enlarging ? pictureContext : context;
    for (let i = rects; i < rects + count * 4; i += 4) {
      const left = words[i];
      const top = words[i + 1];
      target.putImageData(imageData, 0, 0, left, top, words[i + 2] - left, words[i + 3] - top);
    }
    if (!enlarging) return;
    // Drawn after all are put, so that the browser takes one copy of the picture a tick.
    const scale = status.scale;
    for (let i = rects; i < rects + count * 4; i += 4) {
      const left = words[i];
      const top = words[i + 1];
      const width = words[i + 2] - left;
      const height = words[i + 3] - top;
      context.drawImage(picture, left, top, width, height, left * scale, top * scale, width * scale, height * scale);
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

  // The ticks at once of ?ticks=N run in slices of a few milliseconds, each its own task, so
  // that the page takes input and draws between them however many there are; each tick's
  // rectangles are put as it is drawn. A new layout stops them. status.catchUpMs counts the
  // slices' time alone.
  let catchUp = null;  // { left: the steps still to take }
  const nextSlice = new MessageChannel();
  nextSlice.port1.onmessage = runSlice;
  function runSlice() {
    if (catchUp === null) return;
    const started = performance.now();
    let now = started;
    while (catchUp.left > 0 && now - started < CATCH_UP_SLICE_MS) {
      exports.tovarin_step(saver);
      paint();
      catchUp.left -= 1;
      status.ticks += 1;
      now = performance.now();
    }
    if (catchUp.left > 0) {
      status.catchUpMs += now - started;
      nextSlice.port2.postMessage(null);
      return;
    }
    catchUp = null;
    // The last of the ticks at once is the schedule's first, which sets its phase.
    status.deadline = draw();
    status.catchUpMs += performance.now() - started;
    settle();
  }

  // After a layout and its ticks at once: still with the test hook, else playing.
  function settle() {
    if (hook.frozen) {
      status.state = 'frozen';
    } else {
      play();
    }
  }

  // A layout for the picture's size, as a new saver window: the canvas black, the first tick
  // at once (or the ticks of ?ticks=N), then one each Speed period.
  function layOut(fresh) {
    catchUp = null;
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
    context.fillRect(0, 0, canvas.width, canvas.height);
    // The last of the ticks at once is the schedule's first, which sets its phase; with none
    // at once, the first is drawn a period later.
    const count = ticksAtOnce();
    if (count > 1) {
      stopWaking();
      status.state = 'ticking';
      status.catchUpMs = 0;
      catchUp = { left: count - 1 };
      runSlice();
      return;
    }
    status.deadline = count > 0 ? draw() : performance.now() + period;
    settle();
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
    if (hook.frozen || saver === 0 || catchUp !== null || status.state === 'failed') return;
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

  // The canvas from the window's top left corner. At device pixels it covers the window, one
  // canvas pixel to one device pixel. Enlarged by the browser, its backing store is the
  // picture and its CSS size a whole number of squares; enlarged by the page, it covers the
  // window at device pixels. What is left of the window beside and below the picture (less
  // than a square) is black.
  let windowSize = null;  // the window's device pixels and the ratio, as last seen
  function resized() {
    if (windowSize === null) return;
    const { width: deviceWidth, height: deviceHeight, ratio } = windowSize;
    const scale = pictureScale(ratio, pixelsSetting());
    const width = Math.max(1, Math.floor(deviceWidth / scale));
    const height = Math.max(1, Math.floor(deviceHeight / scale));
    const pageEnlarges = scale > 1 && scale !== ratio;
    const backing = pageEnlarges ? { width: deviceWidth, height: deviceHeight } : { width, height };
    const browserEnlarges = scale > 1 && !pageEnlarges;
    canvas.style.width = browserEnlarges ? `${width}px` : '';
    canvas.style.height = browserEnlarges ? `${height}px` : '';
    const unchanged =
      width === status.width && height === status.height && scale === status.scale &&
      canvas.width === backing.width && canvas.height === backing.height;
    if (unchanged) return;
    status.width = width;
    status.height = height;
    status.scale = scale;
    enlarging = pageEnlarges;
    canvas.width = backing.width;
    canvas.height = backing.height;
    context.imageSmoothingEnabled = false;
    if (enlarging) {
      picture.width = width;
      picture.height = height;
    }
    layOut(false);
  }

  // The window is watched rather than the canvas, whose size follows the picture's.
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
      windowSize = { width, height, ratio };
      resized();
    });
    try {
      observer.observe(document.documentElement, { box: 'device-pixel-content-box' });
    } catch {
      observer.observe(document.documentElement);
    }
  }

  document.addEventListener('visibilitychange', () => (document.hidden ? pause() : play()));
  watchSize();
  return { layOut, rescale: resized };
}

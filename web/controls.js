// The controls over the saver (the settings and full-screen buttons) and the keys and pointer:
// the controls show while the pointer moves and at a tap or a click, and fade after; they
// fade by opacity alone, so that they take the focus and a tap at all times, and stay while
// the pointer is over them or the keyboard's focus is on them (style.css). S opens and closes
// the settings, F goes full screen; in full screen a key, a click or a real move of the
// pointer ends it, as input ends a saver.

// How far the pointer may drift in full screen, in CSS pixels along either axis, before the
// saver takes it for a person: the Windows saver's slack, so that a nudged table or a jittery
// mouse does not end it.
const POINTER_SLACK = 4;
const CONTROLS_SHOWN_MS = 3000;  // the controls fade this long after the pointer stops
const CURSOR_HIDDEN_AFTER_MS = 1000;  // in full screen

// Returns showControls, for the panel to call as it opens.
export function startControls({ hook, panel }) {
  const controls = document.getElementById('controls');
  const fullScreenButton = document.getElementById('full-screen-button');

  // The controls: shown while the pointer moves, at a tap or a click (a tap on a touch
  // screen sends no move) or as the keyboard moves onto them, faded a few seconds after unless
  // the panel is open; never before any input, never with the test hook, never in full screen.
  let controlsTimer = 0;
  function showControls() {
    if (hook.frozen || document.fullscreenElement) return;
    controls.classList.add('shown');
    clearTimeout(controlsTimer);
    controlsTimer = setTimeout(fadeControls, CONTROLS_SHOWN_MS);
  }
  // A mouse over them keeps them (a touch screen's hover stays after the tap that made it).
  let hoveringMouse = false;
  controls.addEventListener('pointerenter', (event) => {
    hoveringMouse = event.pointerType === 'mouse';
  });
  controls.addEventListener('pointerleave', () => {
    hoveringMouse = false;
  });
  function fadeControls() {
    if (panel.shown() || hoveringMouse) {
      controlsTimer = setTimeout(fadeControls, CONTROLS_SHOWN_MS);
      return;
    }
    controls.classList.remove('shown');
  }
  function hideControls() {
    clearTimeout(controlsTimer);
    controls.classList.remove('shown');
  }

  // Full screen, where a key, a click or a real move of the pointer ends it, as input ends a
  // saver.
  let pointer = null;    // where the pointer was last seen, screen CSS pixels
  // Where it was first seen in full screen: the window moves on the screen as it goes full
  // screen, so a position from before cannot be compared.
  let anchor = null;
  let cursorTimer = 0;
  const enterFullScreen = () => {
    const root = document.documentElement;
    if (root.requestFullscreen) root.requestFullscreen({ navigationUI: 'hide' }).catch(() => {});
  };
  fullScreenButton.addEventListener('click', enterFullScreen);
  document.addEventListener('fullscreenchange', () => {
    clearTimeout(cursorTimer);
    if (document.fullscreenElement) {
      panel.close();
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
    } else {
      showControls();
    }
  });
  window.addEventListener('keydown', (event) => {
    if (document.fullscreenElement) {
      event.preventDefault();
      leaveFullScreen();
      return;
    }
    const key = event.key.toLowerCase();
    const plain =
      !event.ctrlKey && !event.altKey && !event.metaKey && !(event.target instanceof HTMLInputElement);
    if (event.key === 'Escape' && panel.shown()) {
      panel.close();
    } else if (key === 's' && plain) {
      event.preventDefault();
      if (panel.shown()) panel.close(); else panel.open();
    } else if (key === 'f' && plain && !hook.frozen && !fullScreenButton.hidden) {
      event.preventDefault();
      enterFullScreen();
    }
  });
  controls.addEventListener('focusin', showControls);

  return showControls;
}

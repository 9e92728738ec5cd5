// The saver's window as an XScreenSaver hack sees it: the core Saver on a window it is given,
// with the calls a hack's shell makes: init, draw (which returns when it wants to draw next),
// reshape, event and free. It draws on the window and never ends the run; the shell owns the
// process (signals, X errors, the choice of window, the loop and the status line).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/saver.h"
#include "x11/canvas.h"
#include "x11/fps_overlay.h"
#include "x11/options.h"
#include "x11/x_error_trap.h"

namespace tovarin {

struct SaverWindow {
  Display* display = nullptr;
  Window window = None;
  Window root = None;  // of the window's screen, where monitors are set
  HackOptions options;
  bool ownWindow = false;  // -window: the first Expose, not the mapping, shows it
  std::unique_ptr<Saver> saver;
  PreviewIconImages icons;
  std::unique_ptr<X11Canvas> canvas;
  std::unique_ptr<X11FpsOverlay> fps;
  int randrEventBase = -1;  // -1: no RandR change notices

  std::int32_t width = 0, height = 0;
  std::vector<Rect> monitors;  // of the last layout, in window pixels
  bool viewable = false;
  bool ticking = false;
  bool reportDue = false;      // -ticks N: the Nth tick of a layout is drawn, for the status line
  std::int64_t startedNs = 0;  // monotonic: the last layout was shown and began ticking
};

// Builds the saver for `window`, whose attributes are given: settings (from `options` over
// the settings file or the defaults), frames and pictures, the first layout, and the
// requests for the events SaverWindowEvent reads. Throws std::runtime_error when the window
// cannot be drawn on.
SaverWindow* SaverWindowInit(Display* display, Window window, const XWindowAttributes& attributes,
                             const HackOptions& options, XErrorTrap& trap);
// Draws the tick due at the monotonic time `nowNs`, if one is; returns the next deadline,
// or kNoDeadline.
std::int64_t SaverWindowDraw(SaverWindow& window, std::int64_t nowNs);
// A new size: a new field, seeded afresh, as a new saver window gets.
void SaverWindowReshape(SaverWindow& window, std::int32_t width, std::int32_t height);
// Exposures and the mapping (the first one shows the window: black, and the first tick at
// once), a new size or place, a change of the screen's monitors. True when it was the
// window's.
bool SaverWindowEvent(SaverWindow& window, const XEvent& event);
// Frees what SaverWindowInit made; the X window stays.
void SaverWindowFree(SaverWindow* window);

}  // namespace tovarin

// The saver as an XScreenSaver hack sees it: one state and the five calls a hack's shell
// makes, init, draw (which returns when it wants to draw next), reshape, event and free. The
// hack draws on a window it is given and never ends the run; the shell owns the process
// (signals, X errors, the choice of window, the loop and the status line).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "core/saver_animation.h"
#include "posix/options.h"
#include "x11/canvas.h"
#include "x11/fps_overlay.h"
#include "x11/x_error_trap.h"

namespace tovarin {

// Nanoseconds of CLOCK_MONOTONIC, the clock of every deadline here.
std::int64_t MonotonicNs();

// HackDraw's answer when only an event can bring another picture.
inline constexpr std::int64_t kNoDeadline = std::numeric_limits<std::int64_t>::max();

struct Hack {
  Display* display = nullptr;
  Window window = None;
  Window root = None;  // of the window's screen, where monitors are set
  HackOptions options;
  bool ownWindow = false;  // -window: the first Expose, not the mapping, shows it
  SaverState state;
  SaverSettings settings;  // as read, before a layout caps Girls in state.settings
  PreviewIconImages icons;
  std::unique_ptr<X11Canvas> canvas;
  std::unique_ptr<X11FpsOverlay> fps;
  std::int64_t period = 0;  // ns between ticks
  int randrEventBase = -1;  // -1: no RandR change notices

  std::int32_t width = 0, height = 0;
  std::vector<Rect> monitors;  // of the last layout, in window pixels
  bool viewable = false;
  bool ticking = false;
  std::int64_t deadline = 0;
  std::uint64_t ticks = 0;  // since the last layout
  bool reportDue = false;   // -ticks N: the Nth tick of a layout is drawn, for the status line
  // Monotonic times for the status line: the first layout ready to tick, the first tick on
  // the server, the last layout ready to tick.
  std::int64_t readyNs = 0, firstFrameNs = 0, startedNs = 0;
};

// Builds the saver for `window`, whose attributes are given: settings (from `options` over
// the settings file or the defaults), frames and pictures, the first layout, and the
// requests for the events HackEvent reads. Throws std::runtime_error when the window cannot
// be drawn on.
Hack* HackInit(Display* display, Window window, const XWindowAttributes& attributes,
               const HackOptions& options, XErrorTrap& trap);
// Draws the tick due at the monotonic time `nowNs`, if one is; returns the next deadline,
// or kNoDeadline.
std::int64_t HackDraw(Hack& hack, std::int64_t nowNs);
// A new size: a new field, seeded afresh, as a new saver window gets.
void HackReshape(Hack& hack, std::int32_t width, std::int32_t height);
// Exposures and the mapping (the first one shows the window: black, and the first tick at
// once), a new size or place, a change of the screen's monitors. True when it was the hack's.
bool HackEvent(Hack& hack, const XEvent& event);
// Frees what HackInit made; the window stays.
void HackFree(Hack* hack);

}  // namespace tovarin

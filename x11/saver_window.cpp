#include "x11/hack.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/memory_store.h"
#include "posix/file_store.h"
#include "x11/monitors.h"

namespace tovarin {
namespace {

std::int64_t ProcessCpuNs() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Ticking from a fresh layout: the first tick is due at once, then one each period.
void StartTicking(Hack& hack) {
  hack.ticks = 0;
  hack.ticking = true;
  hack.startedNs = MonotonicNs();
  hack.deadline = hack.startedNs;
  if (hack.readyNs == 0) hack.readyNs = hack.startedNs;
  if (hack.fps) hack.fps->Restart(hack.startedNs, ProcessCpuNs());
  if (hack.options.ticks && *hack.options.ticks == 0) {
    hack.ticking = false;
    hack.reportDue = true;
  }
}

// The window is shown, or shown with a new field: all black, and ticking.
void Show(Hack& hack) {
  hack.canvas->FillBlack(0, 0, hack.width, hack.height);
  StartTicking(hack);
}

// The monitors the window lies on now; none in preview, which has one face whatever lies
// under it.
std::vector<Rect> CurrentMonitors(const Hack& hack) {
  if (hack.options.preview) return {};
  return WindowMonitors(hack.display, hack.window, hack.width, hack.height);
}

// Seeds and lays out the field (or the preview) for the window's size and monitors, as a new
// saver window does.
void LayOut(Hack& hack, std::vector<Rect> monitors) {
  SaverState& state = hack.state;
  state.settings = hack.settings;
  state.field = {};
  state.preview = {};
  if (hack.options.seed) {
    state.random.state = *hack.options.seed;
  } else {
    SeedRandom(state.random, std::time(nullptr));
  }
  hack.monitors = std::move(monitors);
  LayOutSaver(state, hack.options.preview, {0, 0, hack.width, hack.height}, hack.monitors);
  if (hack.viewable) Show(hack);
}

// A move, or a change of the screen's monitors: a new layout when the monitors under the
// window are not those of the last one.
void CheckMonitors(Hack& hack) {
  std::vector<Rect> now = CurrentMonitors(hack);
  if (now != hack.monitors) LayOut(hack, std::move(now));
}

// The settings store of the run: under XScreenSaver its panel builds the command line, so
// the options over the defaults are all there is to it, and a settings file left from
// -window runs must not change the picture.
std::unique_ptr<SettingsStore> MakeStore(const HackOptions& options) {
  if (!UsesSettingsFile(options, std::getenv("XSCREENSAVER_WINDOW"))) {
    return std::make_unique<MemorySettingsStore>();
  }
  const std::string path = FileSettingsStore::DefaultPath();
  if (path.empty()) {
    std::fputs(
        "tovarin: no settings file: neither HOME nor an absolute XDG_CONFIG_HOME is set: using "
        "the defaults\n",
        stderr);
    return std::make_unique<MemorySettingsStore>();
  }
  return std::make_unique<FileSettingsStore>(path);
}

}  // namespace

std::int64_t MonotonicNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

Hack* HackInit(Display* display, Window window, const XWindowAttributes& attributes,
               const HackOptions& options, XErrorTrap& trap) {
  auto hack = std::make_unique<Hack>();
  hack->display = display;
  hack->window = window;
  hack->options = options;
  hack->ownWindow = options.mode == HackMode::kWindow;

  // A new saver window's creation: settings, tables, frames, recolouring.
  const std::unique_ptr<SettingsStore> file = MakeStore(options);
  OverrideSettingsStore store(*file, options.overrides);
  LoadSaverAssets(hack->state, store);
  hack->settings = hack->state.settings;
  hack->icons = LoadPreviewIconImages();
  hack->canvas = std::make_unique<X11Canvas>(display, trap, window, attributes, hack->state.frames,
                                             hack->icons, ImageScale(hack->settings),
                                             PreviewIconSize(hack->settings), !options.noShm);
  if (options.fps) hack->fps = std::make_unique<X11FpsOverlay>(display, window, attributes);
  hack->period = TickPeriodNs(hack->settings.Speed);

  // Changes of the monitors come as RandR notices and as the root window's ConfigureNotify
  // (a monitor set with the same screen size sends only that); a move of the window as its
  // own ConfigureNotify.
  hack->root = attributes.root;
  hack->randrEventBase = SelectMonitorChanges(display, hack->root);
  if (!hack->ownWindow) XSelectInput(display, window, ExposureMask | StructureNotifyMask);
  if (window != hack->root) XSelectInput(display, hack->root, StructureNotifyMask);

  hack->width = attributes.width;
  hack->height = attributes.height;
  hack->viewable = !hack->ownWindow && attributes.map_state == IsViewable;
  LayOut(*hack, CurrentMonitors(*hack));
  return hack.release();
}

std::int64_t HackDraw(Hack& hack, std::int64_t nowNs) {
  if (!hack.ticking) return kNoDeadline;
  if (!hack.options.noThrottle && nowNs < hack.deadline) return hack.deadline;
  TickSaver(hack.state, hack.options.preview, *hack.canvas);
  ++hack.ticks;
  if (hack.fps) hack.fps->Frame(MonotonicNs(), ProcessCpuNs(), hack.height);
  if (hack.firstFrameNs == 0) {
    XSync(hack.display, False);
    hack.firstFrameNs = MonotonicNs();
  }
  hack.deadline = NextTickDeadline(hack.deadline, hack.period, MonotonicNs());
  if (hack.options.ticks && hack.ticks >= *hack.options.ticks) {
    hack.ticking = false;
    hack.reportDue = true;
    return kNoDeadline;
  }
  // Unthrottled, the next tick is due at once: the shell only looks for events first.
  return hack.options.noThrottle ? MonotonicNs() : hack.deadline;
}

void HackReshape(Hack& hack, std::int32_t width, std::int32_t height) {
  hack.width = width;
  hack.height = height;
  LayOut(hack, CurrentMonitors(hack));
}

bool HackEvent(Hack& hack, const XEvent& event) {
  if (IsMonitorChange(hack.randrEventBase, event)) {
    CheckMonitors(hack);
    return true;
  }
  switch (event.type) {
    case Expose:
      if (event.xexpose.window != hack.window) return false;
      // What the server lost turns black, as an erased background; walkers show again when
      // they are next drawn.
      hack.canvas->FillBlack(event.xexpose.x, event.xexpose.y, event.xexpose.width,
                             event.xexpose.height);
      if (!hack.viewable) {
        hack.viewable = true;
        Show(hack);
      }
      return true;
    case MapNotify:
      if (event.xmap.window != hack.window) return false;
      if (!hack.viewable && !hack.ownWindow) {
        hack.viewable = true;
        Show(hack);
      }
      return true;
    case ConfigureNotify:
      if (event.xconfigure.window == hack.window &&
          (event.xconfigure.width != hack.width || event.xconfigure.height != hack.height)) {
        HackReshape(hack, event.xconfigure.width, event.xconfigure.height);
      } else if (event.xconfigure.window == hack.window || event.xconfigure.window == hack.root) {
        CheckMonitors(hack);
      } else {
        return false;
      }
      return true;
    default:
      return false;
  }
}

void HackFree(Hack* hack) { delete hack; }

}  // namespace tovarin

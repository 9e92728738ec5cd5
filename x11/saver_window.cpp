#include "x11/saver_window.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/memory_store.h"
#include "posix/clock.h"
#include "posix/file_store.h"
#include "x11/monitors.h"

namespace tovarin {
namespace {

// Ticking from a fresh layout: the saver draws its first tick at the next draw, then one each
// period.
void StartTicking(SaverWindow& window) {
  window.ticking = true;
  window.startedNs = MonotonicNs();
  if (window.fps) window.fps->Restart(window.startedNs, ProcessCpuNs());
  if (window.options.ticks && *window.options.ticks == 0) {
    window.ticking = false;
    window.reportDue = true;
  }
}

// The window is shown, or shown with a new field: all black, and ticking.
void Show(SaverWindow& window) {
  window.canvas->FillBlack(0, 0, window.width, window.height);
  StartTicking(window);
}

// The monitors the window lies on now; none in preview, which has one face whatever lies
// under it.
std::vector<Rect> CurrentMonitors(const SaverWindow& window) {
  if (window.options.preview) return {};
  return WindowMonitors(window.display, window.window, window.width, window.height);
}

// Seeds and lays out the field (or the preview) for the window's size and monitors, as a new
// saver window does.
void LayOut(SaverWindow& window, std::vector<Rect> monitors) {
  window.monitors = std::move(monitors);
  window.saver->Reshape({0, 0, window.width, window.height}, window.monitors, std::time(nullptr));
  if (window.viewable) Show(window);
}

// A move, or a change of the screen's monitors: a new layout when the monitors under the
// window are not those of the last one.
void CheckMonitors(SaverWindow& window) {
  std::vector<Rect> now = CurrentMonitors(window);
  if (now != window.monitors) LayOut(window, std::move(now));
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

SaverWindow* SaverWindowInit(Display* display, Window window, const XWindowAttributes& attributes,
                             const HackOptions& options, XErrorTrap& trap) {
  auto saver = std::make_unique<SaverWindow>();
  saver->display = display;
  saver->window = window;
  saver->options = options;
  saver->ownWindow = options.mode == HackMode::kWindow;

  // A new saver window's creation: settings, tables, frames, recolouring.
  const std::unique_ptr<SettingsStore> file = MakeStore(options);
  OverrideSettingsStore store(*file, options.overrides);
  saver->saver = std::make_unique<Saver>(
      store, SaverOptions{.preview = options.preview, .seed = options.seed});
  const SaverSettings& settings = saver->saver->settings();
  saver->icons = LoadPreviewIconImages();
  saver->canvas = std::make_unique<X11Canvas>(
      display, trap, window, attributes, saver->saver->state().frames, saver->icons,
      ImageScale(settings), PreviewIconSize(settings), !options.noShm);
  if (options.fps) saver->fps = std::make_unique<X11FpsOverlay>(display, window, attributes);

  // Changes of the monitors come as RandR notices and as the root window's ConfigureNotify
  // (a monitor set with the same screen size sends only that); a move of the window as its
  // own ConfigureNotify.
  saver->root = attributes.root;
  saver->randrEventBase = SelectMonitorChanges(display, saver->root);
  if (!saver->ownWindow) XSelectInput(display, window, ExposureMask | StructureNotifyMask);
  if (window != saver->root) XSelectInput(display, saver->root, StructureNotifyMask);

  saver->width = attributes.width;
  saver->height = attributes.height;
  saver->viewable = !saver->ownWindow && attributes.map_state == IsViewable;
  LayOut(*saver, CurrentMonitors(*saver));
  return saver.release();
}

std::int64_t SaverWindowDraw(SaverWindow& window, std::int64_t nowNs) {
  if (!window.ticking) return kNoDeadline;
  Saver& saver = *window.saver;
  const std::uint64_t before = saver.ticks();
  std::int64_t deadline;
  if (window.options.noThrottle) {
    // Unthrottled, the next tick is due at once: the shell only looks for events first.
    saver.Step(*window.canvas);
    deadline = nowNs;
  } else {
    deadline = saver.Draw(*window.canvas, nowNs);
  }
  if (saver.ticks() == before) return deadline;
  if (window.fps) window.fps->Frame(MonotonicNs(), ProcessCpuNs(), window.height);
  if (window.options.ticks && saver.ticks() >= *window.options.ticks) {
    window.ticking = false;
    window.reportDue = true;
    return kNoDeadline;
  }
  return deadline;
}

void SaverWindowReshape(SaverWindow& window, std::int32_t width, std::int32_t height) {
  window.width = width;
  window.height = height;
  LayOut(window, CurrentMonitors(window));
}

bool SaverWindowEvent(SaverWindow& window, const XEvent& event) {
  if (IsMonitorChange(window.randrEventBase, event)) {
    CheckMonitors(window);
    return true;
  }
  switch (event.type) {
    case Expose:
      if (event.xexpose.window != window.window) return false;
      // What the server lost turns black, as an erased background; walkers show again when
      // they are next drawn.
      window.canvas->FillBlack(event.xexpose.x, event.xexpose.y, event.xexpose.width,
                               event.xexpose.height);
      if (!window.viewable) {
        window.viewable = true;
        Show(window);
      }
      return true;
    case MapNotify:
      if (event.xmap.window != window.window) return false;
      if (!window.viewable && !window.ownWindow) {
        window.viewable = true;
        Show(window);
      }
      return true;
    case ConfigureNotify:
      if (event.xconfigure.window == window.window &&
          (event.xconfigure.width != window.width || event.xconfigure.height != window.height)) {
        SaverWindowReshape(window, event.xconfigure.width, event.xconfigure.height);
      } else if (event.xconfigure.window == window.window ||
                 event.xconfigure.window == window.root) {
        CheckMonitors(window);
      } else {
        return false;
      }
      return true;
    default:
      return false;
  }
}

void SaverWindowFree(SaverWindow* window) { delete window; }

}  // namespace tovarin

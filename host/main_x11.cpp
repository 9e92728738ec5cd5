// tovarin: the saver for X11, as an XScreenSaver hack (-root, -window-id) or in a window of
// its own (-window). One process lays out one field in one window and ticks it once a Speed
// period on the monotonic clock until it is told to stop: SIGTERM or SIGINT, or in its own
// window a key press or the window manager's close.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "host/x11_options.h"
#include "saver/saver_animation.h"
#include "saver/software_canvas.h"
#include "saver/x11_canvas_x11.h"
#include "settings/file_store.h"
#include "settings/memory_store.h"

namespace tovarin {
namespace {

constexpr std::int32_t kDefaultWindowWidth = 1024;
constexpr std::int32_t kDefaultWindowHeight = 768;

// Written by the signal handler, read by the main loop: the handler does nothing else.
int signalPipe[2] = {-1, -1};

void OnStopSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t wrote = write(signalPipe[1], &byte, 1);
  errno = saved;
}

bool InstallStopSignals() {
  if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return sigaction(SIGTERM, &action, nullptr) == 0 && sigaction(SIGINT, &action, nullptr) == 0;
}

std::int64_t MonotonicNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool lookupFailed = false;
int NoteLookupError(Display*, XErrorEvent*) {
  lookupFailed = true;
  return 0;
}

// The attributes of a window that may not exist; false when it does not.
bool QueryWindow(Display* display, Window window, XWindowAttributes& attributes) {
  XSync(display, False);
  lookupFailed = false;
  const auto previous = XSetErrorHandler(NoteLookupError);
  const Status status = XGetWindowAttributes(display, window, &attributes);
  XSync(display, False);
  XSetErrorHandler(previous);
  return status != 0 && !lookupFailed;
}

struct UsageFailure {
  std::string message;
};

Window CreateOwnWindow(Display* display, const X11Options& options, Atom deleteWindow) {
  const int screen = DefaultScreen(display);
  const std::int32_t width = options.windowWidth > 0 ? options.windowWidth : kDefaultWindowWidth;
  const std::int32_t height =
      options.windowHeight > 0 ? options.windowHeight : kDefaultWindowHeight;
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(display, screen);
  attributes.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask;
  const Window window =
      XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                    static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWBackPixel | CWEventMask, &attributes);
  XStoreName(display, window, "Tovarin");
  XClassHint hint{const_cast<char*>("tovarin"), const_cast<char*>("Tovarin")};
  XSetClassHint(display, window, &hint);
  XSetWMProtocols(display, window, &deleteWindow, 1);
  XMapWindow(display, window);
  return window;
}

// The virtual root: on desktops that draw their own root window (the __SWM_VROOT convention),
// the child of the real root that stands for it; else the real root.
Window VirtualRoot(Display* display) {
  const Window root = DefaultRootWindow(display);
  const Atom vroot = XInternAtom(display, "__SWM_VROOT", True);
  if (vroot == None) return root;
  Window rootReturn = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) == 0) return root;
  Window found = root;
  for (unsigned int i = 0; i < count && found == root; ++i) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], vroot, 0, 1, False, XA_WINDOW, &type, &format,
                           &items, &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && items == 1 && data != nullptr) {
      found = *reinterpret_cast<Window*>(data);
    }
    if (data != nullptr) XFree(data);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// The window to draw on, chosen by the mode.
Window TargetWindow(Display* display, const X11Options& options) {
  if (options.mode == X11Mode::kWindowId) return static_cast<Window>(options.windowId);
  if (const char* text = std::getenv("XSCREENSAVER_WINDOW"); text != nullptr && *text != '\0') {
    const std::optional<std::uint64_t> id = ParseWindowId(text);
    if (!id) {
      throw UsageFailure{"XSCREENSAVER_WINDOW is not a window id: '" + std::string(text) + "'"};
    }
    return static_cast<Window>(*id);
  }
  return VirtualRoot(display);
}

std::uint32_t ResolveColor(Display* display, const std::string& text) {
  if (const std::optional<std::uint32_t> rgb = ParseHexColor(text)) return *rgb;
  XColor color{};
  if (XParseColor(display, DefaultColormap(display, DefaultScreen(display)), text.c_str(),
                  &color) == 0) {
    throw UsageFailure{"-color: unknown colour '" + text + "'"};
  }
  return (std::uint32_t{color.red} >> 8 << 16) | (std::uint32_t{color.green} >> 8 << 8) |
         (std::uint32_t{color.blue} >> 8);
}

struct CloseDisplay {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

int Run(X11Options& options) {
  // First of all, so that a stop asked for during start-up is seen by the loop.
  if (!InstallStopSignals()) {
    std::perror("tovarin: signals");
    return 1;
  }
  Display* display = XOpenDisplay(options.display.empty() ? nullptr : options.display.c_str());
  if (display == nullptr) {
    std::fprintf(stderr, "tovarin: cannot open display '%s'\n",
                 XDisplayName(options.display.empty() ? nullptr : options.display.c_str()));
    return 1;
  }
  // Closed last, also when a bad value is found after opening it.
  const std::unique_ptr<Display, CloseDisplay> connection(display);
  if (!options.color.empty()) SetColorOverride(options, ResolveColor(display, options.color));

  const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  const bool own = options.mode == X11Mode::kWindow;
  const Window window =
      own ? CreateOwnWindow(display, options, deleteWindow) : TargetWindow(display, options);
  XWindowAttributes attributes;
  if (!QueryWindow(display, window, attributes)) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", window);
    throw UsageFailure{std::string(options.mode == X11Mode::kWindowId ? "-window-id " : "-root: ") +
                       id + ": no such window"};
  }
  if (!own) XSelectInput(display, window, ExposureMask | StructureNotifyMask);

  // A new saver window's creation: settings, tables, frames, recolouring.
  SaverState state;
  const std::string path = FileSettingsStore::DefaultPath();
  std::unique_ptr<SettingsStore> file;
  if (path.empty()) {
    file = std::make_unique<MemorySettingsStore>();
  } else {
    file = std::make_unique<FileSettingsStore>(path);
  }
  OverrideSettingsStore store(*file, options.overrides);
  LoadSaverAssets(state, store);
  const SaverSettings settings = state.settings;  // before the field caps Girls in memory
  const PreviewIconImages icons = LoadPreviewIconImages();
  auto drawing =
      std::make_unique<X11Canvas>(display, window, state.frames, icons, ImageScale(settings),
                                  PreviewIconSize(settings), !options.noShm);
  X11Canvas& canvas = *drawing;
  const std::int64_t period = TickPeriodNs(settings.Speed);

  std::int32_t width = attributes.width, height = attributes.height;
  bool viewable = !own && attributes.map_state == IsViewable;
  bool ticking = false;
  std::int64_t deadline = 0;
  std::uint64_t ticks = 0;  // since the last layout
  // Monotonic times for the status line: the first layout ready to tick, the first tick
  // on the server, the last layout ready to tick.
  std::int64_t readyNs = 0, firstFrameNs = 0, startedNs = 0;

  const auto report = [&] {
    XSync(display, False);
    std::printf(
        "tovarin: window 0x%lx size %dx%d ticks %llu draws %llu shm %d ready-ns %lld "
        "first-frame-ns %lld started-ns %lld report-ns %lld\n",
        window, width, height, static_cast<unsigned long long>(ticks),
        static_cast<unsigned long long>(canvas.draws()), canvas.shared() ? 1 : 0,
        static_cast<long long>(readyNs), static_cast<long long>(firstFrameNs),
        static_cast<long long>(startedNs), static_cast<long long>(MonotonicNs()));
    std::fflush(stdout);
  };
  const auto startTicking = [&] {
    ticks = 0;
    ticking = true;
    startedNs = MonotonicNs();
    deadline = startedNs + period;
    if (readyNs == 0) readyNs = startedNs;
    if (options.ticks && *options.ticks == 0) {
      ticking = false;
      report();
    }
  };
  // Seeds and lays out the field (or the preview) for the window's size, as a new saver
  // window does, on a black window.
  const auto layOut = [&] {
    state.settings = settings;
    state.field = {};
    state.preview = {};
    if (options.seed) {
      state.random.state = *options.seed;
    } else {
      SeedRandom(state.random, std::time(nullptr));
    }
    LayOutSaver(state, options.preview, {0, 0, width, height});
    if (viewable) {
      canvas.FillBlack(0, 0, width, height);
      startTicking();
    }
  };
  layOut();

  bool running = true;
  const int serverFd = ConnectionNumber(display);
  while (running) {
    while (running && XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      switch (event.type) {
        case Expose:
          // What the server lost turns black, as an erased background; walkers show again
          // when they are next drawn.
          if (event.xexpose.window == window) {
            canvas.FillBlack(event.xexpose.x, event.xexpose.y, event.xexpose.width,
                             event.xexpose.height);
            if (!viewable) {
              viewable = true;
              canvas.FillBlack(0, 0, width, height);
              startTicking();
            }
          }
          break;
        case MapNotify:
          if (event.xmap.window == window && !viewable && !own) {
            viewable = true;
            canvas.FillBlack(0, 0, width, height);
            startTicking();
          }
          break;
        case ConfigureNotify:
          if (event.xconfigure.window == window &&
              (event.xconfigure.width != width || event.xconfigure.height != height)) {
            width = event.xconfigure.width;
            height = event.xconfigure.height;
            layOut();
          }
          break;
        case DestroyNotify:
          if (event.xdestroywindow.window == window) running = false;
          break;
        case KeyPress:
          if (own) running = false;
          break;
        case ClientMessage:
          if (own && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) running = false;
          break;
        default:
          break;
      }
    }
    if (!running) break;

    if (ticking && (options.noThrottle || MonotonicNs() >= deadline)) {
      if (options.preview) {
        TickPreview(state, canvas);
      } else {
        TickWalkers(state, canvas);
      }
      ++ticks;
      if (firstFrameNs == 0) {
        XSync(display, False);
        firstFrameNs = MonotonicNs();
      }
      deadline = NextTickDeadline(deadline, period, MonotonicNs());
      if (options.ticks && ticks >= *options.ticks) {
        ticking = false;
        report();
      }
    }

    XFlush(display);
    pollfd fds[2] = {{serverFd, POLLIN, 0}, {signalPipe[0], POLLIN, 0}};
    timespec wait{};
    timespec* timeout = nullptr;
    if (ticking) {
      // Unthrottled, the wait is zero: it only looks for events and stop signals.
      const std::int64_t left =
          options.noThrottle ? 0 : std::max<std::int64_t>(0, deadline - MonotonicNs());
      wait.tv_sec = static_cast<time_t>(left / 1000000000);
      wait.tv_nsec = static_cast<long>(left % 1000000000);
      timeout = &wait;
    }
    if (ppoll(fds, 2, timeout, nullptr) < 0 && errno != EINTR) {
      std::perror("tovarin: poll");
      break;
    }
    if ((fds[1].revents & POLLIN) != 0) running = false;
  }

  // The window may be gone already (its owner destroys it before stopping the saver), so
  // the clean-up ignores errors.
  XSetErrorHandler(NoteLookupError);
  drawing.reset();
  if (own) XDestroyWindow(display, window);
  return 0;
}

}  // namespace
}  // namespace tovarin

int main(int argc, char** argv) {
  using namespace tovarin;
  try {
    X11Options options = ParseX11Options(std::vector<std::string_view>(argv + 1, argv + argc));
    if (options.help) {
      std::fputs(X11Usage().c_str(), stdout);
      return 0;
    }
    return Run(options);
  } catch (const X11UsageError& error) {
    std::fprintf(stderr, "tovarin: %s\n", error.message.c_str());
    return 2;
  } catch (const UsageFailure& error) {
    std::fprintf(stderr, "tovarin: %s\n", error.message.c_str());
    return 2;
  }
}

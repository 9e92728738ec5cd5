// tovarin: the saver for X11, as an XScreenSaver hack (-root, -window-id) or in a window of
// its own (-window). The shell owns the process: the stop signals, the one X error trap, the
// window, the loop and the status line; the hack (x11/hack.h) draws. One process lays out one
// field in one window and ticks it once a Speed period on the monotonic clock until it is
// told to stop: SIGTERM or SIGINT, or in its own window a key press or the window manager's
// close. Like every hack it answers a stop signal by dying of it after its clean-up, and it
// ends quietly with status 0 when the window it draws on goes away.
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
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/version.h"
#include "posix/clock.h"
#include "posix/stop_signals.h"
#include "x11/options.h"
#include "x11/saver_window.h"
#include "x11/x_error_trap.h"

namespace tovarin {
namespace {

constexpr std::int32_t kDefaultWindowWidth = 1024;
constexpr std::int32_t kDefaultWindowHeight = 768;

// A bad value found once the display is open: one line, and status 2, as a bad option.
struct UsageFailure {
  std::string message;
};

struct CloseDisplay {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

// Why XOpenDisplay failed, in one line: no name, a screen the server does not have, or a
// server that cannot be reached.
std::string NoDisplayMessage(const HackOptions& options) {
  const char* environment = std::getenv("DISPLAY");
  if (options.display.empty() && (environment == nullptr || *environment == '\0')) {
    return "no display: DISPLAY is not set and no -display was given";
  }
  const std::string name =
      XDisplayName(options.display.empty() ? nullptr : options.display.c_str());
  // host:display.screen: a server that answers without the screen asked for.
  const std::size_t colon = name.rfind(':');
  const std::size_t dot = name.find('.', colon == std::string::npos ? 0 : colon);
  if (colon != std::string::npos && dot != std::string::npos) {
    const std::string server = name.substr(0, dot);
    if (const std::unique_ptr<Display, CloseDisplay> answered(XOpenDisplay(server.c_str()));
        answered) {
      const int count = ScreenCount(answered.get());
      return "display '" + ShowArgument(name) + "' has no screen " +
             ShowArgument(name.substr(dot + 1)) + ": the server at '" + ShowArgument(server) +
             (count == 1 ? "' has screen 0 only"
                         : "' has screens 0 to " + std::to_string(count - 1));
    }
  }
  return "cannot reach the X server of display '" + ShowArgument(name) +
         "' (is it running, and may this user connect to it?)";
}

// -color: #RRGGBB or a colour the server knows by name. An unknown one is a typo that must
// not stop the saver (XScreenSaver's panel passes what was typed): one line, and the default.
void ResolveColor(Display* display, HackOptions& options) {
  if (options.color.empty()) return;
  std::optional<std::uint32_t> rgb = ParseHexColor(options.color);
  XColor color{};
  if (!rgb && XParseColor(display, DefaultColormap(display, DefaultScreen(display)),
                          options.color.c_str(), &color) != 0) {
    rgb = (std::uint32_t{color.red} >> 8 << 16) | (std::uint32_t{color.green} >> 8 << 8) |
          (std::uint32_t{color.blue} >> 8);
  }
  if (!rgb) {
    const SettingOption& option =
        *std::find_if(kSettingOptions.begin(), kSettingOptions.end(),
                      [](const SettingOption& o) { return o.kind == OptionKind::kColor; });
    std::fprintf(stderr, "tovarin: -color: unknown colour '%s': using the default %s\n",
                 ShowArgument(options.color).c_str(), SettingOptionDefaultText(option).c_str());
    rgb = SettingOptionDefault(option);
  }
  SetColorOverride(options, *rgb);
}

// A TrueColor visual of the screen for the own window: the default one when it is, else the
// deepest offered; null when there is none.
Visual* TrueColorVisual(Display* display, int screen, int& depth) {
  Visual* visual = DefaultVisual(display, screen);
  depth = DefaultDepth(display, screen);
  if (visual->c_class == TrueColor) return visual;
  for (const int wanted : {24, 32, 16, 15, 8}) {
    XVisualInfo info{};
    if (XMatchVisualInfo(display, screen, wanted, TrueColor, &info) != 0) {
      depth = info.depth;
      return info.visual;
    }
  }
  return nullptr;
}

// The own window: black, 4:3 by default, placed where -geometry says (the window manager
// otherwise places it), drawn through a TrueColor visual.
Window CreateOwnWindow(Display* display, const HackOptions& options, Atom deleteWindow) {
  const int screen = DefaultScreen(display);
  std::int32_t width = kDefaultWindowWidth, height = kDefaultWindowHeight;
  const std::int64_t screenWidth = DisplayWidth(display, screen);
  const std::int64_t screenHeight = DisplayHeight(display, screen);
  if (options.windowWidth > 0) {
    width = options.windowWidth;
    height = options.windowHeight;
  } else {
    // The default keeps its 4:3 shape and fits nine tenths of the screen, leaving room for
    // the window manager's frame and panels.
    const std::int64_t roomWidth = screenWidth * 9 / 10, roomHeight = screenHeight * 9 / 10;
    if (width > roomWidth || height > roomHeight) {
      const std::int64_t side = std::min(roomWidth * 3, roomHeight * 4);  // 12ths of 4:3
      width = static_cast<std::int32_t>(std::max<std::int64_t>(side / 3, 1));
      height = static_cast<std::int32_t>(std::max<std::int64_t>(side / 4, 1));
    }
  }
  std::int64_t x = 0, y = 0;
  if (options.windowPlaced) {
    x = options.windowXFromRight ? screenWidth - width - options.windowX : options.windowX;
    y = options.windowYFromBottom ? screenHeight - height - options.windowY : options.windowY;
  }

  XSetWindowAttributes attributes{};
  unsigned long mask = CWBackPixel | CWEventMask;
  attributes.background_pixel = BlackPixel(display, screen);
  attributes.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask;
  int depth = CopyFromParent;
  Visual* visual = TrueColorVisual(display, screen, depth);
  if (visual == nullptr || visual == DefaultVisual(display, screen)) {
    visual = CopyFromParent;
    depth = CopyFromParent;
  } else {
    // Another visual than the root's needs a colormap and a border pixel of its own.
    attributes.colormap = XCreateColormap(display, RootWindow(display, screen), visual, AllocNone);
    attributes.background_pixel = 0;
    attributes.border_pixel = 0;
    mask |= CWColormap | CWBorderPixel;
  }
  const Window window =
      XCreateWindow(display, RootWindow(display, screen), static_cast<int>(x), static_cast<int>(y),
                    static_cast<unsigned>(width), static_cast<unsigned>(height), 0, depth,
                    InputOutput, visual, mask, &attributes);
  XStoreName(display, window, "Tovarin");
  XClassHint hint{const_cast<char*>("tovarin"), const_cast<char*>("Tovarin")};
  XSetClassHint(display, window, &hint);
  if (options.windowPlaced) {
    // The user's place, which a window manager keeps.
    XSizeHints size{};
    size.flags = USPosition | USSize | PWinGravity;
    size.x = static_cast<int>(x);
    size.y = static_cast<int>(y);
    size.width = width;
    size.height = height;
    size.win_gravity = options.windowXFromRight
                           ? (options.windowYFromBottom ? SouthEastGravity : NorthEastGravity)
                           : (options.windowYFromBottom ? SouthWestGravity : NorthWestGravity);
    XSetWMNormalHints(display, window, &size);
  }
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

// The window to draw on under -root and -window-id, and how a message names it: as typed.
Window TargetWindow(Display* display, const HackOptions& options, std::string& named) {
  if (options.mode == HackMode::kWindowId) {
    named = "-window-id " + ShowArgument(options.windowIdText);
    return static_cast<Window>(options.windowId);
  }
  if (const char* text = std::getenv("XSCREENSAVER_WINDOW"); text != nullptr && *text != '\0') {
    const std::optional<std::uint64_t> id = ParseWindowId(text);
    if (!id) {
      throw UsageFailure{"XSCREENSAVER_WINDOW is not a window id: '" + ShowArgument(text) + "'"};
    }
    named = "-root: XSCREENSAVER_WINDOW " + ShowArgument(text);
    return static_cast<Window>(*id);
  }
  const Window root = VirtualRoot(display);
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", root);
  named = std::string("-root: ") + id;
  return root;
}

// Monotonic times for the status line: the first layout ready to tick, the first tick on the
// server.
struct StatusTimes {
  std::int64_t readyNs = 0, firstFrameNs = 0;
};

// The status line of -ticks, for tests and measurements, once the server has drawn.
void PrintStatus(const SaverWindow& window, const StatusTimes& times) {
  XSync(window.display, False);
  std::printf(
      "tovarin: window 0x%lx size %dx%d ticks %llu draws %llu shm %d ready-ns %lld "
      "first-frame-ns %lld started-ns %lld report-ns %lld fps-box %dx%d\n",
      window.window, window.width, window.height,
      static_cast<unsigned long long>(window.saver->ticks()),
      static_cast<unsigned long long>(window.canvas->draws()), window.canvas->shared() ? 1 : 0,
      static_cast<long long>(times.readyNs), static_cast<long long>(times.firstFrameNs),
      static_cast<long long>(window.startedNs), static_cast<long long>(MonotonicNs()),
      window.fps ? window.fps->width() : 0, window.fps ? window.fps->height() : 0);
  std::fflush(stdout);
}

// Whether `event` ends the run: the window destroyed, or in the own window a key or the
// window manager's close.
bool EndsRun(const XEvent& event, Window window, bool own, Atom deleteWindow) {
  switch (event.type) {
    case DestroyNotify:
      return event.xdestroywindow.window == window;
    case KeyPress:
      return own;
    case ClientMessage:
      return own && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow;
    default:
      return false;
  }
}

// Events, ticks and stop signals until the run ends; returns the exit status.
int Loop(SaverWindow& window, XErrorTrap& trap, bool own, Atom deleteWindow) {
  Display* display = window.display;
  StatusTimes times;
  const int serverFd = ConnectionNumber(display);
  for (;;) {
    // Quietly when the window is gone, with one line and status 1 for any other error.
    switch (trap.Check()) {
      case XErrorTrap::Verdict::kClean:
        break;
      case XErrorTrap::Verdict::kWindowGone:
        return 0;
      case XErrorTrap::Verdict::kFailed:
        std::fprintf(stderr, "tovarin: %s\n", trap.line());
        return 1;
    }
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (EndsRun(event, window.window, own, deleteWindow)) return 0;
      SaverWindowEvent(window, event);
    }
    if (times.readyNs == 0) times.readyNs = window.startedNs;
    const std::int64_t deadline = SaverWindowDraw(window, MonotonicNs());
    if (times.firstFrameNs == 0 && window.saver->ticks() > 0) {
      XSync(display, False);
      times.firstFrameNs = MonotonicNs();
    }
    if (window.reportDue) {
      window.reportDue = false;
      PrintStatus(window, times);
    }

    XFlush(display);
    pollfd fds[2] = {{serverFd, POLLIN, 0}, {StopSignalFd(), POLLIN, 0}};
    timespec wait{};
    timespec* timeout = nullptr;
    if (deadline != kNoDeadline) {
      const std::int64_t left = std::max<std::int64_t>(0, deadline - MonotonicNs());
      wait.tv_sec = static_cast<time_t>(left / 1000000000);
      wait.tv_nsec = static_cast<long>(left % 1000000000);
      timeout = &wait;
    }
    if (ppoll(fds, 2, timeout, nullptr) < 0 && errno != EINTR) {
      std::perror("tovarin: poll");
      return 0;
    }
    if ((fds[1].revents & POLLIN) != 0) return 0;
  }
}

int Run(HackOptions& options) {
  Display* display = XOpenDisplay(options.display.empty() ? nullptr : options.display.c_str());
  if (display == nullptr) {
    std::fprintf(stderr, "tovarin: %s\n", NoDisplayMessage(options).c_str());
    return 1;
  }
  // The trap outlives the connection, which is closed first, also when a bad value is found
  // after opening it.
  XErrorTrap trap(display);
  const std::unique_ptr<Display, CloseDisplay> connection(display);
  ResolveColor(display, options);

  const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  const bool own = options.mode == HackMode::kWindow;
  std::string named = "-window";
  const Window window =
      own ? CreateOwnWindow(display, options, deleteWindow) : TargetWindow(display, options, named);
  trap.Watch(window);
  XWindowAttributes attributes;
  if (!trap.QueryWindow(window, attributes)) throw UsageFailure{named + ": no such window"};
  if (attributes.c_class == InputOutput && attributes.visual->c_class == DirectColor) {
    throw std::runtime_error(named +
                             ": the window's visual is DirectColor, which tovarin cannot draw "
                             "through");
  }

  std::unique_ptr<SaverWindow, decltype(&SaverWindowFree)> saver(
      SaverWindowInit(display, window, attributes, options, trap), SaverWindowFree);
  // From here on the loop sees stop signals through the pipe.
  TakeStopSignalsInLoop();
  const int status = Loop(*saver, trap, own, deleteWindow);

  // The window may be gone already (its owner destroys it before stopping the saver), so
  // the clean-up ignores errors. Detaching the shared memory syncs with the server.
  trap.IgnoreAll();
  saver.reset();
  if (own) XDestroyWindow(display, window);
  XSync(display, False);
  return status;
}

}  // namespace
}  // namespace tovarin

int main(int argc, char** argv) {
  using namespace tovarin;
  // First of all, so that a stop signal is never ignored.
  if (!InstallStopSignals()) {
    std::perror("tovarin: signals");
    return 1;
  }
  try {
    HackOptions options = ParseHackOptions(std::vector<std::string_view>(argv + 1, argv + argc));
    if (options.help) {
      std::fputs(HackUsage().c_str(), stdout);
      return 0;
    }
    if (options.version) {
      std::puts("tovarin " TOVARIN_VERSION);
      return 0;
    }
    const int status = Run(options);
    DieOfStopSignal();
    return status;
  } catch (const UsageError& error) {
    std::fprintf(stderr, "tovarin: %s\n", error.message.c_str());
    return 2;
  } catch (const UsageFailure& error) {
    std::fprintf(stderr, "tovarin: %s\n", error.message.c_str());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tovarin: %s\n", error.what());
    return 1;
  }
}

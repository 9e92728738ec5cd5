// tovarin: the saver for X11, as an XScreenSaver hack (-root, -window-id) or in a window of
// its own (-window). One process lays out one field in one window and ticks it once a Speed
// period on the monotonic clock until it is told to stop: SIGTERM or SIGINT, or in its own
// window a key press or the window manager's close. Like every hack it answers a stop signal
// by dying of it after its clean-up, and it ends quietly with status 0 when the window it
// draws on goes away.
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
#include <ctime>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/memory_store.h"
#include "core/saver_animation.h"
#include "core/software_canvas.h"
#include "posix/file_store.h"
#include "posix/options.h"
#include "x11/canvas.h"
#include "x11/monitors.h"

namespace tovarin {
namespace {

constexpr std::int32_t kDefaultWindowWidth = 1024;
constexpr std::int32_t kDefaultWindowHeight = 768;

// Stop signals. Until the main loop runs, a stop signal ends the process at once by its
// default action, so that no blocking call of the start-up (a slow settings file, a server
// that does not answer) can make it deaf; from then on the handler only writes the signal
// to a pipe that the loop polls, and the process dies of the first signal after its
// clean-up. A clean-up takes milliseconds; one that waits on a server that has stopped
// answering is cut short after kStopGraceSeconds by an alarm that dies of the same signal
// (the shared memory was marked for removal when it was made, so nothing is left behind).
// Only the main thread sets loopRunning, and only the handler sets stopSignal.
constexpr unsigned kStopGraceSeconds = 2;
int signalPipe[2] = {-1, -1};
volatile sig_atomic_t loopRunning = 0;
volatile sig_atomic_t stopSignal = 0;

void OnStopSignal(int signal) {
  if (loopRunning == 0) {
    // The signal stays blocked until this handler returns, and is then taken by default.
    std::signal(signal, SIG_DFL);
    raise(signal);
    return;
  }
  const int saved = errno;
  if (stopSignal == 0) {
    stopSignal = signal;
    alarm(kStopGraceSeconds);
  }
  const char byte = 1;
  [[maybe_unused]] const ssize_t wrote = write(signalPipe[1], &byte, 1);
  errno = saved;
}

void OnStopGraceOver(int) {
  std::signal(stopSignal, SIG_DFL);
  raise(stopSignal);
}

bool InstallStopSignals() {
  if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGINT);
  action.sa_flags = SA_RESTART;
  struct sigaction grace {};
  grace.sa_handler = OnStopGraceOver;
  sigemptyset(&grace.sa_mask);
  grace.sa_flags = SA_RESTART;
  // A write to a server that has gone must fail with EPIPE, so that Xlib reports the lost
  // connection, rather than end the process by SIGPIPE.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  return sigaction(SIGTERM, &action, nullptr) == 0 && sigaction(SIGINT, &action, nullptr) == 0 &&
         sigaction(SIGALRM, &grace, nullptr) == 0 && sigaction(SIGPIPE, &ignore, nullptr) == 0;
}

// Dies of the stop signal that ended the run, as its parent expects of a hack.
void DieOfStopSignal() {
  const int signal = stopSignal;
  if (signal == 0) return;
  std::fflush(stdout);
  std::fflush(stderr);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
}

// X errors, noted by the handler for the main loop: Xlib's own handler would print several
// lines and exit with status 1, but a window that its owner destroys while we draw on it
// is the normal end of a preview. The handler makes no requests.
Window targetWindow = None;
bool targetGone = false;      // BadDrawable or BadWindow naming the target: it is no more
bool targetInDoubt = false;   // BadMatch, or BadDrawable or BadWindow naming something else
bool otherErrorSeen = false;  // anything else
char errorLine[256] = "";     // the first error that did not name the target as gone

int OnXError(Display* display, XErrorEvent* error) {
  const bool noSuchWindow = error->error_code == BadDrawable || error->error_code == BadWindow;
  if (noSuchWindow && error->resourceid == targetWindow) {
    targetGone = true;
    return 0;
  }
  if (!targetInDoubt && !otherErrorSeen) {
    // Both texts come from Xlib's local error database, not from the server.
    char text[128] = "", number[16], request[64] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::snprintf(number, sizeof number, "%u", unsigned{error->request_code});
    XGetErrorDatabaseText(display, "XRequest", number, number, request, sizeof request);
    std::snprintf(errorLine, sizeof errorLine,
                  "X error: %s in request %s (minor %u) on resource 0x%lx", text, request,
                  unsigned{error->minor_code}, error->resourceid);
  }
  (noSuchWindow || error->error_code == BadMatch ? targetInDoubt : otherErrorSeen) = true;
  return 0;
}

// A lost connection cannot be recovered from: one line, and status 1. Nothing is left
// behind: the shared memory was marked for removal when it was made.
const char* displayName = "";
int OnXIOError(Display*) {
  std::fprintf(stderr, "tovarin: lost the connection to the X server %s\n", displayName);
  std::fflush(stdout);
  _exit(1);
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

Window CreateOwnWindow(Display* display, const HackOptions& options, Atom deleteWindow) {
  const int screen = DefaultScreen(display);
  std::int32_t width = kDefaultWindowWidth, height = kDefaultWindowHeight;
  if (options.windowWidth > 0) {
    width = options.windowWidth;
    height = options.windowHeight;
  } else {
    // The default keeps its 4:3 shape and fits nine tenths of the screen, leaving room for
    // the window manager's frame and panels.
    const std::int64_t roomWidth = DisplayWidth(display, screen) * 9 / 10;
    const std::int64_t roomHeight = DisplayHeight(display, screen) * 9 / 10;
    if (width > roomWidth || height > roomHeight) {
      const std::int64_t side = std::min(roomWidth * 3, roomHeight * 4);  // 12ths of 4:3
      width = static_cast<std::int32_t>(std::max<std::int64_t>(side / 3, 1));
      height = static_cast<std::int32_t>(std::max<std::int64_t>(side / 4, 1));
    }
  }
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
Window TargetWindow(Display* display, const HackOptions& options) {
  if (options.mode == HackMode::kWindowId) return static_cast<Window>(options.windowId);
  if (const char* text = std::getenv("XSCREENSAVER_WINDOW"); text != nullptr && *text != '\0') {
    const std::optional<std::uint64_t> id = ParseWindowId(text);
    if (!id) {
      throw UsageFailure{"XSCREENSAVER_WINDOW is not a window id: '" + ShowArgument(text) + "'"};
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
    throw UsageFailure{"-color: unknown colour '" + ShowArgument(text) + "'"};
  }
  return (std::uint32_t{color.red} >> 8 << 16) | (std::uint32_t{color.green} >> 8 << 8) |
         (std::uint32_t{color.blue} >> 8);
}

struct CloseDisplay {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

std::int64_t ProcessCpuNs() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Why XOpenDisplay failed, in one line.
std::string NoDisplayMessage(const HackOptions& options) {
  const char* environment = std::getenv("DISPLAY");
  if (options.display.empty() && (environment == nullptr || *environment == '\0')) {
    return "no display: DISPLAY is not set and no -display was given";
  }
  return std::string("cannot reach the X server of display '") +
         XDisplayName(options.display.empty() ? nullptr : options.display.c_str()) +
         "' (is it running, and may this user connect to it?)";
}

int Run(HackOptions& options) {
  Display* display = XOpenDisplay(options.display.empty() ? nullptr : options.display.c_str());
  if (display == nullptr) {
    std::fprintf(stderr, "tovarin: %s\n", NoDisplayMessage(options).c_str());
    return 1;
  }
  // Closed last, also when a bad value is found after opening it.
  const std::unique_ptr<Display, CloseDisplay> connection(display);
  displayName = DisplayString(display);
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);
  if (!options.color.empty()) SetColorOverride(options, ResolveColor(display, options.color));

  const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  const bool own = options.mode == HackMode::kWindow;
  const Window window =
      own ? CreateOwnWindow(display, options, deleteWindow) : TargetWindow(display, options);
  targetWindow = window;
  XWindowAttributes attributes;
  if (!QueryWindow(display, window, attributes)) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", window);
    throw UsageFailure{
        std::string(options.mode == HackMode::kWindowId ? "-window-id " : "-root: ") + id +
        ": no such window"};
  }
  if (!own) XSelectInput(display, window, ExposureMask | StructureNotifyMask);

  // A new saver window's creation: settings, tables, frames, recolouring. Under XScreenSaver
  // its settings panel builds the command line, so the options over the defaults are all
  // there is to it, and a settings file left from -window runs must not change the picture.
  SaverState state;
  const std::string path = UsesSettingsFile(options, std::getenv("XSCREENSAVER_WINDOW"))
                               ? FileSettingsStore::DefaultPath()
                               : std::string();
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
      std::make_unique<X11Canvas>(display, window, attributes, state.frames, icons,
                                  ImageScale(settings), PreviewIconSize(settings), !options.noShm);
  X11Canvas& canvas = *drawing;
  std::unique_ptr<X11FpsOverlay> fps;
  if (options.fps) fps = std::make_unique<X11FpsOverlay>(display, window, attributes);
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
        "first-frame-ns %lld started-ns %lld report-ns %lld fps-box %dx%d\n",
        window, width, height, static_cast<unsigned long long>(ticks),
        static_cast<unsigned long long>(canvas.draws()), canvas.shared() ? 1 : 0,
        static_cast<long long>(readyNs), static_cast<long long>(firstFrameNs),
        static_cast<long long>(startedNs), static_cast<long long>(MonotonicNs()),
        fps ? fps->width() : 0, fps ? fps->height() : 0);
    std::fflush(stdout);
  };
  const auto startTicking = [&] {
    ticks = 0;
    ticking = true;
    startedNs = MonotonicNs();
    deadline = startedNs + period;
    if (readyNs == 0) readyNs = startedNs;
    if (fps) fps->Restart(startedNs, ProcessCpuNs());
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
    // Full screen, a field for each XRandR monitor the window spans (none: one field).
    const std::vector<Rect> monitors =
        options.preview ? std::vector<Rect>{} : WindowMonitors(display, window, width, height);
    LayOutSaver(state, options.preview, {0, 0, width, height}, monitors);
    if (viewable) {
      canvas.FillBlack(0, 0, width, height);
      startTicking();
    }
  };
  layOut();

  // From here on the loop sees stop signals through the pipe.
  loopRunning = 1;
  bool running = true;
  int status = 0;
  const int serverFd = ConnectionNumber(display);
  // Ends the run when the X error handler saw something: quietly when the window is gone,
  // with one line and status 1 for anything else.
  const auto checkErrors = [&] {
    if (!targetGone && !targetInDoubt && !otherErrorSeen) return;
    running = false;
    XWindowAttributes still;
    if (targetGone || (!otherErrorSeen && !QueryWindow(display, window, still))) return;
    std::fprintf(stderr, "tovarin: %s\n", errorLine);
    status = 1;
  };
  while (running) {
    checkErrors();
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
      TickSaver(state, options.preview, canvas);
      ++ticks;
      if (fps) fps->Frame(MonotonicNs(), ProcessCpuNs(), height);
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
  // the clean-up ignores errors. Detaching the shared memory syncs with the server.
  XSetErrorHandler(NoteLookupError);
  fps.reset();
  drawing.reset();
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

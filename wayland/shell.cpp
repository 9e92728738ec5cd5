// tovarin-wayland: the saver as a native Wayland client. Full screen (the default) it puts one
// full-screen xdg-shell toplevel on every output, as swayidle and its kin start it; --window
// makes one ordinary toplevel; --background and --overlay put a wlr-layer-shell surface on
// every output, as a live wallpaper or above all windows. The globals, outputs and input are
// wayland/globals.cpp's, the surfaces and what they show wayland/surfaces.cpp's.
//
// The shell owns the connection, the clock, the signals and the errors. It ends with status 0
// on input where the mode ends on input (also input that a locker took: wayland/idle_watch.h)
// and when the compositor closes a surface; with one line and status 1 when the compositor
// cannot be reached, does not answer within kStartDeadlineNs, goes away or reports an error;
// and by dying of SIGTERM or SIGINT after its clean-up. A full-screen or overlaid saver is
// the only one of its compositor: a second one ends at once with one line and status 0.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/memory_store.h"
#include "core/saver_animation.h"
#include "core/schedule.h"
#include "core/version.h"
#include "posix/clock.h"
#include "posix/file_store.h"
#include "posix/options.h"
#include "posix/stop_signals.h"
#include "wayland/client.h"
#include "wayland/idle_watch.h"
#include "wayland/options.h"
#include "wayland/saver_window.h"
#include "wayland/surfaces.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace tovarin::wayland {

namespace {

constexpr const char* kProgram = "tovarin-wayland";
constexpr std::int64_t kReadEveryNs = 150'000'000;
// From the connection to the answer of the start-up's round trips.
constexpr std::int64_t kStartDeadlineNs = 5'000'000'000;

const char* ModeName(WaylandMode mode) {
  switch (mode) {
    case WaylandMode::kFullScreen:
      return "full-screen";
    case WaylandMode::kWindow:
      return "window";
    case WaylandMode::kBackground:
      return "background";
    case WaylandMode::kOverlay:
      return "overlay";
  }
  return "";
}

// The status line of --ticks, as it stands now.
std::string StatusLine(App& app) {
  std::string sizes, scales;
  for (std::size_t i = 0; i < app.shown.size(); ++i) {
    const Surface& surface = *app.shown[i];
    sizes += (i ? "," : "") + std::to_string(surface.bufferSize.width) + "x" +
             std::to_string(surface.bufferSize.height);
    scales += (i ? "," : "") + std::to_string(surface.scale);
  }
  char line[512];
  std::snprintf(line, sizeof line,
                "%s: mode %s surfaces %zu sizes %s scales %s sprites %d ticks %llu commits %llu "
                "ready-ns %lld first-frame-ns %lld",
                kProgram, ModeName(app.mode), app.shown.size(), sizes.empty() ? "-" : sizes.c_str(),
                scales.empty() ? "-" : scales.c_str(), app.sprites ? 1 : 0,
                static_cast<unsigned long long>(app.saver->ticks()),
                static_cast<unsigned long long>(app.commits), static_cast<long long>(app.readyNs),
                static_cast<long long>(app.firstFrameNs));
  return line;
}

void OnReportSyncDone(void* data, wl_callback* callback, std::uint32_t) {
  auto& app = *static_cast<App*>(data);
  wl_callback_destroy(callback);
  app.reportSync = nullptr;
  // A layout since the line was made (the compositor's next configure) makes it stale.
  if (app.reportLayout != app.layouts) return;
  std::printf("%s report-ns %lld\n", app.reportLine.c_str(), static_cast<long long>(MonotonicNs()));
  std::fflush(stdout);
}
const wl_callback_listener kReportSyncListener = {OnReportSyncDone};

// What libwayland logged since it was last reported, each line shown as arguments are, so that
// a compositor's text cannot reach the terminal raw. A protocol error's message is kept apart
// for the line that reports the error.
struct LibwaylandLog {
  std::string lines;
  std::string protocolMessage;
  bool protocolError = false;
};
LibwaylandLog libwaylandLog;

void OnLibwaylandLog(const char* format, va_list args) {
  // libwayland's own wording of the compositor's wl_display.error.
  constexpr std::string_view kOnObject = "%s@%u: error %d: %s";
  constexpr std::string_view kOnDestroyed = "[destroyed object]: error %d: %s";
  const std::string_view shape = format;
  va_list copy;
  va_copy(copy, args);
  if (shape.starts_with(kOnObject)) {
    va_arg(copy, const char*);
    va_arg(copy, unsigned);
    va_arg(copy, int);
    const char* message = va_arg(copy, const char*);
    libwaylandLog.protocolMessage = message != nullptr ? message : "";
    libwaylandLog.protocolError = true;
  } else if (shape.starts_with(kOnDestroyed)) {
    va_arg(copy, int);
    const char* message = va_arg(copy, const char*);
    libwaylandLog.protocolMessage = message != nullptr ? message : "";
    libwaylandLog.protocolError = true;
  }
  va_end(copy);
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  std::string_view line = text;
  while (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!libwaylandLog.lines.empty()) libwaylandLog.lines += "; ";
  libwaylandLog.lines += ShowArgument(line, 200);
}

// Lines libwayland logged that no error report took: each on its own line, at once.
void ReportLibwaylandLog() {
  if (libwaylandLog.lines.empty()) return;
  std::fprintf(stderr, "%s: libwayland: %s\n", kProgram, libwaylandLog.lines.c_str());
  libwaylandLog = {};
}

// The compositor's error, a message libwayland could not read, or the lost connection, in one
// line, with what libwayland logged of it.
std::string ConnectionError(wl_display* display) {
  const int error = wl_display_get_error(display);
  const wl_interface* interface = nullptr;
  std::uint32_t id = 0;
  const std::uint32_t code = wl_display_get_protocol_error(display, &interface, &id);
  std::string text;
  // libwayland gives a wl_display error its own errno (EINVAL, ENOMEM, EFAULT), and any other
  // object's EPROTO; either way it has recorded the object.
  if (error == EPROTO || interface != nullptr || libwaylandLog.protocolError) {
    text = "the compositor reported protocol error " + std::to_string(code) + " on " +
           (interface != nullptr ? interface->name : "an object") + "@" + std::to_string(id);
    if (libwaylandLog.protocolError) {
      text += ": '" + ShowArgument(libwaylandLog.protocolMessage, 200) + "'";
    }
  } else if (error == EINVAL || error == EOVERFLOW || error == E2BIG || error == EBADMSG) {
    // EOVERFLOW: a message longer than libwayland's buffer, which no compositor sends.
    const std::string what = !libwaylandLog.lines.empty() ? libwaylandLog.lines
                             : error == EOVERFLOW         ? "one longer than Wayland allows"
                                                          : std::strerror(error);
    text = "the compositor sent a message that is not Wayland's (" + what + ")";
  } else {
    text = std::string("lost the connection to the Wayland compositor (") +
           std::strerror(error != 0 ? error : EPIPE) + ")";
  }
  libwaylandLog = {};
  return text;
}

std::string DisplayShown(const WaylandSession& session) {
  return "WAYLAND_DISPLAY='" + ShowArgument(session.display) + "'";
}

std::string NoCompositorMessage(const WaylandSession& session) {
  return "cannot reach the Wayland compositor of " + DisplayShown(session) +
         " (is it running, and is it this user's?)";
}

struct DisconnectDisplay {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};

// Settings from the file, seen through the command line (--color already resolved), as
// `tovarin -window` reads them, and the saver made of them.
std::unique_ptr<SaverWindow> LoadSaver(WaylandOptions& options) {
  // Without HOME or XDG_CONFIG_HOME there is no file: the defaults, as for the X11 window.
  const std::string path = FileSettingsStore::DefaultPath();
  std::unique_ptr<SettingsStore> file;
  if (path.empty()) {
    file = std::make_unique<MemorySettingsStore>();
  } else {
    file = std::make_unique<FileSettingsStore>(path);
  }
  OverrideSettingsStore store(*file, options.overrides);
  return std::make_unique<SaverWindow>(store, options.seed);
}

void OnRoundTripDone(void* data, wl_callback* callback, std::uint32_t) {
  wl_callback_destroy(callback);
  *static_cast<wl_callback**>(data) = nullptr;
}
const wl_callback_listener kRoundTripListener = {OnRoundTripDone};

// Sends what is queued and handles what comes until the compositor has answered it all, as
// wl_display_roundtrip does, but by `deadlineNs` (monotonic): a compositor that takes the
// connection and never answers ends the start with one line.
void RoundTrip(wl_display* display, const WaylandSession& session, std::int64_t deadlineNs) {
  wl_callback* sync = wl_display_sync(display);
  wl_callback_add_listener(sync, &kRoundTripListener, &sync);
  const auto fail = [&](std::string message) {
    if (sync != nullptr) wl_callback_destroy(sync);
    throw StartFailure{std::move(message)};
  };
  const int fd = wl_display_get_fd(display);
  while (sync != nullptr) {
    if (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0) fail(ConnectionError(display));
      continue;
    }
    short wanted = POLLIN;
    if (wl_display_flush(display) < 0) {
      if (errno != EAGAIN) {
        wl_display_cancel_read(display);
        fail(ConnectionError(display));
      }
      wanted |= POLLOUT;
    }
    const std::int64_t left = deadlineNs - MonotonicNs();
    pollfd fds[1] = {{fd, wanted, 0}};
    const int ready = left <= 0 ? 0 : poll(fds, 1, static_cast<int>((left + 999'999) / 1'000'000));
    if (ready < 0 && errno == EINTR) {
      wl_display_cancel_read(display);
      continue;
    }
    if (ready <= 0) {
      const int error = errno;
      wl_display_cancel_read(display);
      fail(ready == 0
               ? "the Wayland compositor of " + DisplayShown(session) + " did not answer within " +
                     std::to_string(kStartDeadlineNs / 1'000'000'000) + " s"
               : std::string("poll: ") + std::strerror(error));
    }
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
      wl_display_cancel_read(display);
      continue;
    }
    if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
      fail(ConnectionError(display));
    }
  }
}

// The globals, then what each output and seat says of itself, both by the start's deadline;
// without a layer shell, full screen stands in for --background and --overlay.
void BindGlobals(App& app, const WaylandSession& session, std::int64_t deadlineNs) {
  wl_display* display = app.display;
  ListenToRegistry(app);
  RoundTrip(display, session, deadlineNs);
  RoundTrip(display, session, deadlineNs);
  if (app.compositor == nullptr || app.shm == nullptr) {
    throw StartFailure{"the compositor offers no wl_compositor or wl_shm"};
  }
  if ((app.mode == WaylandMode::kBackground || app.mode == WaylandMode::kOverlay) &&
      app.layerShell == nullptr) {
    std::fprintf(stderr,
                 "%s: the compositor offers no zwlr_layer_shell_v1 for --%s: full "
                 "screen instead\n",
                 kProgram, ModeName(app.mode));
    app.mode = WaylandMode::kFullScreen;
  }
  if ((app.mode == WaylandMode::kFullScreen || app.mode == WaylandMode::kWindow) &&
      app.wmBase == nullptr) {
    throw StartFailure{"the compositor offers no xdg_wm_base (xdg-shell)"};
  }
}

// The window, or a surface on every output known now; outputs that come later get theirs when
// they are done.
void MakeSurfaces(App& app) {
  app.started = true;
  if (app.mode == WaylandMode::kWindow) {
    app.window = MakeSurface(app, nullptr);
  } else {
    for (const auto& output : app.outputs) {
      if (output->done) output->surface = MakeSurface(app, output.get());
    }
  }
}

// The compositor went away, reported an error or sent what libwayland cannot read: one line,
// and status 1.
void Lost(App& app) {
  std::fprintf(stderr, "%s: %s\n", kProgram, ConnectionError(app.display).c_str());
  app.status = 1;
  app.running = false;
}

// The tick due now, if the layout ticks and the compositor can take its picture: it wants a
// frame of a surface, and has read what was sent. Ticks due meanwhile (an output off, the
// compositor busy or stopped) are not made up: the first tick drawn after them is the one of
// now, by the schedule's rule. app.deadline becomes the next one's.
void Tick(App& app) {
  const WaylandOptions& options = *app.options;
  if (!app.ticking || app.flushBlocked) return;
  const std::int64_t now = MonotonicNs();
  if (!options.noThrottle && (now < app.deadline || !ReadyToDraw(app))) return;
  std::vector<PictureTarget> targets;
  if (!TickTargets(app, targets)) return;
  const std::uint64_t before = app.saver->ticks();
  if (options.noThrottle) {
    app.saver->Step(targets);
    app.deadline = now;
  } else {
    app.deadline = app.saver->Draw(now, targets);
  }
  if (app.saver->ticks() != before) TickDrawn(app);
  if (options.ticks && app.saver->ticks() >= *options.ticks) {
    app.ticking = false;
    app.reportDue = true;
  }
}

// With --ticks, once the last tick is in the buffers: the status line, printed when the
// compositor has answered a sync sent after it.
void AskForReport(App& app) {
  if (app.firstFrameNs == 0 && app.commits > 0) app.firstFrameNs = MonotonicNs();
  if (app.reportDue && app.reportSync == nullptr &&
      std::all_of(app.shown.begin(), app.shown.end(),
                  [](const Surface* s) { return s->damage.empty(); })) {
    app.reportDue = false;
    app.reportLine = StatusLine(app);
    app.reportLayout = app.layouts;
    app.reportSync = wl_display_sync(app.display);
    wl_callback_add_listener(app.reportSync, &kReportSyncListener, &app);
  }
}

// Sends what is queued, sleeps until the compositor writes (or, with requests left unsent,
// reads them), a stop signal comes or the next tick is due, and reads what came. False when
// the loop ends.
bool WaitAndRead(App& app, int fd) {
  wl_display* display = app.display;
  // Events queued meanwhile are handled first, so that no change waits for the next wake.
  if (wl_display_prepare_read(display) != 0) return true;
  app.flushBlocked = false;
  if (wl_display_flush(display) < 0) {
    if (errno != EAGAIN) {
      wl_display_cancel_read(display);
      Lost(app);
      return false;
    }
    app.flushBlocked = true;
  }
  // A tick that is due waits only for the compositor: its frame callback, a buffer it lets go
  // or its reading what was sent. Nothing else wakes the process then, however long that takes
  // (an output off, the compositor stopped).
  const std::int64_t now = MonotonicNs();
  const bool waiting = app.ticking && !app.options->noThrottle &&
                       (app.flushBlocked || (now >= app.deadline && !ReadyToDraw(app)));
  // While it ticks, what the compositor sends is read at each tick and at least every
  // kReadEveryNs, not as it comes: its answers to every tick (the buffers it lets go, the frame
  // callback) would wake the process again each tick. Input still ends it within that time.
  const bool batch = app.ticking && !app.options->noThrottle && !waiting;
  const short wanted = static_cast<short>((batch ? 0 : POLLIN) | (app.flushBlocked ? POLLOUT : 0));
  pollfd fds[2] = {{fd, wanted, 0}, {StopSignalFd(), POLLIN, 0}};
  timespec wait{};
  timespec* timeout = nullptr;
  if (app.ticking && !waiting) {
    std::int64_t left = std::max<std::int64_t>(0, app.deadline - now);
    if (batch) left = std::min(left, kReadEveryNs);
    wait.tv_sec = static_cast<time_t>(left / 1000000000);
    wait.tv_nsec = static_cast<long>(left % 1000000000);
    timeout = &wait;
  }
  if (ppoll(fds, 2, timeout, nullptr) < 0 && errno != EINTR) {
    wl_display_cancel_read(display);
    std::perror("tovarin-wayland: poll");
    app.status = 1;
    return false;
  }
  if (batch || (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    if (wl_display_read_events(display) < 0) {
      Lost(app);
      return false;
    }
  } else {
    wl_display_cancel_read(display);
  }
  return (fds[1].revents & POLLIN) == 0;
}

void Loop(App& app, const IdleWatch* idle) {
  wl_display* display = app.display;
  const int fd = wl_display_get_fd(display);
  while (app.running) {
    if (wl_display_dispatch_pending(display) < 0) {
      Lost(app);
      break;
    }
    ReportLibwaylandLog();
    // The person is back, and a locker (or another client) has their input.
    if (idle != nullptr && idle->Back() && app.EndsOnInput()) app.running = false;
    if (!app.running) break;
    Reshape(app);
    Tick(app);
    PresentPictures(app);
    AskForReport(app);
    if (!WaitAndRead(app, fd)) break;
  }
}

// The surfaces and buffers go before the connection; returns the run's status.
int Close(App& app) {
  app.shown.clear();
  app.window.reset();
  app.outputs.clear();
  app.seats.clear();
  if (app.closeCheck != nullptr) wl_callback_destroy(app.closeCheck);
  if (app.reportSync != nullptr) wl_callback_destroy(app.reportSync);
  if (app.layerShell != nullptr) {
    if (app.layerShellVersion >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION) {
      zwlr_layer_shell_v1_destroy(app.layerShell);
    } else {
      wl_proxy_destroy(reinterpret_cast<wl_proxy*>(app.layerShell));
    }
  }
  FreeSpriteBuffers(app);
  if (app.subcompositor != nullptr) wl_subcompositor_destroy(app.subcompositor);
  if (app.wmBase != nullptr) xdg_wm_base_destroy(app.wmBase);
  if (app.shm != nullptr) wl_shm_destroy(app.shm);
  if (app.compositor != nullptr) wl_compositor_destroy(app.compositor);
  if (app.registry != nullptr) wl_registry_destroy(app.registry);
  if (app.status == 0) wl_display_flush(app.display);
  return app.status;
}

// The one full-screen saver of a compositor: a lock on a file beside its socket, held by an
// open descriptor for the life of the process (flock: it goes with the process however that
// ends, and a second start sees it at once). The file holds the holder's pid, for the line of
// a second start; it stays when the process ends, so that no start ever locks a file that
// another is removing.
class SaverLock {
 public:
  enum class Result { kHeld, kTaken, kUnavailable };
  Result Take(const std::string& path, std::string& holder) {
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    error_ = errno;
    if (fd_ < 0) return Result::kUnavailable;
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      error_ = errno;
      const bool taken = error_ == EWOULDBLOCK;
      char pid[16] = {};
      if (taken) {
        const ssize_t got = pread(fd_, pid, sizeof pid - 1, 0);
        holder.assign(pid, got > 0 ? static_cast<std::size_t>(got) : 0);
        while (!holder.empty() && (holder.back() < '0' || holder.back() > '9')) holder.pop_back();
      }
      close(fd_);
      fd_ = -1;
      return taken ? Result::kTaken : Result::kUnavailable;
    }
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd_, 0) != 0 || pwrite(fd_, pid.data(), pid.size(), 0) < 0) {
      // The lock holds all the same; only the second start's line lacks the pid.
    }
    return Result::kHeld;
  }
  ~SaverLock() {
    if (fd_ >= 0) close(fd_);
  }
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

int Run(WaylandOptions& options) {
  const WaylandSession session =
      SessionOf(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR"));
  if (const std::string problem = session.Problem(); !problem.empty()) {
    std::fprintf(stderr, "%s: %s\n", kProgram, problem.c_str());
    return 1;
  }
  // Modes that end on input are the saver an idle manager starts: one at a time. A lock that
  // cannot be had for want of the file does not keep the saver from running.
  SaverLock lock;
  std::string lockWarning;  // said once the compositor is reached, which matters more
  if (options.mode == WaylandMode::kFullScreen || options.mode == WaylandMode::kOverlay) {
    std::string holder;
    const std::string path = session.LockPath();
    switch (lock.Take(path, holder)) {
      case SaverLock::Result::kHeld:
        break;
      case SaverLock::Result::kTaken:
        std::fprintf(stderr, "%s: a saver already runs on %s%s: this one ends\n", kProgram,
                     DisplayShown(session).c_str(),
                     holder.empty() ? "" : (" (pid " + holder + ")").c_str());
        return 0;
      case SaverLock::Result::kUnavailable:
        lockWarning = "cannot lock " + ShowArgument(path, SIZE_MAX) + " (" +
                      std::strerror(lock.error()) + "): running without the one-saver check";
        break;
    }
  }
  const std::int64_t deadlineNs = MonotonicNs() + kStartDeadlineNs;
  wl_display* display = wl_display_connect(session.display.c_str());
  if (display == nullptr) {
    std::fprintf(stderr, "%s: %s\n", kProgram, NoCompositorMessage(session).c_str());
    return 1;
  }
  const std::unique_ptr<wl_display, DisconnectDisplay> connection(display);
  if (!lockWarning.empty()) std::fprintf(stderr, "%s: %s\n", kProgram, lockWarning.c_str());

  App app;
  app.options = &options;
  app.mode = options.mode;
  app.display = display;
  app.saver = LoadSaver(options);
  std::unique_ptr<IdleWatch> idle;
  try {
    if (app.mode != WaylandMode::kWindow) idle = std::make_unique<IdleWatch>(display);
    BindGlobals(app, session, deadlineNs);
    if (idle && !(app.EndsOnInput() && idle->Start())) idle.reset();
    MakeSurfaces(app);
  } catch (const StartFailure&) {
    // Every proxy goes before the connection, also on the way out.
    app.status = 1;
    idle.reset();
    Close(app);
    throw;
  }
  TakeStopSignalsInLoop();
  Loop(app, idle.get());
  idle.reset();
  const int status = Close(app);
  ReportLibwaylandLog();
  return status;
}

}  // namespace
}  // namespace tovarin::wayland

int main(int argc, char** argv) {
  using namespace tovarin;
  using namespace tovarin::wayland;
  if (!InstallStopSignals()) {
    std::perror("tovarin-wayland: signals");
    return 1;
  }
  wl_log_set_handler_client(OnLibwaylandLog);
  try {
    WaylandOptions options =
        ParseWaylandOptions(std::vector<std::string_view>(argv + 1, argv + argc));
    if (options.help) {
      std::fputs(WaylandUsage().c_str(), stdout);
      return 0;
    }
    if (options.version) {
      std::printf("tovarin-wayland %s\n", TOVARIN_VERSION);
      return 0;
    }
    // Every option is settled before anything is connected.
    if (const std::string warning = ApplyColorOption(options, kColorDatabase); !warning.empty()) {
      std::fprintf(stderr, "tovarin-wayland: %s\n", warning.c_str());
    }
    const int status = Run(options);
    DieOfStopSignal();
    return status;
  } catch (const UsageError& error) {
    std::fprintf(stderr, "tovarin-wayland: %s\n", error.message.c_str());
    return 2;
  } catch (const StartFailure& error) {
    ReportLibwaylandLog();
    std::fprintf(stderr, "tovarin-wayland: %s\n", error.message.c_str());
    DieOfStopSignal();
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tovarin-wayland: %s\n", error.what());
    return 1;
  }
}

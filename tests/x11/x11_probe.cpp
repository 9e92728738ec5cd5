// tovarin-x11-probe: the X client the Xvfb tests drive the hack with.
//   create W H                 map a W by H window, print its id, keep it until killed
//   create-vroot W H           the same, marked as the desktop's virtual root (__SWM_VROOT)
//   create-input-only W H      the same for an InputOnly window, which nothing can draw on
//   resize ID W H              resize window ID
//   key ID | close ID          send window ID a key press, or the window manager's close
//   capture ID OUT.png         the window's pixels as PNG
//   resources ID               the server resources of the client that owns window ID, one
//                              "type count" a line, and "pixmap-bytes N"
//   watch OUT COMMAND ARGS     run COMMAND as a child and pass SIGTERM and SIGINT on to it;
//                              OUT gets "pid N" at its start and "exit N" or "signal N" at
//                              its end, then the probe ends the way the child did
//   measure W H TOVARIN ARGS   run the hack until its -ticks status line, then stop it with
//                              SIGTERM; print its whole-process CPU time next to memcpy
//                              copying the same number of W by H sprites, its resident
//                              memory, and its start-up times
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#ifdef TOVARIN_HAVE_XRES
#include <X11/extensions/XRes.h>
#endif
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "posix/clock.h"
#include "tools/png_writer.h"

namespace {

Display* Open() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "tovarin-x11-probe: cannot open display\n");
    std::exit(1);
  }
  return display;
}

Window ParseId(const char* text) { return static_cast<Window>(std::strtoul(text, nullptr, 0)); }

// With `virtualRoot`, the window also marks itself as the desktop's virtual root
// (__SWM_VROOT), as desktops that draw their own root window do.
int Create(int width, int height, bool virtualRoot = false) {
  Display* display = Open();
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  // Not black, so that a test sees whether the hack blackened it.
  attributes.background_pixel = WhitePixel(display, screen);
  attributes.event_mask = ExposureMask;
  const Window window =
      XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                    static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWBackPixel | CWEventMask, &attributes);
  if (virtualRoot) {
    const Atom vroot = XInternAtom(display, "__SWM_VROOT", False);
    XChangeProperty(display, window, vroot, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&window), 1);
  }
  XMapWindow(display, window);
  XEvent event;
  do XNextEvent(display, &event);
  while (event.type != Expose);
  std::printf("0x%lx\n", window);
  std::fflush(stdout);
  for (;;) XNextEvent(display, &event);  // keeps the window until killed
}

int CreateInputOnly(int width, int height) {
  Display* display = Open();
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  const Window window =
      XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                    static_cast<unsigned>(height), 0, 0, InputOnly, CopyFromParent, 0, &attributes);
  XMapWindow(display, window);
  XSync(display, False);
  std::printf("0x%lx\n", window);
  std::fflush(stdout);
  XEvent event;
  for (;;) XNextEvent(display, &event);  // keeps the window until killed
}

int Resize(Window window, int width, int height) {
  Display* display = Open();
  XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}

// What a user's key or the window manager's close button sends.
int Send(Window window, bool key) {
  Display* display = Open();
  XEvent event{};
  if (key) {
    event.xkey.type = KeyPress;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.keycode = XKeysymToKeycode(display, XK_space);
    event.xkey.same_screen = True;
    XSendEvent(display, window, False, KeyPressMask, &event);
  } else {
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
  }
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}

std::uint32_t FromMask(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const unsigned long top = mask >> shift;
  return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255 / top);
}

int Capture(Window window, const char* out) {
  Display* display = Open();
  XWindowAttributes attributes;
  XGetWindowAttributes(display, window, &attributes);
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) {
    std::fprintf(stderr, "tovarin-x11-probe: cannot read window 0x%lx\n", window);
    return 1;
  }
  const Visual* visual = attributes.visual;
  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(attributes.width) * attributes.height);
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      pixels.push_back((FromMask(pixel, visual->red_mask) << 16) |
                       (FromMask(pixel, visual->green_mask) << 8) |
                       FromMask(pixel, visual->blue_mask));
    }
  }
  XDestroyImage(image);
  XCloseDisplay(display);
  std::string error;
  if (!tovarin::WritePng(out, attributes.width, attributes.height, pixels, error)) {
    std::fprintf(stderr, "tovarin-x11-probe: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int Resources(Window window) {
#ifdef TOVARIN_HAVE_XRES
  Display* display = Open();
  int count = 0;
  XResClient* clients = nullptr;
  XResQueryClients(display, &count, &clients);
  XID base = 0;
  bool found = false;
  for (int i = 0; i < count; ++i) {
    if ((window & ~clients[i].resource_mask) == clients[i].resource_base) {
      base = clients[i].resource_base;
      found = true;
    }
  }
  XFree(clients);
  if (!found) {
    std::fprintf(stderr, "tovarin-x11-probe: no client owns 0x%lx\n", window);
    return 1;
  }
  int types = 0;
  XResType* resources = nullptr;
  XResQueryClientResources(display, base, &types, &resources);
  std::map<std::string, unsigned> lines;
  for (int i = 0; i < types; ++i) {
    char* name = XGetAtomName(display, resources[i].resource_type);
    lines[name] = resources[i].count;
    XFree(name);
  }
  XFree(resources);
  for (const auto& [name, n] : lines) std::printf("%s %u\n", name.c_str(), n);
  unsigned long bytes = 0;
  XResQueryClientPixmapBytes(display, base, &bytes);
  std::printf("pixmap-bytes %lu\n", bytes);
  XCloseDisplay(display);
  return 0;
#else
  (void)window;
  std::fprintf(stderr, "tovarin-x11-probe: built without libXRes\n");
  return 77;
#endif
}

double ProcessCpuMs() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The value after `key ` in a status line, or -1.
long long Field(const std::string& line, const std::string& key) {
  const auto at = line.find(" " + key + " ");
  return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + key.size() + 2);
}

int Measure(int spriteWidth, int spriteHeight, char** command) {
  int out[2];
  if (pipe(out) != 0) return 1;
  const std::int64_t started = tovarin::MonotonicNs();
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execv(command[0], command);
    _exit(127);
  }
  close(out[1]);
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  long rssKb = -1;
  std::ifstream status("/proc/" + std::to_string(child) + "/status");
  for (std::string entry; std::getline(status, entry);) {
    if (entry.rfind("VmRSS:", 0) == 0) rssKb = std::atol(entry.c_str() + 6);
  }
  kill(child, SIGTERM);
  int exitStatus = 0;
  rusage usage{};
  wait4(child, &exitStatus, 0, &usage);
  close(out[0]);
  // A hack dies of the SIGTERM that stops it.
  if (line.empty() || !WIFSIGNALED(exitStatus) || WTERMSIG(exitStatus) != SIGTERM) {
    std::fprintf(stderr, "tovarin-x11-probe: the hack failed (status 0x%x): %s\n", exitStatus,
                 line.c_str());
    return 1;
  }
  const double hackMs = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;

  // The same number of sprites copied with memcpy: from a sheet of 29 frames into 16 lanes.
  const long long draws = Field(line, "draws");
  const std::size_t sprite = static_cast<std::size_t>(spriteWidth) * spriteHeight * 4;
  std::vector<char> frames(sprite * 29, 1), lanes(sprite * 16, 0);
  const double before = ProcessCpuMs();
  for (long long k = 0; k < draws; ++k) {
    std::memcpy(lanes.data() + sprite * static_cast<std::size_t>(k % 16),
                frames.data() + sprite * static_cast<std::size_t>(k % 29), sprite);
  }
  volatile char sink = lanes[static_cast<std::size_t>(draws % 16) * sprite];
  (void)sink;
  const double copyMs = ProcessCpuMs() - before;

  std::printf(
      "hack-cpu-ms %.1f memcpy-cpu-ms %.1f ratio %.2f rss-kb %ld ready-ms %.1f "
      "first-frame-ms %.1f draws %lld ticks %lld shm %lld\n",
      hackMs, copyMs, copyMs > 0 ? hackMs / copyMs : 0.0, rssKb,
      static_cast<double>(Field(line, "ready-ns") - started) / 1e6,
      Field(line, "first-frame-ns") > 0
          ? static_cast<double>(Field(line, "first-frame-ns") - started) / 1e6
          : -1.0,
      draws, Field(line, "ticks"), Field(line, "shm"));
  return 0;
}

pid_t watched = 0;
void PassOn(int signal) { kill(watched, signal); }

int Watch(const char* out, char** command) {
  FILE* file = std::fopen(out, "w");
  if (file == nullptr) return 1;
  // Stop signals wait until the child is known, so that none is lost or sent astray.
  sigset_t stops, previous;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  sigprocmask(SIG_BLOCK, &stops, &previous);
  struct sigaction action {};
  action.sa_handler = PassOn;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  watched = fork();
  if (watched == 0) {
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    execv(command[0], command);
    _exit(127);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  std::fprintf(file, "pid %d\n", static_cast<int>(watched));
  std::fflush(file);
  int status = 0;
  while (waitpid(watched, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    std::fprintf(file, "signal %d\n", WTERMSIG(status));
    std::fclose(file);
    signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
  }
  std::fprintf(file, "exit %d\n", WEXITSTATUS(status));
  std::fclose(file);
  return WEXITSTATUS(status);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if ((command == "create" || command == "create-vroot") && argc == 4) {
    return Create(std::atoi(argv[2]), std::atoi(argv[3]), command == "create-vroot");
  }
  if (command == "create-input-only" && argc == 4) {
    return CreateInputOnly(std::atoi(argv[2]), std::atoi(argv[3]));
  }
  if (command == "resize" && argc == 5) {
    return Resize(ParseId(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
  }
  if ((command == "key" || command == "close") && argc == 3) {
    return Send(ParseId(argv[2]), command == "key");
  }
  if (command == "capture" && argc == 4) return Capture(ParseId(argv[2]), argv[3]);
  if (command == "resources" && argc == 3) return Resources(ParseId(argv[2]));
  if (command == "watch" && argc > 3) return Watch(argv[2], argv + 3);
  if (command == "measure" && argc > 4) {
    return Measure(std::atoi(argv[2]), std::atoi(argv[3]), argv + 4);
  }
  std::fprintf(stderr,
               "usage: tovarin-x11-probe create W H | resize ID W H | key ID | close ID | capture "
               "ID OUT.png | "
               "resources ID | measure W H TOVARIN ARGS...\n");
  return 2;
}

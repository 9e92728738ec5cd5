// A test program for the end-to-end tests under Wine, linked with the saver's own host, window
// procedure and resources.
//
//   saver_probe preview WIDTH HEIGHT TICKS LIFETIME_MS
//       Shows a topmost popup window with a client area of WIDTH by HEIGHT at 100, 100 of the
//       screen, then runs the saver's host with "/p HANDLE" in this same process, as the
//       Display control panel starts a preview: the host puts the saver's preview child into
//       the window. Once the child exists, sends it TICKS timer messages, prints "ready", and
//       destroys the window after LIFETIME_MS milliseconds, which ends the preview. Drawing
//       done by a child of another process's window does not reach the screen under Wine;
//       in one process it does, so the screen then shows the preview's pixels.
//   saver_probe bench TICKS
//       The cost per tick of the full-screen saver in this process, without the cost of a
//       message from another process: shows a full-screen saver window over the whole screen
//       (the saver's window procedure, the settings as stored), lets it draw 100 ticks, then
//       times TICKS more, each a WM_TIMER handled at once followed by the messages that came
//       meanwhile, as the saver's own loop would handle them. In the same process, copies
//       16 sprites of 160 by 274 at 32 bits a tick with memcpy (from a sheet of 29 frames
//       into 16 lane buffers). Prints "tick-cpu-us CPU memcpy-cpu-us CPU ratio R wall-us W":
//       this process's CPU time (user and kernel) a tick for each, and the wall time a tick.
//   saver_probe monitors
//       Prints "monitors COUNT" (the system's monitor count), "virtual X Y W H" (the virtual
//       screen), then one line "monitor X Y W H" for each monitor in the order the saver hands
//       them to its layout: primary first, in pixels from the virtual screen's top-left.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "win32/saver_window.h"
#include "win32/scrnsave/host.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

namespace {

constexpr UINT_PTR kPollTimer = 1;
constexpr UINT_PTR kLifetimeTimer = 2;
constexpr int kLeft = 100;
constexpr int kTop = 100;

long Ticks = 0;
UINT Lifetime = 0;
bool Ticked = false;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kLifetimeTimer) {
    DestroyWindow(hwnd);  // takes the preview child with it
    return 0;
  }
  if (message == WM_TIMER && wParam == kPollTimer && !Ticked) {
    HWND child = FindWindowExA(hwnd, nullptr, "WindowsScreenSaverClass", nullptr);
    if (child == nullptr) return 0;
    Ticked = true;
    KillTimer(hwnd, kPollTimer);
    UpdateWindow(child);  // its black background first, as when the panel shows it
    for (long i = 0; i < Ticks; ++i) SendMessageA(child, WM_TIMER, 151, 0);
    GdiFlush();
    std::printf("ready\n");
    std::fflush(stdout);
    SetTimer(hwnd, kLifetimeTimer, Lifetime, nullptr);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

int RunPreview(int width, int height) {
  WNDCLASSA parentClass{};
  parentClass.lpfnWndProc = ParentProc;
  parentClass.hInstance = GetModuleHandleA(nullptr);
  parentClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  parentClass.lpszClassName = "TovarinProbeParent";
  RegisterClassA(&parentClass);
  HWND parent = CreateWindowExA(WS_EX_TOPMOST, parentClass.lpszClassName, "Tovarin Probe Parent",
                                WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, kLeft, kTop, width, height,
                                nullptr, nullptr, parentClass.hInstance, nullptr);
  if (parent == nullptr) return 1;
  UpdateWindow(parent);
  SetTimer(parent, kPollTimer, 50, nullptr);
  // The host's message loop serves this window too: it is on the same thread.
  std::string line =
      "/p " + std::to_string(static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(parent)));
  return WinMain(GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOWNORMAL);
}

int PrintMonitors() {
  std::printf("monitors %d\n", GetSystemMetrics(SM_CMONITORS));
  const int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
  std::printf("virtual %d %d %d %d\n", x, y, GetSystemMetrics(SM_CXVIRTUALSCREEN),
              GetSystemMetrics(SM_CYVIRTUALSCREEN));
  // A hidden window where the full-screen saver puts its own; the list is the one the saver
  // lays its fields out on over the virtual screen.
  HWND window = CreateWindowExA(0, "STATIC", "probe", WS_POPUP, x, y, 16, 16, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  const tovarin::Rect screen{0, 0, GetSystemMetrics(SM_CXVIRTUALSCREEN),
                             GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  for (const tovarin::Rect& r : tovarin::SaverWindowMonitors(
           tovarin::ClientMonitors(window, tovarin::EnumSystemMonitors()), screen)) {
    std::printf("monitor %d %d %d %d\n", static_cast<int>(r.left), static_cast<int>(r.top),
                static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top));
  }
  DestroyWindow(window);
  return 0;
}

double ProcessCpuUs() {
  FILETIME created{}, exited{}, kernel{}, user{};
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  const auto us = [](const FILETIME& t) {  // 100 ns units
    return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
           10.0;
  };
  return us(kernel) + us(user);
}

double WallUs() {
  LARGE_INTEGER frequency{}, count{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&count);
  return static_cast<double>(count.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

void HandlePending() {
  MSG message{};
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

// The saver's window procedure for the messages that make and draw the picture; the others go
// to DefWindowProcA, so that no mouse or activation message closes the window as it would
// close a full-screen saver.
LRESULT CALLBACK BenchProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
    case WM_TIMER:
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_DESTROY:
      return ScreenSaverProc(hwnd, message, wParam, lParam);
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

int Bench(long ticks) {
  hMainInstance = GetModuleHandleA(nullptr);
  fChildPreview = FALSE;
  WNDCLASSA saverClass{};
  saverClass.style = CS_OWNDC;  // as the host registers the saver's class
  saverClass.lpfnWndProc = BenchProc;
  saverClass.hInstance = hMainInstance;
  saverClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  saverClass.lpszClassName = "TovarinBench";
  RegisterClassA(&saverClass);
  HWND window =
      CreateWindowExA(WS_EX_TOPMOST, saverClass.lpszClassName, "Tovarin Bench",
                      WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                      GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, hMainInstance, nullptr);
  if (window == nullptr) return 1;
  UpdateWindow(window);
  for (int i = 0; i < 100; ++i) {
    SendMessageA(window, WM_TIMER, 151, 0);
    HandlePending();
  }
  const double cpu = ProcessCpuUs();
  const double wall = WallUs();
  for (long i = 0; i < ticks; ++i) {
    SendMessageA(window, WM_TIMER, 151, 0);
    HandlePending();
  }
  const double tickCpu = (ProcessCpuUs() - cpu) / static_cast<double>(ticks);
  const double tickWall = (WallUs() - wall) / static_cast<double>(ticks);
  if (!IsWindow(window)) return 1;  // closed before the end: the figures would mean nothing
  DestroyWindow(window);

  const std::size_t sprite = std::size_t{160} * 274 * 4;
  std::vector<char> frames(sprite * 29, 1), lanes(sprite * 16, 0);
  const double copyStart = ProcessCpuUs();
  const long long copies = static_cast<long long>(ticks) * 16;
  for (long long k = 0; k < copies; ++k) {
    std::memcpy(lanes.data() + sprite * static_cast<std::size_t>(k % 16),
                frames.data() + sprite * static_cast<std::size_t>(k % 29), sprite);
  }
  volatile char sink = lanes[static_cast<std::size_t>(copies % 16) * sprite];
  (void)sink;
  const double copyCpu = (ProcessCpuUs() - copyStart) / static_cast<double>(ticks);
  std::printf("tick-cpu-us %.1f memcpy-cpu-us %.1f ratio %.2f wall-us %.1f\n", tickCpu, copyCpu,
              copyCpu > 0 ? tickCpu / copyCpu : 0.0, tickWall);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "preview") == 0) {
    Ticks = std::atol(argv[4]);
    Lifetime = static_cast<UINT>(std::atol(argv[5]));
    return RunPreview(std::atoi(argv[2]), std::atoi(argv[3]));
  }
  if (argc == 2 && std::strcmp(argv[1], "monitors") == 0) return PrintMonitors();
  if (argc == 3 && std::strcmp(argv[1], "bench") == 0)
    return Bench(std::max(1L, std::atol(argv[2])));
  std::fprintf(stderr,
               "usage: saver_probe preview W H TICKS LIFETIME_MS | monitors | bench TICKS\n");
  return 2;
}

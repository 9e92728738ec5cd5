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
//   saver_probe monitors
//       Prints "monitors COUNT" (the system's monitor count), "virtual X Y W H" (the virtual
//       screen), then one line "monitor X Y W H" for each monitor in the order the saver hands
//       them to its layout: primary first, in pixels from the virtual screen's top-left.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "win32/saver_window.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "preview") == 0) {
    Ticks = std::atol(argv[4]);
    Lifetime = static_cast<UINT>(std::atol(argv[5]));
    return RunPreview(std::atoi(argv[2]), std::atoi(argv[3]));
  }
  if (argc == 2 && std::strcmp(argv[1], "monitors") == 0) return PrintMonitors();
  std::fprintf(stderr, "usage: saver_probe preview W H TICKS LIFETIME_MS | monitors\n");
  return 2;
}

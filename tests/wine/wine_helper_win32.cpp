// A small Windows program that the end-to-end tests run beside TOVARIN.SCR under Wine.
//
//   wine_helper parent WIDTH HEIGHT LIFETIME_MS
//       Shows a top-level window titled "Tovarin Preview Parent" with a client area of WIDTH
//       by HEIGHT at 100, 100, writes its handle in decimal as the first line of standard
//       output, then a line "child CLASS TITLE WIDTH HEIGHT" once a child window appears in
//       it, and destroys itself after LIFETIME_MS milliseconds.
//   wine_helper tick COUNT
//       Sends COUNT WM_TIMER messages to the running full-screen saver and waits for each to
//       be handled; exits 1 when no saver runs.
//   wine_helper time
//       Prints the calendar time in seconds since 1970 as this process sees it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr UINT_PTR kPollTimer = 1;
constexpr UINT_PTR kLifetimeTimer = 2;
bool ChildReported = false;

BOOL CALLBACK ReportChild(HWND child, LPARAM) {
  char className[128] = "";
  char title[128] = "";
  GetClassNameA(child, className, sizeof className);
  GetWindowTextA(child, title, sizeof title);
  RECT rect{};
  GetClientRect(child, &rect);
  std::printf("child %s %s %ld %ld\n", className, title[0] ? title : "-", rect.right, rect.bottom);
  std::fflush(stdout);
  ChildReported = true;
  return FALSE;
}

LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kLifetimeTimer) {
        DestroyWindow(hwnd);
      } else if (!ChildReported) {
        EnumChildWindows(hwnd, ReportChild, 0);
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

int RunParent(int width, int height, UINT lifetime) {
  WNDCLASSA parentClass{};
  parentClass.lpfnWndProc = ParentProc;
  parentClass.hInstance = GetModuleHandleA(nullptr);
  parentClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  parentClass.lpszClassName = "TovarinPreviewParent";
  RegisterClassA(&parentClass);
  RECT frame{0, 0, width, height};
  AdjustWindowRect(&frame, WS_OVERLAPPED | WS_CAPTION, FALSE);
  HWND hwnd = CreateWindowExA(0, parentClass.lpszClassName, "Tovarin Preview Parent",
                              WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              parentClass.hInstance, nullptr);
  if (hwnd == nullptr) return 1;
  std::printf("%lu\n", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(hwnd)));
  std::fflush(stdout);
  SetTimer(hwnd, kPollTimer, 50, nullptr);
  SetTimer(hwnd, kLifetimeTimer, lifetime, nullptr);
  MSG message{};
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return 0;
}

int SendTicks(long count) {
  HWND saver = FindWindowA("WindowsScreenSaverClass", "Screen Saver");
  if (saver == nullptr) return 1;
  for (long i = 0; i < count; ++i) SendMessageA(saver, WM_TIMER, 151, 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "parent") == 0) {
    return RunParent(std::atoi(argv[2]), std::atoi(argv[3]), static_cast<UINT>(std::atoi(argv[4])));
  }
  if (argc == 3 && std::strcmp(argv[1], "tick") == 0) return SendTicks(std::atol(argv[2]));
  if (argc == 2 && std::strcmp(argv[1], "time") == 0) {
    std::printf("%lld\n", static_cast<long long>(std::time(nullptr)));
    return 0;
  }
  std::fprintf(stderr, "usage: wine_helper parent W H LIFETIME_MS | tick COUNT | time\n");
  return 2;
}

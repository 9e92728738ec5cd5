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
//   wine_helper memcpy COUNT WIDTH HEIGHT
//       The baseline of the cost per tick: copies COUNT sprites of WIDTH by HEIGHT pixels at
//       32 bits with memcpy (from a sheet of 29 frames into 16 lane buffers, as the X11
//       benchmark does) and prints "memcpy-cpu-ms MS", this process's CPU time (user and
//       kernel) over the copies.
//   wine_helper time
//       Prints the calendar time in seconds since 1970 as this process sees it.
//   wine_helper dialog CONTROL_ID
//       Describes the visible dialog (window class "#32770") that has a control CONTROL_ID, in
//       UTF-8, one line a window: "caption TEXT", then in the dialog's order one line
//       "control ID CLASS CHECKED FOCUSED TEXT" a control (CHECKED is the BM_GETCHECK state of
//       a button, else -; FOCUSED is 1 for the control with the keyboard focus), and for each
//       edit box "box ID FIRST LAST LEFT RIGHT": the x of its first and of its last character
//       and the left and right edges of the room for text, in client pixels (a box scrolled to
//       its caret shows a negative FIRST). Texts
//       are read with GetWindowTextW (edit boxes with WM_GETTEXT, which reaches another
//       process's edit control) and written with the control characters as \xHH. Exits 1 when
//       there is no such dialog.
//   wine_helper click DIALOG_CONTROL_ID CONTROL_ID
//       Posts a click to control CONTROL_ID of the dialog found as above.
//   wine_helper windows CLASS
//       One line "window VISIBLE TEXT" for each top-level window of class CLASS.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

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

// UTF-8, with the control characters (and the backslash) written as \xHH.
std::string Printable(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    if (c < 0x20 || c == L'\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(c));
      out += escaped;
      continue;
    }
    char bytes[8];
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, &c, 1, bytes, sizeof bytes, nullptr, nullptr);
    out.append(bytes, static_cast<std::size_t>(length > 0 ? length : 0));
  }
  return out;
}

std::wstring TextOf(HWND window, bool isEdit) {
  wchar_t text[1024] = {};
  if (isEdit) {
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 2000,
                        &copied);
  } else {
    GetWindowTextW(window, text, 1024);
  }
  return text;
}

struct DialogSearch {
  int controlId;
  HWND found;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<DialogSearch*>(data);
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  if (std::wcscmp(className, L"#32770") == 0 && IsWindowVisible(window) &&
      GetDlgItem(window, search->controlId) != nullptr) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND FindDialogWith(int controlId) {
  DialogSearch search{controlId, nullptr};
  EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

int DescribeDialog(int controlId) {
  HWND dialog = FindDialogWith(controlId);
  if (dialog == nullptr) return 1;
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &thread);
  std::printf("caption %s\n", Printable(TextOf(dialog, false)).c_str());
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t className[32] = {};
    GetClassNameW(child, className, 32);
    const bool isEdit = lstrcmpiW(className, L"Edit") == 0;
    const bool isButton = lstrcmpiW(className, L"Button") == 0;
    char checked[8] = "-";
    if (isButton) {
      std::snprintf(checked, sizeof checked, "%d",
                    static_cast<int>(SendMessageW(child, BM_GETCHECK, 0, 0)));
    }
    std::printf("control %d %s %s %d %s\n", GetDlgCtrlID(child), Printable(className).c_str(),
                checked, child == thread.hwndFocus ? 1 : 0,
                Printable(TextOf(child, isEdit)).c_str());
    if (isEdit) {
      const int length = static_cast<int>(TextOf(child, true).size());
      const LRESULT first = SendMessageW(child, EM_POSFROMCHAR, 0, 0);
      const LRESULT last =
          SendMessageW(child, EM_POSFROMCHAR, static_cast<WPARAM>(length > 0 ? length - 1 : 0), 0);
      const LRESULT margins = SendMessageW(child, EM_GETMARGINS, 0, 0);
      RECT client{};
      GetClientRect(child, &client);
      std::printf("box %d %d %d %d %ld\n", GetDlgCtrlID(child), static_cast<short>(LOWORD(first)),
                  static_cast<short>(LOWORD(last)), LOWORD(margins),
                  client.right - HIWORD(margins));
    }
  }
  std::fflush(stdout);
  return 0;
}

int ClickControl(int dialogControlId, int controlId) {
  HWND dialog = FindDialogWith(dialogControlId);
  if (dialog == nullptr || GetDlgItem(dialog, controlId) == nullptr) return 1;
  PostMessageW(GetDlgItem(dialog, controlId), BM_CLICK, 0, 0);
  return 0;
}

struct ClassSearch {
  std::wstring className;
};

BOOL CALLBACK ListWindow(HWND window, LPARAM data) {
  const auto* search = reinterpret_cast<const ClassSearch*>(data);
  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  if (search->className == className) {
    std::printf("window %d %s\n", IsWindowVisible(window) ? 1 : 0,
                Printable(TextOf(window, false)).c_str());
  }
  return TRUE;
}

int ListWindows(const char* className) {
  ClassSearch search;
  for (const char* c = className; *c; ++c) search.className.push_back(static_cast<wchar_t>(*c));
  EnumWindows(ListWindow, reinterpret_cast<LPARAM>(&search));
  std::fflush(stdout);
  return 0;
}

int SendTicks(long count) {
  HWND saver = FindWindowA("WindowsScreenSaverClass", "Screen Saver");
  if (saver == nullptr) return 1;
  for (long i = 0; i < count; ++i) SendMessageA(saver, WM_TIMER, 151, 0);
  return 0;
}

double ProcessCpuMs() {
  FILETIME created{}, exited{}, kernel{}, user{};
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  const auto ms = [](const FILETIME& t) {  // 100 ns units
    return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
           1e4;
  };
  return ms(kernel) + ms(user);
}

int CopySprites(long long count, std::size_t width, std::size_t height) {
  const std::size_t sprite = width * height * 4;
  std::vector<char> frames(sprite * 29, 1), lanes(sprite * 16, 0);
  const double before = ProcessCpuMs();
  for (long long k = 0; k < count; ++k) {
    std::memcpy(lanes.data() + sprite * static_cast<std::size_t>(k % 16),
                frames.data() + sprite * static_cast<std::size_t>(k % 29), sprite);
  }
  volatile char sink = lanes[static_cast<std::size_t>(count % 16) * sprite];
  (void)sink;
  std::printf("memcpy-cpu-ms %.1f\n", ProcessCpuMs() - before);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "parent") == 0) {
    return RunParent(std::atoi(argv[2]), std::atoi(argv[3]), static_cast<UINT>(std::atoi(argv[4])));
  }
  if (argc == 3 && std::strcmp(argv[1], "tick") == 0) return SendTicks(std::atol(argv[2]));
  if (argc == 3 && std::strcmp(argv[1], "dialog") == 0) return DescribeDialog(std::atoi(argv[2]));
  if (argc == 4 && std::strcmp(argv[1], "click") == 0) {
    return ClickControl(std::atoi(argv[2]), std::atoi(argv[3]));
  }
  if (argc == 3 && std::strcmp(argv[1], "windows") == 0) return ListWindows(argv[2]);
  if (argc == 5 && std::strcmp(argv[1], "memcpy") == 0) {
    return CopySprites(std::atoll(argv[2]), std::strtoul(argv[3], nullptr, 10),
                       std::strtoul(argv[4], nullptr, 10));
  }
  if (argc == 2 && std::strcmp(argv[1], "time") == 0) {
    std::printf("%lld\n", static_cast<long long>(std::time(nullptr)));
    return 0;
  }
  std::fprintf(stderr,
               "usage: wine_helper parent W H LIFETIME_MS | tick COUNT | memcpy COUNT W H | time | "
               "dialog ID | click DIALOG_ID ID | windows CLASS\n");
  return 2;
}

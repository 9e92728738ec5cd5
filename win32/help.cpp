#include "win32/help.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "win32/dialog_language.h"
#include "win32/resource_ids.h"
#include "win32/scrnsave/host.h"
#include "win32/system_calls.h"

namespace tovarin {

const DWORD kHelpIdTable[] = {
    TOVARIN_IDC_SPEED_BOX,
    TOVARIN_IDH_SPEED,  //
    TOVARIN_IDC_SPEED_UPDOWN,
    TOVARIN_IDH_SPEED,  //
    TOVARIN_IDC_SPEED_LABEL,
    TOVARIN_IDH_SPEED,  //
    TOVARIN_IDC_GIRLS_BOX,
    TOVARIN_IDH_GIRLS,  //
    TOVARIN_IDC_GIRLS_UPDOWN,
    TOVARIN_IDH_GIRLS,  //
    TOVARIN_IDC_GIRLS_LABEL,
    TOVARIN_IDH_GIRLS,  //
    TOVARIN_IDC_COLOR_BUTTON,
    TOVARIN_IDH_COLOR,  //
    TOVARIN_IDC_COLOR_LABEL,
    TOVARIN_IDH_COLOR,  //
    TOVARIN_IDC_PANTYHOSE,
    TOVARIN_IDH_PANTYHOSE,  //
    TOVARIN_IDC_LARGE_IMAGE,
    TOVARIN_IDH_LARGE_IMAGE,  //
    TOVARIN_IDC_SMILE,
    TOVARIN_IDH_SMILE,  //
    TOVARIN_IDC_SLIP,
    TOVARIN_IDH_SLIP,  //
    TOVARIN_IDC_WIND,
    TOVARIN_IDH_WIND,  //
    IDOK,
    TOVARIN_IDH_OK,  //
    IDCANCEL,
    TOVARIN_IDH_CANCEL,  //
    TOVARIN_IDC_ABOUT,
    TOVARIN_IDH_ABOUT,  //
    TOVARIN_IDC_HELP,
    TOVARIN_IDH_HELP,  //
    0,
    0,
};

HelpState& Help() {
  static HelpState state;
  return state;
}

namespace {

constexpr char kHelpFile[] = "TOVARIN.HLP";
constexpr wchar_t kHelpFileW[] = L"TOVARIN.HLP";

bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring WindowsDirectory() {
  wchar_t directory[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryW(directory, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(directory, length) : std::wstring();
}

// The help engine, given the bare name TOVARIN.HLP, looks in the current directory, the
// Windows directory, the system directory, the Windows help directory, the directories of
// PATH and the directory that its registry list names for the file. True when it is there.
bool EngineFindsHelpFile() {
  const std::wstring windows = WindowsDirectory();
  std::wstring places = L".";
  if (!windows.empty()) places += L";" + windows + L";" + windows + L"\\Help";
  wchar_t system[MAX_PATH] = {};
  const UINT systemLength = GetSystemDirectoryW(system, MAX_PATH);
  if (systemLength > 0 && systemLength < MAX_PATH) places += L";" + std::wstring(system);
  std::wstring path(32767, L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", path.data(), 32767));
  if (!path.empty() && path.size() < 32767) places += L";" + path;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\Help", 0, KEY_READ, &key) ==
      ERROR_SUCCESS) {
    wchar_t directory[MAX_PATH] = {};
    DWORD size = sizeof directory - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, kHelpFileW, nullptr, &type, reinterpret_cast<BYTE*>(directory),
                         &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
      places += L";" + std::wstring(directory);
    }
    RegCloseKey(key);
  }
  wchar_t found[MAX_PATH] = {};
  const DWORD length = SearchPathW(places.c_str(), kHelpFileW, nullptr, MAX_PATH, found, nullptr);
  return length > 0 && length < MAX_PATH;
}

// `path` in the ANSI code page when each of its characters is there (no best-fit stand-ins,
// which would name another file) and it fits WinHelpA's MAX_PATH; else nothing.
std::optional<std::string> AnsiPath(const std::wstring& path) {
  if (path.empty()) return std::nullopt;
  BOOL lost = FALSE;
  const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(),
                                         static_cast<int>(path.size()), nullptr, 0, nullptr, &lost);
  if (length <= 0 || length >= MAX_PATH || lost) return std::nullopt;
  std::string ansi(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), static_cast<int>(path.size()),
                      ansi.data(), length, nullptr, &lost);
  if (lost) return std::nullopt;
  return ansi;
}

// The program's own path, from its wide-character name: the ANSI one has "?" for each
// character that the code page lacks.
std::wstring ModulePath() {
  std::wstring module(32768, L'\0');
  const DWORD length = GetModuleFileNameW(hMainInstance, module.data(), 32768);
  if (length == 0 || length >= 32768) return {};
  module.resize(length);
  return module;
}

// The help file as WinHelpA is to be given it: the bare name where the engine finds it by
// itself; else, when it lies beside the program (which the engine does not search, unless the
// program is in one of its places), its path; else nothing.
std::string HelpFileArgument() {
  if (EngineFindsHelpFile()) return kHelpFile;
  const std::wstring module = ModulePath();
  return module.empty() ? std::string() : HelpFileBeside(module);
}

// The Windows help engine: winhlp32.exe (the NT family) or winhelp.exe (the 95 family) in the
// Windows directory. Windows Vista and later keep a winhlp32.exe that only says where the real
// engine can be had, and show that message for a help file found.
bool HelpEngineInstalled() {
  const std::wstring windows = WindowsDirectory();
  return !windows.empty() &&
         (FileExists(windows + L"\\winhlp32.exe") || FileExists(windows + L"\\winhelp.exe"));
}

HFONT DialogFont(HWND dialog) {
  return reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
}

// `width` by `height` dialog units of the settings dialog, in pixels: they follow its font and
// the screen's dots per inch.
SIZE DialogUnits(HWND dialog, int width, int height) {
  RECT rect{0, 0, width, height};
  MapDialogRect(dialog, &rect);
  return {rect.right, rect.bottom};
}

RECT WorkAreaOf(HWND window) {
  RECT area{};
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
    area = monitor.rcWork;
  } else {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  }
  return area;
}

// Holds a window of `size` at `at` inside `area`.
POINT KeepInside(POINT at, SIZE size, const RECT& area) {
  at.x = std::max(area.left, std::min(at.x, area.right - size.cx));
  at.y = std::max(area.top, std::min(at.y, area.bottom - size.cy));
  return at;
}

// The help window's text box: Esc closes the window.
LRESULT CALLBACK HelpEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
    PostMessageW(GetParent(edit), WM_CLOSE, 0, 0);
    return 0;
  }
  return CallWindowProcW(Help().editProcedure, edit, message, wParam, lParam);
}

// The help window: a caption and a read-only, scrollable text box over all of its client area.
// The box's text and font come from the creation parameters.
struct HelpWindowContent {
  const wchar_t* text;
  HFONT font;
};

LRESULT CALLBACK HelpWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      const auto* content = static_cast<const HelpWindowContent*>(
          reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
      HWND edit = CreateWindowExW(
          0, L"EDIT", content->text,
          WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0, 0,
          0, hwnd, nullptr, hMainInstance, nullptr);
      if (edit == nullptr) return -1;
      SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(content->font), FALSE);
      HDC screen = GetDC(nullptr);
      const int margin = MulDiv(8, GetDeviceCaps(screen, LOGPIXELSX), 96);
      ReleaseDC(nullptr, screen);
      SendMessageW(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(margin, margin));
      Help().editProcedure = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HelpEditProc)));
      return 0;
    }
    case WM_SIZE:
      MoveWindow(GetWindow(hwnd, GW_CHILD), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_SETFOCUS:
      SetFocus(GetWindow(hwnd, GW_CHILD));
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return 0;
      }
      break;
    case WM_CTLCOLORSTATIC: {
      // Read-only text boxes paint as disabled ones; this one reads as a page.
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_NCDESTROY:
      if (Help().window == hwnd) Help().window = nullptr;
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The popup of context help: a tip-coloured box with the text, as the system's "What's This?"
// popups look, which goes away at the next key press, click or change of focus. Its text is
// its window text; its font comes from the creation parameters.
constexpr int kPopupPadding = 6;  // pixels at 96 dpi, between the border and the text

LRESULT CALLBACK HelpPopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(
                            reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams));
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(hwnd, &paint);
      RECT client{};
      GetClientRect(hwnd, &client);
      FillRect(dc, &client, GetSysColorBrush(COLOR_INFOBK));
      HGDIOBJ previousFont =
          SelectObject(dc, reinterpret_cast<HGDIOBJ>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
      SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
      SetBkMode(dc, TRANSPARENT);
      const int padding = MulDiv(kPopupPadding, GetDeviceCaps(dc, LOGPIXELSX), 96);
      InflateRect(&client, -padding, -padding);
      const std::wstring text = WindowText(hwnd);
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client,
                DT_WORDBREAK | DT_NOPREFIX);
      SelectObject(dc, previousFont);
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_KILLFOCUS:
      PostMessageW(hwnd, WM_CLOSE, 0, 0);
      break;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) PostMessageW(hwnd, WM_CLOSE, 0, 0);
      break;
    case WM_NCDESTROY:
      if (Help().popup == hwnd) Help().popup = nullptr;
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void RegisterHelpClasses() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  if (!GetClassInfoExW(hMainInstance, kHelpWindowClass, &windowClass)) {
    windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = HelpWindowProc;
    windowClass.hInstance = hMainInstance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    windowClass.lpszClassName = kHelpWindowClass;
    RegisterClassExW(&windowClass);
  }
  windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  if (!GetClassInfoExW(hMainInstance, kHelpPopupClass, &windowClass)) {
    windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_SAVEBITS | CS_DROPSHADOW;
    windowClass.lpfnWndProc = HelpPopupProc;
    windowClass.hInstance = hMainInstance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.lpszClassName = kHelpPopupClass;
    RegisterClassExW(&windowClass);
  }
}

// Opens the help window beside the dialog, or brings it forward when it is open.
void ShowHelpWindow(HWND dialog) {
  HelpState& help = Help();
  if (help.window != nullptr) {
    SetActiveWindow(help.window);
    return;
  }
  RegisterHelpClasses();
  const LANGID language = DialogLanguage();
  const std::wstring text = HelpWindowText(language);
  const std::wstring caption = LoadLanguageString(TOVARIN_IDS_HELP_CAPTION, language);
  const HelpWindowContent content{text.c_str(), DialogFont(dialog)};
  const SIZE size = DialogUnits(dialog, 230, 220);
  RECT beside{};
  GetWindowRect(dialog, &beside);
  const RECT area = WorkAreaOf(dialog);
  const int gap = GetSystemMetrics(SM_CXEDGE) * 2;
  // Right of the dialog where there is room, else left of it, else over the side of it that
  // has more room beside it.
  POINT at{beside.right + gap, beside.top};
  if (at.x + size.cx > area.right) {
    if (beside.left - gap - size.cx >= area.left) {
      at.x = beside.left - gap - size.cx;
    } else if (area.right - beside.right < beside.left - area.left) {
      at.x = area.left;
    } else {
      at.x = area.right - size.cx;
    }
  }
  at = KeepInside(at, size, area);
  help.window = CreateWindowExW(0, kHelpWindowClass, caption.c_str(),
                                WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, at.x, at.y,
                                size.cx, size.cy, dialog, nullptr, hMainInstance,
                                const_cast<HelpWindowContent*>(&content));
  if (help.window != nullptr) ShowWindow(help.window, SW_SHOW);
}

// Shows the description of topic `contextId` in a popup just below `control` (above it when
// the screen ends below).
void ShowHelpPopup(HWND dialog, HWND control, DWORD contextId) {
  HelpState& help = Help();
  if (help.popup != nullptr) DestroyWindow(help.popup);
  RegisterHelpClasses();
  const std::wstring text = LoadLanguageString(contextId, DialogLanguage());
  if (text.empty()) return;
  HFONT font = DialogFont(dialog);
  HDC dc = GetDC(dialog);
  HGDIOBJ previousFont = SelectObject(dc, font);
  const int padding = MulDiv(kPopupPadding, GetDeviceCaps(dc, LOGPIXELSX), 96);
  RECT textRect{0, 0, DialogUnits(dialog, 150, 0).cx, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, previousFont);
  ReleaseDC(dialog, dc);
  RECT frame{0, 0, textRect.right + 2 * padding, textRect.bottom + 2 * padding};
  AdjustWindowRectEx(&frame, WS_POPUP | WS_BORDER, FALSE, WS_EX_TOOLWINDOW);
  const SIZE size{frame.right - frame.left, frame.bottom - frame.top};
  RECT beside{};
  GetWindowRect(control, &beside);
  const RECT area = WorkAreaOf(dialog);
  POINT at{beside.left, beside.bottom + 2};
  if (at.y + size.cy > area.bottom) at.y = beside.top - 2 - size.cy;
  at = KeepInside(at, size, area);
  help.popup = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kHelpPopupClass, text.c_str(),
                               WS_POPUP | WS_BORDER, at.x, at.y, size.cx, size.cy, dialog, nullptr,
                               hMainInstance, font);
  if (help.popup != nullptr) ShowWindow(help.popup, SW_SHOW);
}

}  // namespace

std::wstring HelpWindowText(LANGID language) {
  constexpr wchar_t kParagraph[] = L"\r\n\r\n";
  std::wstring text;
  for (UINT id = TOVARIN_IDS_HELP_INTRO_FIRST; id <= TOVARIN_IDS_HELP_INTRO_LAST; ++id) {
    text += LoadLanguageString(id, language) + kParagraph;
  }
  std::vector<DWORD> topics;
  for (const DWORD* pair = kHelpIdTable; pair[0] != 0; pair += 2) {
    if (std::find(topics.begin(), topics.end(), pair[1]) != topics.end()) continue;
    topics.push_back(pair[1]);
    text += LoadLanguageString(TOVARIN_IDS_HEADING(pair[1]), language) + L"\r\n" +
            LoadLanguageString(pair[1], language) + kParagraph;
  }
  text.resize(text.size() - (sizeof kParagraph / sizeof kParagraph[0] - 1));
  return text;
}

bool WinHelpAvailable() { return HelpEngineInstalled() && !HelpFileArgument().empty(); }

std::string HelpFileBeside(std::wstring_view modulePath) {
  const std::size_t folderEnd = modulePath.find_last_of(L"\\/");
  if (folderEnd == std::wstring_view::npos) return {};
  const std::wstring beside = std::wstring(modulePath.substr(0, folderEnd + 1)) + kHelpFileW;
  if (!FileExists(beside)) return {};
  if (std::optional<std::string> ansi = AnsiPath(beside)) return *ansi;
  std::wstring shortPath(32768, L'\0');
  const DWORD length = GetShortPathNameW(beside.c_str(), shortPath.data(), 32768);
  if (length == 0 || length >= 32768) return {};
  shortPath.resize(length);
  return AnsiPath(shortPath).value_or(std::string());
}

void ShowHelpContents(HWND dialog) {
  if (WinHelpAvailable()) {
    Help().engineFile = HelpFileArgument();
    Calls().winHelp(dialog, Help().engineFile.c_str(), HELP_FINDER, 0);
  } else {
    ShowHelpWindow(dialog);
  }
}

void ShowContextHelp(HWND dialog, HWND window, UINT command) {
  const DWORD id = static_cast<DWORD>(GetWindowLongA(window, GWL_ID));
  for (const DWORD* pair = kHelpIdTable; pair[0] != 0; pair += 2) {
    if (pair[0] == id) {
      if (WinHelpAvailable()) {
        Help().engineFile = HelpFileArgument();
        Calls().winHelp(window, Help().engineFile.c_str(), command,
                        reinterpret_cast<ULONG_PTR>(pair));
      } else {
        ShowHelpPopup(dialog, window, pair[1]);
      }
      return;
    }
  }
}

void ReleaseHelpEngine(HWND dialog) {
  HelpState& help = Help();
  if (!help.engineFile.empty()) Calls().winHelp(dialog, help.engineFile.c_str(), HELP_QUIT, 0);
  help.engineFile.clear();
}

}  // namespace tovarin

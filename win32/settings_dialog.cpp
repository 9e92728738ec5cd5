#include "win32/settings_dialog.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <cwctype>
#include <string>
#include <utility>
#include <vector>

#include "win32/registry_store.h"
#include "win32/scrnsave/host.h"

tovarin::SaverSettings SaverSettings;
HBITMAP SwatchBitmap = nullptr;

const DWORD HelpIdTable[] = {
    101, 1200,  // speed box
    103, 1200,  // speed up-down
    102, 1200,  // speed label
    104, 1210,  // walker-count box
    106, 1210,  // walker-count up-down
    105, 1210,  // walker-count label
    107, 1220,  // colour button
    108, 1220,  // colour label
    109, 1230,  // Pantyhose
    110, 1240,  // Large Image
    111, 1250,  // smile
    112, 1260,  // slip
    113, 1270,  // wind
    1,   1280,  // OK
    2,   1290,  // Cancel
    115, 1300,  // About
    114, 1310,  // Help
    0,   0,
};

namespace {

// GetUserDefaultUILanguage first came with Windows 2000 and Windows Me; a program that imported
// it would not start on the systems before. There the user's default language stands in.
LANGID WINAPI UserInterfaceLanguage() {
  using Call = LANGID(WINAPI*)();
  static const Call call = reinterpret_cast<Call>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetUserDefaultUILanguage")));
  return call != nullptr ? call() : GetUserDefaultLangID();
}

}  // namespace

BOOL(WINAPI* DialogWinHelp)(HWND, LPCSTR, UINT, ULONG_PTR) = WinHelpA;
BOOL(WINAPI* DialogChooseColor)(LPCHOOSECOLORA) = ChooseColorA;
LANGID(WINAPI* DialogUiLanguage)() = UserInterfaceLanguage;
HWND HelpWindow = nullptr;
HWND HelpPopup = nullptr;

namespace {

constexpr char kHelpFile[] = "TOVARIN.HLP";
constexpr wchar_t kHelpFileW[] = L"TOVARIN.HLP";

// Control ids of dialog 2003 and of the two up-down controls made at run time.
enum : int {
  kSpeedBox = 101,
  kSpeedUpDown = 103,
  kGirlsBox = 104,
  kGirlsUpDown = 106,
  kColorButton = 107,
  kPantyhoseBox = 109,
  kLargeImageBox = 110,
  kSmileBox = 111,
  kSlipBox = 112,
  kWindBox = 113,
  kHelpButton = 114,
  kAboutButton = 115,
};
constexpr int kSettingsDialogId = 2003;
constexpr int kAboutDialogId = 131;

// Strings of the help texts: the help window's caption and its introduction. Each topic's
// description has the number of its help context id, and its heading the number after it.
constexpr UINT kHelpCaptionString = 1100;
constexpr UINT kHelpIntroFirstString = 1101;
constexpr UINT kHelpIntroLastString = 1103;

constexpr DWORD kUpDownStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | UDS_ALIGNRIGHT | UDS_SETBUDDYINT;

// The check boxes and the settings they show, in the order they are set and read.
constexpr std::array<std::pair<int, std::uint32_t tovarin::SaverSettings::*>, 5> kCheckBoxes{{
    {kPantyhoseBox, &tovarin::SaverSettings::ColorMode},
    {kLargeImageBox, &tovarin::SaverSettings::ImageSize},
    {kSmileBox, &tovarin::SaverSettings::ActionSmile},
    {kSlipBox, &tovarin::SaverSettings::ActionSlip},
    {kWindBox, &tovarin::SaverSettings::ActionWind},
}};

tovarin::SettingsStore& DialogStore() {
  static tovarin::RegistrySettingsStore store;
  return store;
}

// The digit-grouping separator that the up-down control writes: the user locale's, or a
// comma when the locale gives none (as the control itself falls back).
std::wstring ThousandsSeparator() {
  wchar_t separator[8] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8) <= 1) return L",";
  return separator;
}

std::uint32_t ReadNumberBox(HWND hDlg, int id) {
  HWND box = GetDlgItem(hDlg, id);
  const int length = GetWindowTextLengthW(box);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(box, text.data(), length + 1)));
  return tovarin::ParseNumberBoxText(text, ThousandsSeparator());
}

void DeleteSwatch() {
  if (SwatchBitmap != nullptr) DeleteObject(SwatchBitmap);
  SwatchBitmap = nullptr;
}

// The settings dialog while it is open (its access keys and help need it) and the state of
// its help.
HWND SettingsDialog = nullptr;
HHOOK AccessKeyHook = nullptr;
// The help file this dialog has last given the help engine, or empty when it has not called
// it: the engine is then told, as the dialog closes, that it is no longer needed, so that no
// help process outlives the configuration process.
std::string HelpFileInUse;
WNDPROC HelpEditProcedure = nullptr;

std::wstring WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
  return text;
}

bool IsClass(HWND window, const wchar_t* name) {
  wchar_t className[32] = {};
  GetClassNameW(window, className, 32);
  return lstrcmpiW(className, name) == 0;
}

// --- Access keys ------------------------------------------------------------------------------

// What the dialog manager does for an access key: a label hands the focus to the control after
// it in the tab order; a button takes the focus and is clicked (a check box toggles).
void UseAccessKey(HWND hDlg, HWND control) {
  if (IsClass(control, L"Static")) {
    if (HWND next = GetNextDlgTabItem(hDlg, control, FALSE)) {
      SendMessageW(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
    }
    return;
  }
  SendMessageW(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
  SendMessageW(control, BM_CLICK, 0, 0);
}

// The access keys of the labels' markers, which the dialog manager does not know: Alt with the
// key's letter or kana anywhere in the dialog, or the plain key where the focus takes no
// characters (as on a check box). True when the message named a marker's key and was used.
bool HandleAccessKey(HWND hDlg, const MSG& message) {
  if (message.message != WM_SYSCHAR && message.message != WM_CHAR) return false;
  if (message.hwnd != hDlg && !IsChild(hDlg, message.hwnd)) return false;
  if (message.message == WM_CHAR) {
    const LRESULT code = SendMessageW(message.hwnd, WM_GETDLGCODE, message.wParam,
                                      reinterpret_cast<LPARAM>(const_cast<MSG*>(&message)));
    if ((code & (DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTALLKEYS)) != 0) return false;
  }
  const wchar_t typed = static_cast<wchar_t>(message.wParam);
  for (HWND child = GetWindow(hDlg, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child) || !IsWindowEnabled(child)) continue;
    const std::optional<tovarin::AccessKey> key = tovarin::AccessKeyMarker(WindowText(child));
    if (!key) continue;
    if (static_cast<wchar_t>(std::towupper(typed)) == key->letter || typed == key->kana) {
      UseAccessKey(hDlg, child);
      return true;
    }
  }
  return false;
}

// Sees every message of the dialog's modal loop before the dialog manager does.
LRESULT CALLBACK AccessKeyFilter(int code, WPARAM wParam, LPARAM lParam) {
  if (code == MSGF_DIALOGBOX && SettingsDialog != nullptr && lParam != 0 &&
      HandleAccessKey(SettingsDialog, *reinterpret_cast<const MSG*>(lParam))) {
    return 1;
  }
  return CallNextHookEx(AccessKeyHook, code, wParam, lParam);
}

// --- The speed box ------------------------------------------------------------------------------

// Widens the speed box, moving its up-down control along, until every position the arrows can
// write (up to "30,000" with the locale's separator, in the widest digits of the box's font)
// and the box's present text show whole; never past the left edge of the OK button. The
// templates size the box for the Japanese font at 96 dpi, where "30,000" does not fit.
void FitSpeedBox(HWND hDlg) {
  HWND box = GetDlgItem(hDlg, kSpeedBox);
  HWND upDown = GetDlgItem(hDlg, kSpeedUpDown);
  HDC dc = GetDC(box);
  HGDIOBJ previousFont =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(box, WM_GETFONT, 0, 0)));
  auto textWidth = [dc](std::wstring_view text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
  };
  int digit = 0;
  for (wchar_t c = L'0'; c <= L'9'; ++c) digit = std::max(digit, textWidth({&c, 1}));
  const int needed =
      std::max(5 * digit + textWidth(ThousandsSeparator()), textWidth(WindowText(box))) +
      2 * GetSystemMetrics(SM_CXBORDER);  // the caret after the last digit
  SelectObject(dc, previousFont);
  ReleaseDC(box, dc);

  RECT format{};
  SendMessageW(box, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  int grow = needed - (format.right - format.left);
  if (grow <= 0) return;
  RECT boxRect{}, upDownRect{}, okRect{};
  GetWindowRect(box, &boxRect);
  GetWindowRect(upDown, &upDownRect);
  GetWindowRect(GetDlgItem(hDlg, IDOK), &okRect);
  const int gap = 2 * GetSystemMetrics(SM_CXEDGE);
  grow = std::min(grow, static_cast<int>(okRect.left - gap - upDownRect.right));
  if (grow <= 0) return;
  POINT upDownAt{upDownRect.left + grow, upDownRect.top};
  ScreenToClient(hDlg, &upDownAt);
  SetWindowPos(box, nullptr, 0, 0, boxRect.right - boxRect.left + grow,
               boxRect.bottom - boxRect.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(upDown, nullptr, upDownAt.x, upDownAt.y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// --- Help ---------------------------------------------------------------------------------------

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

// The help file as WinHelpA is to be given it: the bare name where the engine finds it by
// itself; else, when it lies beside the program (which the engine does not search, unless the
// program is in one of its places), its full path; else nothing.
std::string HelpFileArgument() {
  if (EngineFindsHelpFile()) return kHelpFile;
  char module[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(hMainInstance, module, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  std::string beside(module, length);
  beside.erase(beside.find_last_of("\\/") + 1);
  beside += kHelpFile;
  const DWORD attributes = GetFileAttributesA(beside.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {};
  }
  return beside;
}

// The Windows help engine: winhlp32.exe (the NT family) or winhelp.exe (the 95 family) in the
// Windows directory. Windows Vista and later keep a winhlp32.exe that only says where the real
// engine can be had, and show that message for a help file found.
bool HelpEngineInstalled() {
  const std::wstring windows = WindowsDirectory();
  return !windows.empty() &&
         (FileExists(windows + L"\\winhlp32.exe") || FileExists(windows + L"\\winhelp.exe"));
}

HFONT DialogFont(HWND hDlg) {
  return reinterpret_cast<HFONT>(SendMessageW(hDlg, WM_GETFONT, 0, 0));
}

// `width` by `height` dialog units of the settings dialog, in pixels: they follow its font and
// the screen's dots per inch.
SIZE DialogUnits(HWND hDlg, int width, int height) {
  RECT rect{0, 0, width, height};
  MapDialogRect(hDlg, &rect);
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
  return CallWindowProcW(HelpEditProcedure, edit, message, wParam, lParam);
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
      HelpEditProcedure = reinterpret_cast<WNDPROC>(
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
      if (HelpWindow == hwnd) HelpWindow = nullptr;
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
      if (HelpPopup == hwnd) HelpPopup = nullptr;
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
void ShowHelpWindow(HWND hDlg) {
  if (HelpWindow != nullptr) {
    SetActiveWindow(HelpWindow);
    return;
  }
  RegisterHelpClasses();
  const LANGID language = DialogLanguage();
  const std::wstring text = HelpWindowText(language);
  const std::wstring caption = LoadLanguageString(kHelpCaptionString, language);
  const HelpWindowContent content{text.c_str(), DialogFont(hDlg)};
  const SIZE size = DialogUnits(hDlg, 230, 220);
  RECT dialog{};
  GetWindowRect(hDlg, &dialog);
  const RECT area = WorkAreaOf(hDlg);
  const int gap = GetSystemMetrics(SM_CXEDGE) * 2;
  // Right of the dialog where there is room, else left of it, else over the side of it that
  // has more room beside it.
  POINT at{dialog.right + gap, dialog.top};
  if (at.x + size.cx > area.right) {
    if (dialog.left - gap - size.cx >= area.left) {
      at.x = dialog.left - gap - size.cx;
    } else if (area.right - dialog.right < dialog.left - area.left) {
      at.x = area.left;
    } else {
      at.x = area.right - size.cx;
    }
  }
  at = KeepInside(at, size, area);
  HelpWindow = CreateWindowExW(0, kHelpWindowClass, caption.c_str(),
                               WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, at.x, at.y,
                               size.cx, size.cy, hDlg, nullptr, hMainInstance,
                               const_cast<HelpWindowContent*>(&content));
  if (HelpWindow != nullptr) ShowWindow(HelpWindow, SW_SHOW);
}

// Shows the description of topic `contextId` in a popup just below `control` (above it when
// the screen ends below).
void ShowHelpPopup(HWND hDlg, HWND control, DWORD contextId) {
  if (HelpPopup != nullptr) DestroyWindow(HelpPopup);
  RegisterHelpClasses();
  const std::wstring text = LoadLanguageString(contextId, DialogLanguage());
  if (text.empty()) return;
  HFONT font = DialogFont(hDlg);
  HDC dc = GetDC(hDlg);
  HGDIOBJ previousFont = SelectObject(dc, font);
  const int padding = MulDiv(kPopupPadding, GetDeviceCaps(dc, LOGPIXELSX), 96);
  RECT textRect{0, 0, DialogUnits(hDlg, 150, 0).cx, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, previousFont);
  ReleaseDC(hDlg, dc);
  RECT frame{0, 0, textRect.right + 2 * padding, textRect.bottom + 2 * padding};
  AdjustWindowRectEx(&frame, WS_POPUP | WS_BORDER, FALSE, WS_EX_TOOLWINDOW);
  const SIZE size{frame.right - frame.left, frame.bottom - frame.top};
  RECT beside{};
  GetWindowRect(control, &beside);
  const RECT area = WorkAreaOf(hDlg);
  POINT at{beside.left, beside.bottom + 2};
  if (at.y + size.cy > area.bottom) at.y = beside.top - 2 - size.cy;
  at = KeepInside(at, size, area);
  HelpPopup = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kHelpPopupClass, text.c_str(),
                              WS_POPUP | WS_BORDER, at.x, at.y, size.cx, size.cy, hDlg, nullptr,
                              hMainInstance, font);
  if (HelpPopup != nullptr) ShowWindow(HelpPopup, SW_SHOW);
}

// Context help for `window`: with the help engine, WinHelpA with the table from the window's
// own pair onward; without it, the popup of the window's topic. Nothing when its control id
// has no pair.
void ShowContextHelp(HWND hDlg, HWND window, UINT command) {
  const DWORD id = static_cast<DWORD>(GetWindowLongA(window, GWL_ID));
  for (const DWORD* pair = HelpIdTable; pair[0] != 0; pair += 2) {
    if (pair[0] == id) {
      if (WinHelpAvailable()) {
        HelpFileInUse = HelpFileArgument();
        DialogWinHelp(window, HelpFileInUse.c_str(), command, reinterpret_cast<ULONG_PTR>(pair));
      } else {
        ShowHelpPopup(hDlg, window, pair[1]);
      }
      return;
    }
  }
}

void ShowHelpContents(HWND hDlg) {
  if (WinHelpAvailable()) {
    HelpFileInUse = HelpFileArgument();
    DialogWinHelp(hDlg, HelpFileInUse.c_str(), HELP_FINDER, 0);
  } else {
    ShowHelpWindow(hDlg);
  }
}

// Runs dialog `id` in DialogLanguage() modally. The 95 family has no wide-character windows;
// there the template's texts go through the ANSI code page, as that system's own dialogs do.
INT_PTR RunDialog(int id, HWND owner, DLGPROC procedure) {
  const DLGTEMPLATE* dialog = LoadDialogTemplate(id, DialogLanguage());
  if ((GetVersion() & 0x80000000u) != 0) {
    return DialogBoxIndirectParamA(hMainInstance, dialog, owner, procedure, 0);
  }
  return DialogBoxIndirectParamW(hMainInstance, dialog, owner, procedure, 0);
}

// The end of the dialog, on OK and on Cancel: the help engine is let go, the swatch freed.
void CloseDialog(HWND hDlg, INT_PTR result) {
  if (!HelpFileInUse.empty()) DialogWinHelp(hDlg, HelpFileInUse.c_str(), HELP_QUIT, 0);
  HelpFileInUse.clear();
  DeleteSwatch();
  EndDialog(hDlg, result);
}

}  // namespace

namespace tovarin {

std::uint32_t ParseNumberBoxText(std::wstring_view text, std::wstring_view separator) {
  auto isDigit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
  std::size_t begin = text.find_first_not_of(L' ');
  if (begin == std::wstring_view::npos) return 0;
  std::size_t end = text.find_last_not_of(L' ') + 1;
  std::wstring_view number = text.substr(begin, end - begin);

  std::uint64_t value = 0;
  for (std::size_t i = 0; i < number.size();) {
    if (isDigit(number[i])) {
      value = value * 10 + static_cast<std::uint64_t>(number[i] - L'0');
      if (value > 0xFFFFFFFFu) return 0;
      ++i;
    } else if (!separator.empty() && i > 0 && isDigit(number[i - 1]) &&
               number.substr(i).starts_with(separator) && i + separator.size() < number.size() &&
               isDigit(number[i + separator.size()])) {
      i += separator.size();
    } else {
      return 0;
    }
  }
  return static_cast<std::uint32_t>(value);
}

LANGID DialogLanguageFor(LANGID uiLanguage) {
  return PRIMARYLANGID(uiLanguage) == LANG_JAPANESE ? MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)
                                                    : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
}

std::optional<AccessKey> AccessKeyMarker(std::wstring_view label) {
  constexpr std::size_t kMarkerLength = 6;
  if (label.size() < kMarkerLength) return std::nullopt;
  const std::wstring_view marker = label.substr(label.size() - kMarkerLength);
  const wchar_t letter = marker[2];
  const wchar_t kana = marker[4];
  // U+FF66 to U+FF9D: the half-width katakana, without the sound marks.
  if (marker[0] != L'(' || marker[1] != 0x1E || letter < L'A' || letter > L'Z' ||
      marker[3] != 0x1F || kana < 0xFF66 || kana > 0xFF9D || marker[5] != L')') {
    return std::nullopt;
  }
  return AccessKey{letter, kana};
}

}  // namespace tovarin

// Windows, asked for a resource without a language, searches the thread's and the user's
// interface languages, then the neutral one; for a language the program lacks, such as German,
// where that search ends depends on the system's version and on the order of the languages in
// the file, and it may end at the Japanese resources. So the language is chosen here and
// asked for by name.
LANGID DialogLanguage() { return tovarin::DialogLanguageFor(DialogUiLanguage()); }

const DLGTEMPLATE* LoadDialogTemplate(int id, LANGID language) {
  HRSRC found = FindResourceExW(hMainInstance, MAKEINTRESOURCEW(5) /* RT_DIALOG */,
                                MAKEINTRESOURCEW(id), language);
  if (found == nullptr) return nullptr;
  return static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(hMainInstance, found)));
}

std::wstring LoadLanguageString(UINT id, LANGID language) {
  // A string table resource holds 16 strings, each a length and that many UTF-16 units; table
  // n holds the strings 16 (n - 1) to 16 n - 1.
  HRSRC found = FindResourceExW(hMainInstance, MAKEINTRESOURCEW(6) /* RT_STRING */,
                                MAKEINTRESOURCEW(id / 16 + 1), language);
  if (found == nullptr) return {};
  const auto* at = static_cast<const WCHAR*>(LockResource(LoadResource(hMainInstance, found)));
  for (UINT skip = id % 16; skip > 0; --skip) at += 1 + *at;
  return std::wstring(at + 1, *at);
}

std::wstring HelpWindowText(LANGID language) {
  constexpr wchar_t kParagraph[] = L"\r\n\r\n";
  std::wstring text;
  for (UINT id = kHelpIntroFirstString; id <= kHelpIntroLastString; ++id) {
    text += LoadLanguageString(id, language) + kParagraph;
  }
  std::vector<DWORD> topics;
  for (const DWORD* pair = HelpIdTable; pair[0] != 0; pair += 2) {
    if (std::find(topics.begin(), topics.end(), pair[1]) != topics.end()) continue;
    topics.push_back(pair[1]);
    text += LoadLanguageString(pair[1] + 1, language) + L"\r\n" +
            LoadLanguageString(pair[1], language) + kParagraph;
  }
  text.resize(text.size() - (sizeof kParagraph / sizeof kParagraph[0] - 1));
  return text;
}

bool WinHelpAvailable() { return HelpEngineInstalled() && !HelpFileArgument().empty(); }

INT_PTR RunSettingsDialog(HWND owner) {
  return RunDialog(kSettingsDialogId, owner, ScreenSaverConfigureDialog);
}

BOOL WINAPI RegisterDialogClasses(HANDLE) { return TRUE; }

void InitConfigControls(HWND hDlg) {
  SetDlgItemInt(hDlg, kSpeedBox, SaverSettings.Speed, FALSE);
  SetDlgItemInt(hDlg, kGirlsBox, SaverSettings.Girls, FALSE);
  for (const auto& [id, field] : kCheckBoxes) {
    SendDlgItemMessageA(hDlg, id, BM_SETCHECK, SaverSettings.*field, 0);
  }
  // An up-down control takes its position as a 16-bit value and at once writes it, held
  // within its range, into its box (with digit grouping from 1000 up). So each gets its
  // setting held within its range, and a speed above 30000, which the box may hold, is
  // written back into the box: OK must not turn a stored 40000 into 30000, or into 0.
  CreateUpDownControl(kUpDownStyle, 100, 10, 10, 15, hDlg, kSpeedUpDown, hMainInstance,
                      GetDlgItem(hDlg, kSpeedBox), 30000, 0,
                      static_cast<int>(std::min<std::uint32_t>(SaverSettings.Speed, 30000)));
  if (SaverSettings.Speed > 30000) SetDlgItemInt(hDlg, kSpeedBox, SaverSettings.Speed, FALSE);
  FitSpeedBox(hDlg);
  CreateUpDownControl(kUpDownStyle, 100, 35, 10, 15, hDlg, kGirlsUpDown, hMainInstance,
                      GetDlgItem(hDlg, kGirlsBox), 16, 1,
                      static_cast<int>(std::min<std::uint32_t>(SaverSettings.Girls, 16)));
  UpdateColorSwatch(hDlg);
}

void ReadConfigControls(HWND hDlg) {
  SaverSettings.Speed = ReadNumberBox(hDlg, kSpeedBox);
  SaverSettings.Girls = ReadNumberBox(hDlg, kGirlsBox);
  for (const auto& [id, field] : kCheckBoxes) {
    SaverSettings.*field = IsDlgButtonChecked(hDlg, id) == BST_CHECKED ? 1 : 0;
  }
  if (SaverSettings.Girls > 16) SaverSettings.Girls = 16;
  if (SaverSettings.Girls < 1) SaverSettings.Girls = 1;
  tovarin::SplitSkirtColor(SaverSettings);
}

void UpdateColorSwatch(HWND hDlg) {
  const int bx = GetSystemMetrics(SM_CXBORDER);
  const int by = GetSystemMetrics(SM_CYBORDER);
  HWND button = GetDlgItem(hDlg, kColorButton);
  RECT client{};
  GetClientRect(button, &client);
  const int width = client.right;
  const int height = client.bottom;

  HDC buttonDc = GetDC(button);
  HDC memoryDc = CreateCompatibleDC(buttonDc);
  // Compatible with the button's context: one made for the memory context would be
  // monochrome.
  HBITMAP bitmap = CreateCompatibleBitmap(buttonDc, width - 2 * bx, height - 2 * by);
  SelectObject(memoryDc, bitmap);
  HBRUSH brush = CreateSolidBrush(SaverSettings.SkirtColor);
  HPEN pen = CreatePen(PS_DASH, 0, SaverSettings.SkirtColor);
  SelectObject(memoryDc, brush);
  SelectObject(memoryDc, pen);
  // The full client size, larger than the bitmap: of the outline only the top row and the
  // left column land on it, dashed, with the context's default white background in the gaps.
  Rectangle(memoryDc, 0, 0, width, height);
  // The button paints later, after the memory context is gone and has let go of the bitmap;
  // the pen and the brush are deleted once no context holds them.
  SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
  DeleteDC(memoryDc);
  ReleaseDC(button, buttonDc);
  DeleteObject(pen);
  DeleteObject(brush);
  DeleteSwatch();
  SwatchBitmap = bitmap;
}

void PickSkirtColor(HWND hDlg) {
  // The chooser edits the custom colours in place; COLORREF and the record's 32-bit entries
  // are distinct types, so it works on a copy that goes back afterwards, whatever it returns.
  COLORREF customColors[tovarin::kCustomColorCount];
  for (int i = 0; i < tovarin::kCustomColorCount; ++i)
    customColors[i] = SaverSettings.CustomColors[i];

  CHOOSECOLORA chooser{};
  chooser.lStructSize = sizeof chooser;
  chooser.hwndOwner = hDlg;
  chooser.rgbResult = SaverSettings.SkirtColor;
  chooser.lpCustColors = customColors;
  chooser.Flags = CC_RGBINIT | CC_FULLOPEN;
  const BOOL chosen = DialogChooseColor(&chooser);

  for (int i = 0; i < tovarin::kCustomColorCount; ++i)
    SaverSettings.CustomColors[i] = customColors[i];
  if (chosen) {
    SaverSettings.SkirtColor = chooser.rgbResult;
    UpdateColorSwatch(hDlg);
  }
}

INT_PTR CALLBACK AboutDialog(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    EndDialog(hDlg, 1);
    return 1;
  }
  return 0;
}

INT_PTR WINAPI ScreenSaverConfigureDialog(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SettingsDialog = hDlg;
      HelpFileInUse.clear();
      if (AccessKeyHook == nullptr) {
        AccessKeyHook =
            SetWindowsHookExW(WH_MSGFILTER, AccessKeyFilter, nullptr, GetCurrentThreadId());
      }
      tovarin::ReadSettings(SaverSettings, DialogStore());
      InitConfigControls(hDlg);
      return 1;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          ReadConfigControls(hDlg);
          tovarin::WriteSettings(SaverSettings, DialogStore());
          CloseDialog(hDlg, 1);
          return 1;
        case IDCANCEL:
          CloseDialog(hDlg, 0);
          return 1;
        case kColorButton:
          PickSkirtColor(hDlg);
          return 1;
        case kHelpButton:
          ShowHelpContents(hDlg);
          return 0;
        case kAboutButton:
          RunDialog(kAboutDialogId, hDlg, AboutDialog);
          return 0;
      }
      return 0;
    case WM_HELP:
      ShowContextHelp(hDlg, static_cast<HWND>(reinterpret_cast<HELPINFO*>(lParam)->hItemHandle),
                      HELP_WM_HELP);
      return 0;
    case WM_CONTEXTMENU:
      ShowContextHelp(hDlg, reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU);
      return 0;
    case WM_DESTROY:
      if (SettingsDialog == hDlg) {
        SettingsDialog = nullptr;
        if (AccessKeyHook != nullptr) UnhookWindowsHookEx(AccessKeyHook);
        AccessKeyHook = nullptr;
      }
      return 0;
  }
  return 0;
}

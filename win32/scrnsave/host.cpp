// The host side of the screen saver: start-up and the command line, the saver window and its
// message loop, ending a full-screen saver on user input, and on the Windows 95 family the
// screen-saver password.
#include <windows.h>
// After windows.h, which it needs.
#include <imm.h>

#include <cstdlib>
#include <optional>

#include "core/icon_image.h"
#include "win32/scrnsave/command_line.h"
#include "win32/scrnsave/host.h"

HINSTANCE hMainInstance = nullptr;
BOOL fChildPreview = FALSE;

namespace {

constexpr const char* kSaverClassName = "WindowsScreenSaverClass";
constexpr const char* kFullScreenTitle = "Screen Saver";
constexpr const char* kPreviewTitle = "Preview";
// The mutex held by the running full-screen saver, in the session's namespace; the name
// without its first kSessionPrefix characters is the bare one.
constexpr char kFullScreenMutex[] = "Local\\Tovarin.FullScreenSaver";
constexpr int kSessionPrefix = 6;
// Exit code of a process started with a line it cannot use.
constexpr int kMalformedLineExit = 2;
// How far, in screen pixels along either axis, the mouse may drift from where the saver
// first saw it before the saver closes: jitter and the mouse message every new window gets
// must not end it.
constexpr LONG kMouseSlack = 4;

// The horizontal wheel's message, which the headers name only for Windows Vista onward; older
// systems never send it.
constexpr UINT kMouseHorizontalWheel = 0x020E;
// How often, in milliseconds, a preview looks whether its parent window still exists.
constexpr UINT kParentCheckPeriod = 200;

// Set once a close has been accepted: from then on the window only waits to be destroyed.
bool ClosingAccepted = false;
// True while the password dialog is up, so that the input it takes does not close again.
bool CheckingPassword = false;
POINT FirstCursor{};

// Windows 95, 98 and Me: the saver itself asks for the screen-saver password. On NT the
// system locks the workstation itself and none of this is loaded.
bool IsWindows95Family() { return (GetVersion() & 0x80000000u) != 0; }

template <class Function>
Function LoadExport(const char* library, const char* name) {
  HMODULE module = LoadLibraryA(library);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Whether the user asked for the screen-saver password: the system's value
// ScreenSaveUsePassword is there and not zero. Its first four bytes are read whatever its type,
// the missing ones as zero.
bool PasswordWanted() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  DWORD value = 0;
  DWORD size = sizeof value;
  const LONG status = RegQueryValueExA(key, "ScreenSaveUsePassword", nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && value != 0;
}

using VerifyPasswordCall = BOOL(WINAPI*)(HWND);
using ChangePasswordCall = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, DWORD);
VerifyPasswordCall VerifyScreenSavePwd = nullptr;
// Whether this process told the system that a saver runs; it must say so again at the end,
// or the system would go on refusing Ctrl+Alt+Del after the saver is gone.
bool ToldSaverRunning = false;

// On the Windows 95 family with password protection on, loads the password check and tells
// the system that a saver runs (which keeps Ctrl+Alt+Del from getting around it).
void LoadPasswordCheck() {
  if (!IsWindows95Family()) return;
  if (!PasswordWanted()) return;
  VerifyScreenSavePwd = LoadExport<VerifyPasswordCall>("password.cpl", "VerifyScreenSavePwd");
  BOOL previous = FALSE;
  ToldSaverRunning = SystemParametersInfoA(SPI_SCREENSAVERRUNNING, TRUE, &previous, 0) != FALSE;
}

void ForgetPasswordCheck() {
  if (!ToldSaverRunning) return;
  BOOL previous = FALSE;
  SystemParametersInfoA(SPI_SCREENSAVERRUNNING, FALSE, &previous, 0);
  ToldSaverRunning = false;
}

void ChangePassword(HWND owner) {
  if (!IsWindows95Family()) return;
  const auto change = LoadExport<ChangePasswordCall>("mpr.dll", "PwdChangePasswordA");
  if (change != nullptr) change("SCRSAVE", owner, 0, 0);
}

void RequestClose(HWND hwnd) {
  if (!CheckingPassword) PostMessageA(hwnd, WM_CLOSE, 0, 0);
}

// Asks for the password when one is set; true when the saver may close.
bool PasswordAllowsClose(HWND hwnd) {
  if (VerifyScreenSavePwd == nullptr) return true;
  CheckingPassword = true;
  const BOOL verified = VerifyScreenSavePwd(hwnd);
  CheckingPassword = false;
  // Refused: start over from where the mouse is now.
  if (!verified) GetCursorPos(&FirstCursor);
  return verified != FALSE;
}

bool IsInputMessage(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= kMouseHorizontalWheel);
}

// The preview window and the window it lives in, while a preview runs.
HWND PreviewWindow = nullptr;
HWND PreviewParent = nullptr;

// A preview ends when its parent is gone. Destroying the parent normally takes the child with
// it, but a parent that dies while the child is still being made (a control panel that
// rebuilds its preview on each click) can leave the child alive without a parent, or its handle
// dead without a WM_DESTROY; so the preview also looks for itself and its parent on a thread
// timer, from the moment its window exists.
void CALLBACK CheckPreviewParent(HWND, UINT, UINT_PTR, DWORD) {
  if (!IsWindow(PreviewWindow)) {
    PostQuitMessage(0);
  } else if (!IsWindow(PreviewParent)) {
    DestroyWindow(PreviewWindow);
  }
}

LRESULT CALLBACK SaverWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      ImmAssociateContext(hwnd, nullptr);  // no input-method editing in the saver window
      if (!fChildPreview) {
        ShowCursor(FALSE);
        GetCursorPos(&FirstCursor);
      }
      break;
    case WM_SETTEXT:
      return 0;
    case WM_HELP:
    case WM_CONTEXTMENU:
      if (fChildPreview) {
        PostMessageA(GetParent(hwnd), message, wParam, lParam);
        return 0;
      }
      break;
    case WM_SYSCOMMAND:
      if (!fChildPreview) {
        switch (wParam & 0xFFF0) {
          case SC_NEXTWINDOW:
          case SC_PREVWINDOW:
          case SC_SCREENSAVE:
            return 0;
          default:
            break;
        }
      }
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      break;
    case WM_TIMER:
      if (ClosingAccepted) return 0;
      break;
    case WM_PAINT:
      if (ClosingAccepted) return DefWindowProcA(hwnd, message, wParam, lParam);
      break;
    default:
      if (ClosingAccepted && IsInputMessage(message)) {
        return DefWindowProcA(hwnd, message, wParam, lParam);
      }
      break;
  }
  return ScreenSaverProc(hwnd, message, wParam, lParam);
}

ATOM RegisterSaverClass() {
  WNDCLASSA saverClass{};
  // A device context of its own: the saver draws every tick, and a window's own DC comes back
  // from GetDC without being made up again from the system's shared ones.
  saverClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS | CS_OWNDC;
  saverClass.lpfnWndProc = SaverWindowProc;
  saverClass.hInstance = hMainInstance;
  saverClass.hIcon = LoadIconA(hMainInstance, MAKEINTRESOURCEA(tovarin::kProgramIconId));
  saverClass.hCursor = nullptr;
  saverClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  saverClass.lpszClassName = kSaverClassName;
  return RegisterClassA(&saverClass);
}

// Whether this process is the one full-screen saver of the session. The window alone cannot
// decide it: two savers started together would both find none and both make one, and each
// would then close the other as it took the foreground. The first to create the named mutex
// wins; the handle stays open, so the mutex lasts as long as this process. Systems without
// sessions refuse a backslash in the name and get the bare name, which is where sessions put
// it by default anyway. When no mutex can be made at all, the window check alone decides.
bool ClaimFullScreen() {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, kFullScreenMutex);
  if (mutex == nullptr) mutex = CreateMutexA(nullptr, FALSE, kFullScreenMutex + kSessionPrefix);
  return mutex == nullptr || GetLastError() != ERROR_ALREADY_EXISTS;
}

// Creates the saver window (a child of `parent` in preview, else full screen) and runs its
// message loop until the window is destroyed. Returns the process exit code.
int RunSaver(HWND parent) {
  if (parent == nullptr) {
    // One full-screen saver at a time: a second start brings the first to the front, when
    // its window is already there, and ends.
    const bool another = !ClaimFullScreen();
    if (HWND running = FindWindowA(kSaverClassName, kFullScreenTitle)) {
      SetForegroundWindow(running);
      return 0;
    }
    if (another) return 0;
    LoadPasswordCheck();
  }
  if (RegisterSaverClass() == 0) {
    ForgetPasswordCheck();
    return 1;
  }

  HWND hwnd = nullptr;
  if (parent != nullptr) {
    RECT client{};
    GetClientRect(parent, &client);
    hwnd = CreateWindowExA(0, kSaverClassName, kPreviewTitle, WS_CHILD | WS_VISIBLE, 0, 0,
                           client.right, client.bottom, parent, nullptr, hMainInstance, nullptr);
  } else {
    // The whole virtual screen, so that no monitor keeps showing the desktop. Systems that
    // know of one monitor only answer 0 for the virtual screen's size.
    int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
    int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (width == 0 || height == 0) {
      x = y = 0;
      width = GetSystemMetrics(SM_CXSCREEN);
      height = GetSystemMetrics(SM_CYSCREEN);
    }
    hwnd = CreateWindowExA(WS_EX_TOPMOST, kSaverClassName, kFullScreenTitle, WS_POPUP | WS_VISIBLE,
                           x, y, width, height, nullptr, nullptr, hMainInstance, nullptr);
    if (hwnd != nullptr) SetForegroundWindow(hwnd);
  }
  if (hwnd == nullptr) {
    ForgetPasswordCheck();
    return 1;
  }
  if (parent != nullptr) {
    PreviewWindow = hwnd;
    PreviewParent = parent;
    SetTimer(nullptr, 0, kParentCheckPeriod, CheckPreviewParent);
    CheckPreviewParent(nullptr, WM_TIMER, 0, 0);  // it may have gone while the window was made
  }

  MSG message{};
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  ForgetPasswordCheck();
  return static_cast<int>(message.wParam);
}

}  // namespace

LRESULT WINAPI DefScreenSaverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!fChildPreview && !ClosingAccepted) {
    switch (message) {
      case WM_MOUSEMOVE: {
        POINT cursor{};
        GetCursorPos(&cursor);
        if (std::labs(cursor.x - FirstCursor.x) > kMouseSlack ||
            std::labs(cursor.y - FirstCursor.y) > kMouseSlack) {
          RequestClose(hwnd);
        }
        break;
      }
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_XBUTTONDOWN:
      case WM_MOUSEWHEEL:
      case kMouseHorizontalWheel:
        RequestClose(hwnd);
        break;
      case WM_ACTIVATEAPP:
        if (wParam == FALSE) RequestClose(hwnd);
        break;
      case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) RequestClose(hwnd);
        break;
      case WM_SETCURSOR:
        SetCursor(nullptr);
        return TRUE;
      case WM_CLOSE:
        if (CheckingPassword || !PasswordAllowsClose(hwnd)) return 0;
        ClosingAccepted = true;
        break;  // DefWindowProcA destroys the window
      default:
        break;
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  hMainInstance = instance;
  const std::optional<tovarin::CommandLine> line =
      tovarin::ParseCommandLine(commandLine != nullptr ? commandLine : "");
  if (!line) return kMalformedLineExit;
  HWND given = reinterpret_cast<HWND>(tovarin::HandleBits(line->window));
  if (given != nullptr && !IsWindow(given)) return kMalformedLineExit;

  switch (line->mode) {
    case tovarin::SaverMode::kFullScreen:
      return RunSaver(nullptr);
    case tovarin::SaverMode::kPreview:
      fChildPreview = TRUE;
      return RunSaver(given);
    case tovarin::SaverMode::kChangePassword:
      ChangePassword(given);
      return 0;
    case tovarin::SaverMode::kConfigure:
      break;
  }
  HWND owner = nullptr;
  if (line->owner == tovarin::DialogOwner::kGiven) owner = given;
  if (line->owner == tovarin::DialogOwner::kForeground) owner = GetForegroundWindow();
  if (!RegisterDialogClasses(hMainInstance)) return 0;
  return static_cast<int>(ScreenSaverRunConfigureDialog(owner));
}

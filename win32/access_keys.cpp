#include "win32/access_keys.h"

#include <cwctype>

#include "win32/dialog_language.h"

namespace tovarin {
namespace {

// The dialog whose keys are answered, and the hook on its thread's modal loop; both null while
// no dialog has them.
struct AccessKeyState {
  HWND dialog = nullptr;
  HHOOK hook = nullptr;
};
AccessKeyState keys;

bool IsStatic(HWND window) {
  wchar_t className[32] = {};
  GetClassNameW(window, className, 32);
  return lstrcmpiW(className, L"Static") == 0;
}

// What the dialog manager does for an access key: a label hands the focus to the control after
// it in the tab order; a button takes the focus and is clicked (a check box toggles).
void UseAccessKey(HWND dialog, HWND control) {
  if (IsStatic(control)) {
    if (HWND next = GetNextDlgTabItem(dialog, control, FALSE)) {
      SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
    }
    return;
  }
  SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
  SendMessageW(control, BM_CLICK, 0, 0);
}

// True when the message named a marker's key and was used.
bool HandleAccessKey(HWND dialog, const MSG& message) {
  if (message.message != WM_SYSCHAR && message.message != WM_CHAR) return false;
  if (message.hwnd != dialog && !IsChild(dialog, message.hwnd)) return false;
  if (message.message == WM_CHAR) {
    const LRESULT code = SendMessageW(message.hwnd, WM_GETDLGCODE, message.wParam,
                                      reinterpret_cast<LPARAM>(const_cast<MSG*>(&message)));
    if ((code & (DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTALLKEYS)) != 0) return false;
  }
  const wchar_t typed = static_cast<wchar_t>(message.wParam);
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child) || !IsWindowEnabled(child)) continue;
    const std::optional<AccessKey> key = AccessKeyMarker(WindowText(child));
    if (!key) continue;
    if (static_cast<wchar_t>(std::towupper(typed)) == key->letter || typed == key->kana) {
      UseAccessKey(dialog, child);
      return true;
    }
  }
  return false;
}

// Sees every message of the dialog's modal loop before the dialog manager does.
LRESULT CALLBACK AccessKeyFilter(int code, WPARAM wParam, LPARAM lParam) {
  if (code == MSGF_DIALOGBOX && keys.dialog != nullptr && lParam != 0 &&
      HandleAccessKey(keys.dialog, *reinterpret_cast<const MSG*>(lParam))) {
    return 1;
  }
  return CallNextHookEx(keys.hook, code, wParam, lParam);
}

}  // namespace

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

void StartAccessKeys(HWND dialog) {
  keys.dialog = dialog;
  if (keys.hook == nullptr) {
    keys.hook = SetWindowsHookExW(WH_MSGFILTER, AccessKeyFilter, nullptr, GetCurrentThreadId());
  }
}

void StopAccessKeys(HWND dialog) {
  if (keys.dialog != dialog) return;
  keys.dialog = nullptr;
  if (keys.hook != nullptr) UnhookWindowsHookEx(keys.hook);
  keys.hook = nullptr;
}

}  // namespace tovarin

// The real entries of the system-call table.
#include "win32/system_calls.h"

#include "win32/dialog_language.h"

namespace tovarin {
namespace {

// GetUserDefaultUILanguage first came with Windows 2000 and Windows Me; a program that imported
// it would not start on the systems before. There the user's default language stands in.
// TOVARIN_UI_LANGUAGE, set to the tag of one of the program's languages, overrides both: the
// tests choose the pseudo-language so, which no Windows offers a user (and Wine knows no
// locale of), and any language without changing the system's.
LANGID WINAPI UserInterfaceLanguage() {
  wchar_t tag[16] = {};
  const DWORD length = GetEnvironmentVariableW(L"TOVARIN_UI_LANGUAGE", tag, 16);
  if (length > 0 && length < 16) {
    if (const LANGID chosen = LanguageOfTag(tag)) return chosen;
  }
  using Call = LANGID(WINAPI*)();
  static const Call call = reinterpret_cast<Call>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetUserDefaultUILanguage")));
  return call != nullptr ? call() : GetUserDefaultLangID();
}

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoA(monitor, &info)) {
    reinterpret_cast<std::vector<SystemMonitor>*>(list)->push_back(
        {info.rcMonitor, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
  }
  return TRUE;
}

}  // namespace

// Made on first use, so that no order of static initialisation can see an empty table.
const SystemCalls& SystemDefaults() {
  static const SystemCalls defaults{
      .setTimer = &SetTimer,
      .killTimer = &KillTimer,
      .enumMonitors = &EnumSystemMonitors,
      .winHelp = &WinHelpA,
      .chooseColor = &ChooseColorA,
      .uiLanguage = &UserInterfaceLanguage,
  };
  return defaults;
}

SystemCalls& Calls() {
  static SystemCalls inUse = SystemDefaults();
  return inUse;
}

std::vector<SystemMonitor> EnumSystemMonitors() {
  std::vector<SystemMonitor> monitors;
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

}  // namespace tovarin

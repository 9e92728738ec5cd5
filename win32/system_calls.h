// The system calls that the tests replace, gathered in one table as a driver's functions are:
// the saver window's timer and monitor enumeration, the dialog's help engine, colour chooser
// and interface language. The program calls them only through Calls(); a test points an entry
// at its own function to watch the calls or to hand back what it wants, and puts
// SystemDefaults() back when it is done.
#pragma once

#include <windows.h>
// windows.h first: commdlg.h depends on it.
#include <commdlg.h>

#include <vector>

namespace tovarin {

// One monitor as the system enumerates it: its rectangle in virtual-screen coordinates.
struct SystemMonitor {
  RECT rect;
  bool primary;
};

struct SystemCalls {
  // SetTimer and KillTimer of the saver window's animation timer.
  UINT_PTR(WINAPI* setTimer)(HWND hwnd, UINT_PTR id, UINT period, TIMERPROC callback);
  BOOL(WINAPI* killTimer)(HWND hwnd, UINT_PTR id);
  // The system's monitors in its enumeration order (EnumDisplayMonitors). Asked once, when a
  // full-screen saver window is created.
  std::vector<SystemMonitor> (*enumMonitors)();
  // WinHelpA of the settings dialog's help.
  BOOL(WINAPI* winHelp)(HWND hwnd, LPCSTR helpFile, UINT command, ULONG_PTR data);
  // ChooseColorA of the settings dialog's colour button.
  BOOL(WINAPI* chooseColor)(LPCHOOSECOLORA chooser);
  // The user's interface language (GetUserDefaultUILanguage, or on systems without it the
  // user's default language; the environment's TOVARIN_UI_LANGUAGE before both), which picks
  // the dialogs' language.
  LANGID(WINAPI* uiLanguage)();
};

// The real calls.
const SystemCalls& SystemDefaults();
// The table in use in this process: SystemDefaults() unless a test changed it.
SystemCalls& Calls();

// EnumDisplayMonitors' answer as a list: the default of SystemCalls::enumMonitors.
std::vector<SystemMonitor> EnumSystemMonitors();

}  // namespace tovarin

// The help of the settings dialog: the Windows help engine with TOVARIN.HLP where one is
// installed and the file is found, else the program's own help, a window of every topic and
// the small popup of one control's description, in the dialogs' language.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace tovarin {

// The help's windows and the help engine's file. Each window is owned by the settings dialog,
// at most one of each exists, and each is null while not shown. `engineFile` is the file this
// dialog last gave the help engine, or empty when it has not called it: the engine is then
// told, as the dialog closes, that it is no longer needed, so that no help process outlives
// the configuration process.
struct HelpState {
  HWND window = nullptr;
  HWND popup = nullptr;
  std::string engineFile;
  WNDPROC editProcedure = nullptr;  // the help window's text box, before Esc was added
};
HelpState& Help();

inline constexpr wchar_t kHelpWindowClass[] = L"TovarinHelp";
inline constexpr wchar_t kHelpPopupClass[] = L"TovarinHelpPopup";

// Pairs (control id, help context id) for context help, ended by (0, 0). WinHelpA receives the
// table from the matching pair onward.
extern const DWORD kHelpIdTable[];

// The whole text of the help window in `language`: the introduction, then each topic of
// kHelpIdTable once, in the table's order, under its heading.
std::wstring HelpWindowText(LANGID language);

// Whether help goes to the Windows help engine: true when one is installed and TOVARIN.HLP is
// where the engine looks for it (WinHelpA then gets the bare name) or beside the program (it
// then gets the file's path). Otherwise the in-program help is shown.
bool WinHelpAvailable();

// TOVARIN.HLP in the folder of `modulePath` (a program's full path) as WinHelpA is to be
// given it: the path itself where the ANSI code page holds each of its characters, else its
// short form, whose names are ASCII; empty when the file is not there or neither form
// converts.
std::string HelpFileBeside(std::wstring_view modulePath);

// The Help button: the engine's contents, or the help window beside the dialog (brought
// forward when it is open).
void ShowHelpContents(HWND dialog);
// Context help for `window` (F1, the ? button, a right click): the engine with the table from
// the window's own pair onward, or the popup of its topic just below it. Nothing when its
// control id has no pair.
void ShowContextHelp(HWND dialog, HWND window, UINT command);
// As the dialog closes: HELP_QUIT to the engine, once it has been called.
void ReleaseHelpEngine(HWND dialog);

}  // namespace tovarin

// The settings dialog (resource 2003) and the about box (resource 131) of a configuration
// process. The host runs dialog 2003 modally with ScreenSaverConfigureDialog (declared in
// host/screensaver_host.h); the dialog reads the settings when it opens and writes all 26
// values on OK.
#pragma once

#include <windows.h>
// windows.h first: commdlg.h depends on it.
#include <commdlg.h>

#include <cstdint>
#include <string_view>

#include "settings/settings.h"

// The one settings record of a configuration process. The dialog fills it on opening; only
// the colour chooser changes it while the dialog is open; OK reads every control back into it
// and stores it.
extern tovarin::SaverSettings SaverSettings;

// The bitmap on the face of the colour button, owned by the dialog: UpdateColorSwatch replaces
// it (deleting the previous one) and OK and Cancel delete it. Null while no dialog is open.
extern HBITMAP SwatchBitmap;

// Pairs (control id, help context id) for context help, ended by (0, 0). WinHelpA receives the
// table from the matching pair onward.
extern const DWORD HelpIdTable[];

// The help engine and the colour chooser, reached through these so that tests can watch the
// calls. They point to WinHelpA and ChooseColorA.
extern BOOL(WINAPI* DialogWinHelp)(HWND hwnd, LPCSTR helpFile, UINT command, ULONG_PTR data);
extern BOOL(WINAPI* DialogChooseColor)(LPCHOOSECOLORA chooser);

INT_PTR CALLBACK AboutDialog(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// Fills the boxes and check boxes from SaverSettings, creates the two up-down controls and the
// first swatch.
void InitConfigControls(HWND hDlg);
// Reads every control back into SaverSettings, holds the walker count within 1 to 16 and
// splits SkirtColor into its three stored components.
void ReadConfigControls(HWND hDlg);
// Draws a bitmap of SkirtColor, puts it on the colour button and makes it the SwatchBitmap.
void UpdateColorSwatch(HWND hDlg);
// Runs the colour chooser over SkirtColor and CustomColors; a confirmed colour becomes the new
// SkirtColor and swatch.
void PickSkirtColor(HWND hDlg);

namespace tovarin {

// The value of a number box's text, unsigned decimal, as GetDlgItemInt reads it (blanks
// around the digits allowed; empty text, any other character or a value beyond 32 bits gives
// 0), except that `separator` may stand between two digits. The speed box needs this: its
// up-down control writes positions from 1000 upward with the locale's digit grouping, as
// "1,500", which GetDlgItemInt would read as 0.
std::uint32_t ParseNumberBoxText(std::wstring_view text, std::wstring_view separator);

}  // namespace tovarin

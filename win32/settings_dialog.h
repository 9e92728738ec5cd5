// The settings dialog (resource 2003) and the about box (resource 131) of a configuration
// process, and the program's own help. The host runs dialog 2003 modally through
// RunSettingsDialog, with ScreenSaverConfigureDialog (declared in host/screensaver_host.h) as
// its procedure; the dialog reads the settings when it opens and writes all 26 values on OK.
//
// Both dialogs exist in Japanese and in English (US); a Japanese user gets the Japanese ones
// and everybody else the English ones (DialogLanguage). They are made with the wide-character
// functions, so their texts reach the screen whatever the ANSI code page.
#pragma once

#include <windows.h>
// windows.h first: commdlg.h depends on it.
#include <commdlg.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings.h"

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

// The help engine, the colour chooser and the user's interface language, reached through
// these so that tests can watch the calls and choose the language. They point to WinHelpA,
// ChooseColorA and the system's user interface language (GetUserDefaultUILanguage, or on
// systems without it the user's default language).
extern BOOL(WINAPI* DialogWinHelp)(HWND hwnd, LPCSTR helpFile, UINT command, ULONG_PTR data);
extern BOOL(WINAPI* DialogChooseColor)(LPCHOOSECOLORA chooser);
extern LANGID(WINAPI* DialogUiLanguage)();

// The in-program help: the help window (a scrollable text of every topic, closed by Esc) and
// the small popup of one control's description. Each is owned by the settings dialog, at most
// one of each exists, and each is null while not shown.
extern HWND HelpWindow;
extern HWND HelpPopup;
inline constexpr wchar_t kHelpWindowClass[] = L"TovarinHelp";
inline constexpr wchar_t kHelpPopupClass[] = L"TovarinHelpPopup";

// Runs dialog 2003 modally in DialogLanguage(), owned by `owner`; returns its end code (1 for
// OK, 0 for Cancel, -1 when it cannot be made).
INT_PTR RunSettingsDialog(HWND owner);

// The language of the dialogs and the help texts for this user: Japanese when the interface
// language is Japanese, else English (US).
LANGID DialogLanguage();
// Dialog `id` in `language`, from the program's resources; null when there is none.
const DLGTEMPLATE* LoadDialogTemplate(int id, LANGID language);
// String `id` of the string table in `language`; empty when there is none.
std::wstring LoadLanguageString(UINT id, LANGID language);
// The whole text of the help window in `language`: the introduction, then each topic of
// HelpIdTable once, in the table's order, under its heading.
std::wstring HelpWindowText(LANGID language);
// Whether help goes to the Windows help engine: true when one is installed and TOVARIN.HLP is
// where the engine looks for it (WinHelpA then gets the bare name) or beside the program (it
// then gets the file's full path). Otherwise the in-program help is shown.
bool WinHelpAvailable();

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

// The resource language for a user interface language: Japanese (Japan) for any Japanese,
// English (US) for every other language.
LANGID DialogLanguageFor(LANGID uiLanguage);

// The access key that a label's marker names: the Latin letter and the half-width katakana of
// one key of the Japanese keyboard, from a marker "(", U+001E, letter, U+001F, kana, ")" at
// the end of the label. None for a label without one.
struct AccessKey {
  wchar_t letter;
  wchar_t kana;
};
std::optional<AccessKey> AccessKeyMarker(std::wstring_view label);

}  // namespace tovarin

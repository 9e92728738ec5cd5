// The settings dialog (TOVARIN_IDD_SETTINGS) and the about box (TOVARIN_IDD_ABOUT) of a
// configuration process. The host runs the settings dialog modally through RunSettingsDialog,
// with ScreenSaverConfigureDialog (declared in win32/scrnsave/host.h) as its procedure; the
// dialog reads the settings when it opens and writes all 26 values on OK.
//
// Both dialogs come in the dialogs' language (win32/dialog_language.h) and are made with the
// wide-character functions, so their texts reach the screen whatever the ANSI code page; in
// every language but Japanese they widen as they open where its texts need more room
// (win32/dialog_layout.h). Their help is in win32/help.h, the Japanese labels' access keys in
// win32/access_keys.h.
#pragma once

#include <windows.h>

#include "core/settings_schema.h"

namespace tovarin {

// Runs the settings dialog modally in the dialogs' language, owned by `owner`; returns its end
// code (1 for OK, 0 for Cancel, -1 when it cannot be made).
INT_PTR RunSettingsDialog(HWND owner);

// The dialog's state in a configuration process. `settings` is the one settings record: the
// dialog fills it on opening; only the colour chooser changes it while the dialog is open; OK
// reads every control back into it and stores it. `swatch` is the bitmap on the face of the
// colour button, owned by the dialog: UpdateColorSwatch replaces it (deleting the previous
// one) and OK and Cancel delete it; null while no dialog is open.
struct SettingsDialogState {
  SaverSettings settings;
  HBITMAP swatch = nullptr;
};
SettingsDialogState& DialogState();

INT_PTR CALLBACK AboutDialog(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// Fills the boxes and check boxes from the settings, creates the two up-down controls and the
// first swatch.
void InitConfigControls(HWND hDlg);
// Reads every control back into the settings, holds the walker count within 1 to 16 and
// splits SkirtColor into its three stored components.
void ReadConfigControls(HWND hDlg);
// Draws a bitmap of SkirtColor, puts it on the colour button and makes it the swatch.
void UpdateColorSwatch(HWND hDlg);
// Runs the colour chooser (Calls().chooseColor) over SkirtColor and CustomColors; a confirmed
// colour becomes the new SkirtColor and swatch.
void PickSkirtColor(HWND hDlg);

}  // namespace tovarin

// What the program hands the screen-saver host for a configuration process: the settings
// dialog, run in the user's dialog language.
#include "win32/scrnsave/host.h"
#include "win32/settings_dialog.h"

INT_PTR ScreenSaverRunConfigureDialog(HWND owner) { return tovarin::RunSettingsDialog(owner); }

// The screen-saver host contract, between the host (start-up, the command line, the saver
// window and its message loop, closing on input) and the program that fills it in (the saver
// window procedure, the settings dialog and the dialog-class hook). The host knows nothing of
// the program beyond what is declared here. Windows only.
#pragma once

#include <windows.h>

// Set by the host before any window or dialog exists; every resource loads through it.
extern HINSTANCE hMainInstance;
// Nonzero when the saver window is a preview inside another window; constant once set.
extern BOOL fChildPreview;

// Supplied by the program.
LRESULT WINAPI ScreenSaverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR WINAPI ScreenSaverConfigureDialog(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI RegisterDialogClasses(HANDLE hInstance);
// Runs the configuration dialog modally, owned by `owner` (may be null), with
// ScreenSaverConfigureDialog as its procedure; returns its end code, which becomes the exit
// code of a configuration process. The program picks the dialog's template and language.
INT_PTR ScreenSaverRunConfigureDialog(HWND owner);

// Supplied by the host: default handling of saver window messages, closing a full-screen
// saver on user input.
LRESULT WINAPI DefScreenSaverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

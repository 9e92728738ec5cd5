// The saver window: what ScreenSaverProc keeps for one window from its WM_CREATE to its
// WM_DESTROY. Its timer and monitor enumeration go through Calls() (win32/system_calls.h),
// which the tests replace to see what the procedure asks of the system and to hand it any
// monitor layout.
#pragma once

#include <windows.h>

#include <vector>

#include "core/saver.h"
#include "win32/gdi_canvas.h"
#include "win32/system_calls.h"

namespace tovarin {

inline constexpr UINT_PTR kSaverTimerId = 151;

// One saver window's animation and the GDI objects it draws with, made at WM_CREATE and freed
// at WM_DESTROY; the window holds it in its GWLP_USERDATA meanwhile.
struct SaverWindow {
  SaverWindow(SettingsStore& store, const SaverOptions& options) : saver(store, options) {}
  SaverWindow(const SaverWindow&) = delete;
  SaverWindow& operator=(const SaverWindow&) = delete;

  Saver saver;
  HPALETTE palette = nullptr;  // made from saver.palette(); owned
  UINT_PTR timer = 0;          // what SetTimer returned: nonzero while the timer runs
  PreviewIconHandles previewIcons{};
  // The walkers' frames at their drawn size; empty in the preview, or when the system could
  // not make it (the frames are then drawn from their resource bits).
  GdiFrameSheet sheet;
  bool painted = false;  // the window has had its first WM_PAINT
};

// The saver window of `hwnd`: from its WM_CREATE to its WM_DESTROY; null before and after,
// and for any other window.
SaverWindow* FindSaverWindow(HWND hwnd);

// `monitors` in their order, each in client pixels of `hwnd` (relative to its client area's
// top-left corner, which full screen is the virtual screen's top-left); SaverWindowMonitors
// makes the walker fields' list of them.
std::vector<DisplayMonitor> ClientMonitors(HWND hwnd, const std::vector<SystemMonitor>& monitors);

}  // namespace tovarin

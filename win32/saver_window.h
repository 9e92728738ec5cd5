// The saver window's process-wide state. Its timer and monitor enumeration go through
// Calls() (win32/system_calls.h), which the tests replace to see what the procedure asks of
// the system and to hand it any monitor layout.
#pragma once

#include <windows.h>

#include <vector>

#include "core/saver_animation.h"
#include "win32/system_calls.h"

namespace tovarin {

inline constexpr UINT_PTR kSaverTimerId = 151;

// The one saver window's animation state in this process.
SaverState& SaverProcessState();
// The palette made at WM_CREATE and deleted at WM_DESTROY; null before and after.
HPALETTE SaverPaletteHandle();
// What SetTimer returned at WM_CREATE: nonzero while the animation timer runs.
UINT_PTR SaverTimerValue();

// `monitors` in their order, each in client pixels of `hwnd` (relative to its client area's
// top-left corner, which full screen is the virtual screen's top-left); SaverWindowMonitors
// makes the walker fields' list of them.
std::vector<DisplayMonitor> ClientMonitors(HWND hwnd, const std::vector<SystemMonitor>& monitors);

}  // namespace tovarin

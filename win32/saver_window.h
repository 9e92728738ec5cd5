// The saver window's process-wide state, and the timer calls and the monitor enumeration of
// ScreenSaverProc as seams that the tests replace to see what the procedure asks of the system
// and to hand it any monitor layout.
#pragma once

#include <windows.h>

#include <vector>

#include "core/saver_animation.h"

namespace tovarin {

inline constexpr UINT_PTR kSaverTimerId = 151;

// The one saver window's animation state in this process.
SaverState& SaverProcessState();
// The palette made at WM_CREATE and deleted at WM_DESTROY; null before and after.
HPALETTE SaverPaletteHandle();
// What SetTimer returned at WM_CREATE: nonzero while the animation timer runs.
UINT_PTR SaverTimerValue();

using SetTimerCall = UINT_PTR(WINAPI*)(HWND, UINT_PTR, UINT, TIMERPROC);
using KillTimerCall = BOOL(WINAPI*)(HWND, UINT_PTR);
// SetTimer and KillTimer unless a test points them elsewhere.
extern SetTimerCall SaverSetTimer;
extern KillTimerCall SaverKillTimer;

// One monitor as the system enumerates it: its rectangle in virtual-screen coordinates.
struct SystemMonitor {
  RECT rect;
  bool primary;
};
using EnumMonitorsCall = std::vector<SystemMonitor> (*)();
// The system's monitors in its enumeration order (EnumDisplayMonitors) unless a test points
// it elsewhere. Called once, when a full-screen saver window is created.
extern EnumMonitorsCall SaverEnumMonitors;
std::vector<SystemMonitor> EnumSystemMonitors();

// `monitors` in their order, each in client pixels of `hwnd` (relative to its client area's
// top-left corner, which full screen is the virtual screen's top-left); SaverWindowMonitors
// makes the walker fields' list of them.
std::vector<DisplayMonitor> ClientMonitors(HWND hwnd, const std::vector<SystemMonitor>& monitors);

}  // namespace tovarin

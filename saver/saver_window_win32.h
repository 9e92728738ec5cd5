// The saver window's process-wide state, and the timer calls of ScreenSaverProc as a seam
// that the tests replace to see what the procedure asks of the system.
#pragma once

#include <windows.h>

#include "saver/saver_animation.h"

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

}  // namespace tovarin

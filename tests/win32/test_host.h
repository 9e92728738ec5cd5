// What the test program puts in the place of the host: the host's globals, and a
// DefScreenSaverProc that records every message it is given.
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "core/saver_animation.h"

namespace tovarin_test {

// Messages that reached DefScreenSaverProc, in order.
extern std::vector<UINT> DefScreenSaverMessages;
// When set, DefScreenSaverProc answers this instead of DefWindowProcA's result.
extern std::optional<LRESULT> DefScreenSaverAnswer;

// A window class whose procedure is ScreenSaverProc, registered once.
const char* SaverTestClass();

// The animation state of the saver window `hwnd` (tovarin::FindSaverWindow); when the window
// has none, a failure of the current test and an empty state.
const tovarin::SaverState& SaverStateOf(HWND hwnd);

}  // namespace tovarin_test

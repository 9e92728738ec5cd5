// What the test program puts in the place of the host: the host's globals, and a
// DefScreenSaverProc that records every message it is given.
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

namespace tovarin_test {

// Messages that reached DefScreenSaverProc, in order.
extern std::vector<UINT> DefScreenSaverMessages;
// When set, DefScreenSaverProc answers this instead of DefWindowProcA's result.
extern std::optional<LRESULT> DefScreenSaverAnswer;

// A window class whose procedure is ScreenSaverProc, registered once.
const char* SaverTestClass();

}  // namespace tovarin_test

// The host of the Win32 test program: the globals that the screen-saver host provides, a
// recording DefScreenSaverProc, and main.
#include "tests/win32/test_host.h"

#include <gtest/gtest.h>

#include "win32/saver_window.h"
#include "win32/scrnsave/host.h"

HINSTANCE hMainInstance = nullptr;
BOOL fChildPreview = FALSE;

namespace tovarin_test {

std::vector<UINT> DefScreenSaverMessages;
std::optional<LRESULT> DefScreenSaverAnswer;

const char* SaverTestClass() {
  static const char* const name = [] {
    WNDCLASSA saverClass{};
    saverClass.lpfnWndProc = ScreenSaverProc;
    saverClass.hInstance = hMainInstance;
    saverClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    saverClass.lpszClassName = "TovarinTestSaver";
    RegisterClassA(&saverClass);
    return saverClass.lpszClassName;
  }();
  return name;
}

const tovarin::SaverState& SaverStateOf(HWND hwnd) {
  static const tovarin::SaverState kNone;
  const tovarin::SaverWindow* window = tovarin::FindSaverWindow(hwnd);
  if (window == nullptr) {
    ADD_FAILURE() << "no saver in window " << hwnd;
    return kNone;
  }
  return window->saver.state();
}

}  // namespace tovarin_test

LRESULT WINAPI DefScreenSaverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  tovarin_test::DefScreenSaverMessages.push_back(message);
  const LRESULT result = DefWindowProcA(hwnd, message, wParam, lParam);
  return tovarin_test::DefScreenSaverAnswer.value_or(result);
}

int main(int argc, char** argv) {
  hMainInstance = GetModuleHandleA(nullptr);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

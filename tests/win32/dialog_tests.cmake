# The settings dialog, about box and help tests, in the Win32 test program. They open dialogs
# 2003 and 131 in both languages from the program's resources, so the program's resources must
# be linked in, and they need a display. The help engine tests put a TOVARIN.HLP beside the
# test program for as long as they run; the others want none there.
list(APPEND TOVARIN_WIN32_TEST_SOURCES tests/win32/dialog_test_win32.cpp)

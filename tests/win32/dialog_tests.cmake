# The settings dialog and about box tests, in the Win32 test program. They open dialogs 2003
# and 131 from the program's resources, so the program's resources must be linked in, and
# they need a display and, for the Japanese texts of the ANSI dialogs under Wine, a Japanese
# locale (code page 932).
list(APPEND TOVARIN_WIN32_TEST_SOURCES tests/win32/dialog_test_win32.cpp)

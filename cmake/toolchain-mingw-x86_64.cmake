# Cross-compiling the 64-bit Windows program with Debian's mingw-w64 (win32 thread model).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)

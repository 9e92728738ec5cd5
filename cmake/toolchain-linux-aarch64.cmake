# Cross-compiling the Linux programs for 64-bit ARM (Debian's arm64) with Debian's cross
# compiler and the arm64 multiarch libraries.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TOVARIN_GNU_TRIPLET aarch64-linux-gnu)
set(TOVARIN_DEB_ARCH arm64)
set(TOVARIN_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux.cmake)

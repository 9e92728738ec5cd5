# Cross-compiling the Linux programs for 32-bit ARM with hardware floating point (Debian's
# armhf: ARMv7, Thumb-2, VFPv3-D16) with Debian's cross compiler and the armhf multiarch
# libraries.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(TOVARIN_GNU_TRIPLET arm-linux-gnueabihf)
set(TOVARIN_DEB_ARCH armhf)
set(TOVARIN_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux.cmake)

# What the Linux cross toolchain files share: Debian's cross compilers for the multiarch triplet
# TOVARIN_GNU_TRIPLET (crossbuild-essential-<TOVARIN_DEB_ARCH>), the target's libraries and
# headers from its multiarch -dev packages in /usr (no sysroot of our own), and qemu-user to run
# the cross-built test programs on the build machine.
set(CMAKE_SYSTEM_NAME Linux)

find_program(CMAKE_C_COMPILER NAMES ${TOVARIN_GNU_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${TOVARIN_GNU_TRIPLET}-g++ REQUIRED)

# The libraries of the triplet only: /usr/lib/TRIPLET is searched, the build machine's own
# multiarch folder never is.
set(CMAKE_LIBRARY_ARCHITECTURE ${TOVARIN_GNU_TRIPLET})
# pkg-config reads the target's .pc files and the architecture-independent ones (the Wayland
# protocols), never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${TOVARIN_GNU_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The Debian architecture, for dpkg-buildflags, dpkg-shlibdeps and the package's name.
set(TOVARIN_DEB_ARCH ${TOVARIN_DEB_ARCH} CACHE INTERNAL "The Debian architecture of the build")

# qemu-user finds the target's loader and libraries where the multiarch packages put them.
find_program(TOVARIN_QEMU_PROGRAM ${TOVARIN_QEMU})
if(TOVARIN_QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TOVARIN_QEMU_PROGRAM})
endif()

# The Debian package. From a release build, `cpack -G DEB` (run in the build directory) makes
# tovarin_VERSION_ARCH.deb: the hack and its settings panel description where Debian's
# XScreenSaver looks for them, its manual page, the two tools and theirs, the copyright file
# and the changelog, with stripped programs and the library dependencies dpkg-shlibdeps finds.

if(NOT TARGET tovarin)
  return()
endif()

include(GNUInstallDirs)

# TOVARIN_HARDENING (on in the package preset): every program and library of the build gets
# the flags a Debian package is built with, from dpkg-buildflags with all hardening features
# (stack protector, _FORTIFY_SOURCE, format checks, full RELRO and immediate binding; GCC makes
# position-independent executables by default), and the two that Debian 12's dpkg does not
# yet give, stack clash protection and, where the processor has it, control-flow protection
# (x86) or branch protection (64-bit ARM). Its -g and -O2 are left out: the package is stripped, and the optimisation stays
# the build type's. The file prefix maps keep the source and build folders out of the programs,
# so that two clones build the same bytes (dpkg-buildflags leaves out its own map where the
# folder's name has a space, so the source folder's is given here, as one option).
option(TOVARIN_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)" OFF)
if(TOVARIN_HARDENING)
  find_program(TOVARIN_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  # A cross build asks for the flags of its own architecture (the toolchain file names it).
  set(tovarin_host_arch)
  if(TOVARIN_DEB_ARCH)
    set(tovarin_host_arch DEB_HOST_ARCH=${TOVARIN_DEB_ARCH})
  endif()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${tovarin_host_arch}
              ${TOVARIN_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^(-g|-O[0-9s]?|-ffile-prefix-map=.*)$")
    set(tovarin_${kind} ${flags})
  endforeach()
  # What the compiler accepts for this processor: stack clash protection, and control-flow
  # protection (x86) or return addresses signed and branch targets marked (64-bit ARM; cores
  # before Armv8.3, such as the Raspberry Pi's, run those instructions as no-ops).
  include(CheckCXXCompilerFlag)
  foreach(flag -fstack-clash-protection -fcf-protection -mbranch-protection=standard)
    string(MAKE_C_IDENTIFIER "TOVARIN_CXX_HAS${flag}" accepted)
    check_cxx_compiler_flag(${flag} ${accepted})
    if(${accepted} AND NOT flag IN_LIST tovarin_CXXFLAGS)
      list(APPEND tovarin_CXXFLAGS ${flag})
    endif()
  endforeach()
  set(tovarin_hardening_compile ${tovarin_CPPFLAGS} ${tovarin_CXXFLAGS} -fPIE
      -ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
  set(tovarin_hardening_link ${tovarin_LDFLAGS} -pie)
  # The linker marks a program as protected (IBT and SHSTK) only when every object in it is
  # marked, and Debian 12's C library built its start-up files (Scrt1.o, crti.o, crtn.o)
  # without the mark. Their code is a few plain calls and returns, which keep the shadow stack
  # as it should be; what they lack is the branch-target mark on _init and _fini, which only
  # indirect-branch tracking of user programs would check, and neither Linux nor the C library
  # has that. So the mark is given here, where the compiler protects our code (x86).
  if(TOVARIN_CXX_HAS_fcf_protection)
    list(APPEND tovarin_hardening_link -Wl,-z,ibt -Wl,-z,shstk)
  endif()
  message(STATUS "Hardening: ${tovarin_hardening_compile}; linking: ${tovarin_hardening_link}")

  # The targets are made before this file is read, so each gets the flags here.
  function(tovarin_harden directory)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
        target_compile_options(${target} PRIVATE ${tovarin_hardening_compile})
      endif()
      if(type STREQUAL "EXECUTABLE")
        target_link_options(${target} PRIVATE ${tovarin_hardening_link})
      endif()
    endforeach()
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
      tovarin_harden(${subdirectory})
    endforeach()
  endfunction()
  tovarin_harden(${PROJECT_SOURCE_DIR})
endif()

# The copyright file and the changelog, whose top entry names the project version; the
# tools' manual pages.
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tovarin)
tovarin_install_document(packaging/changelog ${CMAKE_INSTALL_DATADIR}/doc/tovarin)
foreach(tool tovarin-render tovarin-trace)
  tovarin_install_document(tools/${tool}.1 ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovarin)
set(CPACK_PACKAGE_VENDOR Kelvo)
set(CPACK_PACKAGE_CONTACT "Tovarin maintainers <maintainers@tovarin.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen saver with schoolgirls walking down the screen")
# One string from quoted pieces: a list would take the semicolon in the text for a separator.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Up to sixteen small figures in school uniform walk down a black screen,\n"
    "each in her own lane; now and then one of them smiles, slips and sits\n"
    "down, or has her skirt caught by the wind, then walks on.\n"
    "\n"
    "The package holds the XScreenSaver hack tovarin with its settings panel,\n"
    "which also runs in a window of its own, the Wayland client\n"
    "tovarin-wayland (full screen on every output for swayidle and its kin, in\n"
    "a window, or as a live wallpaper), and the tools tovarin-trace and\n"
    "tovarin-render, which print and draw the animation without a display.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xscreensaver)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_CURRENT_BINARY_DIR})
# A cross build's package is of its own architecture, and dpkg-shlibdeps (run by cpack) reads
# the programs with that architecture's objdump and finds their libraries in its multiarch
# folder: cpack reads the project's config file before it packs, so the architecture goes
# into cpack's environment there.
if(TOVARIN_DEB_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TOVARIN_DEB_ARCH})
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/packaging/cpack-host-arch.cmake)
  file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "set(ENV{DEB_HOST_ARCH} ${TOVARIN_DEB_ARCH})\n")
endif()
include(CPack)

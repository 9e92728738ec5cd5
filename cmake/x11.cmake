# The X11 front end: `tovarin`, an XScreenSaver hack that also runs in a window of its own,
# its XScreenSaver settings file, the install rules and the tests under a private Xvfb.

find_package(X11)
if(NOT X11_FOUND OR NOT X11_Xext_FOUND OR NOT X11_Xrandr_FOUND)
  message(WARNING "Xlib, Xext or Xrandr not found: the X11 front end `tovarin` is not built")
  return()
endif()

include(GNUInstallDirs)

# Debian's XScreenSaver runs hacks from /usr/libexec/xscreensaver and reads their settings
# files from /usr/share/xscreensaver/config; `cmake --install <build> --prefix /usr` puts
# tovarin there. Other systems may want lib/xscreensaver: set TOVARIN_HACK_DIR.
set(TOVARIN_HACK_DIR "libexec/xscreensaver" CACHE STRING
    "Where the hack is installed, relative to CMAKE_INSTALL_PREFIX (or absolute)")
set(TOVARIN_HACK_CONFIG_DIR "share/xscreensaver/config" CACHE STRING
    "Where tovarin.xml is installed, relative to CMAKE_INSTALL_PREFIX (or absolute)")

# The command line, kept apart from Xlib so that it is tested without a display.
add_library(tovarin_x11_options STATIC host/x11_options.cpp)
target_link_libraries(tovarin_x11_options PUBLIC tovarin_core PRIVATE tovarin_warnings)

add_executable(tovarin host/main_x11.cpp host/x11_monitors_x11.cpp saver/x11_canvas_x11.cpp)
target_link_libraries(tovarin PRIVATE tovarin_x11_options tovarin_embedded_resources
                      tovarin_posix X11::X11 X11::Xext X11::Xrandr tovarin_warnings)

install(TARGETS tovarin DESTINATION ${TOVARIN_HACK_DIR})
install(FILES resources/tovarin.xml DESTINATION ${TOVARIN_HACK_CONFIG_DIR})

# The manual page, compressed as Debian's hacks have theirs (-n: no time stamp inside).
set(tovarin_man_gz ${CMAKE_CURRENT_BINARY_DIR}/tovarin.6x.gz)
add_custom_command(
  OUTPUT ${tovarin_man_gz}
  COMMAND sh -c "gzip -9nc \"$1\" >\"$2\"" sh ${PROJECT_SOURCE_DIR}/resources/tovarin.6x
          ${tovarin_man_gz}
  DEPENDS ${PROJECT_SOURCE_DIR}/resources/tovarin.6x
  VERBATIM)
add_custom_target(tovarin_manual ALL DEPENDS ${tovarin_man_gz})
install(FILES ${tovarin_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

if(NOT TOVARIN_BUILD_TESTS)
  return()
endif()
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

# The option table, the override store, the tick schedule, and tovarin.xml, --help and the
# manual page against the table.
add_executable(tovarin_x11_tests tests/x11/x11_options_test.cpp)
target_include_directories(tovarin_x11_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(tovarin_x11_tests
                           PRIVATE TOVARIN_XML_PATH="${PROJECT_SOURCE_DIR}/resources/tovarin.xml"
                                   TOVARIN_MAN_PATH="${PROJECT_SOURCE_DIR}/resources/tovarin.6x")
target_link_libraries(tovarin_x11_tests PRIVATE tovarin_x11_options tovarin_embedded_resources
                      GTest::gtest_main tovarin_warnings)
gtest_discover_tests(tovarin_x11_tests TEST_PREFIX x11_ DISCOVERY_TIMEOUT 60)

# What the Xvfb tests need besides the hack: a client that makes and resizes windows,
# captures them as PNG and counts a client's server resources.
add_executable(tovarin-x11-probe tests/x11/x11_probe.cpp)
target_include_directories(tovarin-x11-probe PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(tovarin-x11-probe PRIVATE tovarin_tool_support X11::X11 tovarin_warnings)
if(X11_XRes_FOUND)
  target_link_libraries(tovarin-x11-probe PRIVATE X11::XRes)
  target_compile_definitions(tovarin-x11-probe PRIVATE TOVARIN_HAVE_XRES=1)
endif()

find_program(TOVARIN_XVFB Xvfb)
if(NOT TOVARIN_XVFB)
  message(WARNING "Xvfb not found: the X11 tests that need a display are not registered")
  return()
endif()

# Each case starts its own Xvfb on a free display and ends it. Sanitized builds skip the
# performance bounds.
set(x11_build_kind "")
if(TOVARIN_SANITIZE)
  set(x11_build_kind sanitized)
endif()
set(x11_cases window root window_id preview no_shm resize sigterm timing bad_settings options
    leaks performance window_gone fps screensaver daemon)
foreach(case IN LISTS x11_cases)
  add_test(NAME x11_xvfb_${case}
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/x11/xvfb_test.sh ${case}
                   $<TARGET_FILE:tovarin> $<TARGET_FILE:tovarin-render>
                   $<TARGET_FILE:tovarin-x11-probe> ${x11_build_kind})
  set_tests_properties(x11_xvfb_${case} PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)
endforeach()

# Several XRandR monitors on one Xvfb screen: a field each, as tovarin-render --monitor draws.
add_test(NAME x11_xvfb_monitors
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/x11/xvfb_monitors_test.sh
                 $<TARGET_FILE:tovarin> $<TARGET_FILE:tovarin-render>
                 $<TARGET_FILE:tovarin-x11-probe>)
set_tests_properties(x11_xvfb_monitors PROPERTIES TIMEOUT 600)

# The settings file under 8 hacks started together, and every kind of thing at its path.
foreach(case IN ITEMS race kinds)
  add_test(NAME x11_settings_file_${case}
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/x11/settings_file_test.sh ${case}
                   $<TARGET_FILE:tovarin> $<TARGET_FILE:tovarin-render>
                   $<TARGET_FILE:tovarin-x11-probe>)
  set_tests_properties(x11_settings_file_${case} PROPERTIES TIMEOUT 600)
endforeach()

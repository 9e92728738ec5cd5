# The Windows program TOVARIN.SCR and its tests, cross-built with mingw-w64 and run under Wine.

enable_language(RC)

# Small code: each function and datum in its own section, so that the linker drops what is
# never called, and no unwind tables, since nothing of ours throws. (The program stays under
# 300 KB; the 29 frames alone take 160 KB of it.)
set(tovarin_size_options -ffunction-sections -fdata-sections -fno-exceptions
    -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-threadsafe-statics)
target_compile_options(tovarin_core PRIVATE ${tovarin_size_options})

# Everything of the program except start-up: the saver window, the GDI canvas, the registry
# store, the settings dialog and the command-line parser.
add_library(tovarin_win32 STATIC
  host/command_line.cpp
  saver/gdi_canvas_win32.cpp
  saver/saver_window_win32.cpp
  settings/registry_store_win32.cpp
  settings/settings_dialog_win32.cpp
)
target_compile_options(tovarin_win32 PRIVATE ${tovarin_size_options})
target_compile_definitions(tovarin_win32 PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX)
target_link_libraries(tovarin_win32 PUBLIC tovarin_core comctl32 comdlg32 gdi32 user32 advapi32
                      imm32 PRIVATE tovarin_warnings)

# The core finds its resources through this seam, so it goes into each program itself rather
# than into a library linked before the core.
set(tovarin_resource_seam ${CMAKE_CURRENT_SOURCE_DIR}/assets/builtin_resources_win32.cpp)

# The resource script, compiled once and linked whole into each program that needs the
# resources. The frames and icons come from the artwork generator's output directory.
add_library(tovarin_resources OBJECT resources/tovarin.rc)
set_property(SOURCE resources/tovarin.rc APPEND PROPERTY INCLUDE_DIRECTORIES
             ${TOVARIN_ART_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/resources)
set_property(SOURCE resources/tovarin.rc APPEND PROPERTY OBJECT_DEPENDS
             ${TOVARIN_ART_FILES}
             ${CMAKE_CURRENT_SOURCE_DIR}/resources/motion_tables.h
             ${CMAKE_CURRENT_SOURCE_DIR}/resources/dialogs.rc
             ${CMAKE_CURRENT_SOURCE_DIR}/resources/help_text.rc
             ${CMAKE_CURRENT_SOURCE_DIR}/resources/tovarin.manifest)
add_dependencies(tovarin_resources tovarin_artwork)

# The screen saver: a 32-bit GUI program linked statically, so that it needs no DLL beyond
# the system's own.
add_executable(tovarin_scr WIN32 host/screensaver_host_win32.cpp ${tovarin_resource_seam}
               $<TARGET_OBJECTS:tovarin_resources>)
target_compile_options(tovarin_scr PRIVATE ${tovarin_size_options})
target_link_libraries(tovarin_scr PRIVATE tovarin_win32 tovarin_warnings)
# With exceptions off, the library's helpers that would throw (out of memory, a length or
# index out of range) abort instead, as does an uncaught exception, without libstdc++'s
# verbose handler: a GUI program has nowhere to print a message. This keeps the exception
# classes, the unwinder and the name demangler (over 100 KB together) out of the program.
set(tovarin_abort_instead
  _ZN9__gnu_cxx27__verbose_terminate_handlerEv
  _ZSt17__throw_bad_allocv
  _ZSt19__throw_logic_errorPKc
  _ZSt20__throw_length_errorPKc
  _ZSt24__throw_out_of_range_fmtPKcz
  _ZSt28__throw_bad_array_new_lengthv
)
# 32-bit Windows puts an underscore before every C-level symbol name; 64-bit Windows does not.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(tovarin_symbol_prefix _)
else()
  set(tovarin_symbol_prefix "")
endif()
list(TRANSFORM tovarin_abort_instead REPLACE "(.+)"
     "-Wl,--defsym,${tovarin_symbol_prefix}\\1=${tovarin_symbol_prefix}abort")
target_link_options(tovarin_scr PRIVATE -static -s -Wl,--gc-sections ${tovarin_abort_instead})
set_target_properties(tovarin_scr PROPERTIES OUTPUT_NAME TOVARIN SUFFIX .SCR)

# The Win32 tests: GoogleTest built from Debian's sources for the target, run under Wine
# through ctest (the toolchain's emulator). The tests link the program's library and
# resources and stand in for the host themselves.
if(TOVARIN_BUILD_TESTS)
  set(TOVARIN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(${TOVARIN_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Our customisation header, ahead of Debian's: GoogleTest's Notification without std::mutex.
  target_include_directories(gtest BEFORE PUBLIC
                             ${CMAKE_SOURCE_DIR}/tests/win32/gtest_custom)

  set(TOVARIN_WIN32_TEST_SOURCES
    tests/win32/command_line_test_win32.cpp
    tests/win32/gdi_objects_test_win32.cpp
    tests/win32/registry_store_test_win32.cpp
    tests/win32/saver_window_test_win32.cpp
  )
  include(${CMAKE_SOURCE_DIR}/tests/win32/dialog_tests.cmake OPTIONAL)

  add_executable(tovarin_win32_tests
    tests/win32/test_host_win32.cpp
    tests/win32/gdi_count_win32.cpp
    ${tovarin_resource_seam}
    ${TOVARIN_WIN32_TEST_SOURCES}
    $<TARGET_OBJECTS:tovarin_resources>
  )
  target_include_directories(tovarin_win32_tests PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(tovarin_win32_tests PRIVATE tovarin_win32 gtest psapi tovarin_warnings)
  target_link_options(tovarin_win32_tests PRIVATE -static)
  set_target_properties(tovarin_win32_tests PROPERTIES CROSSCOMPILING_EMULATOR
                        ${CMAKE_SOURCE_DIR}/tests/win32/run_under_wine.sh)

  # Beside TOVARIN.SCR in the end-to-end tests: a preview parent window, and ticks on demand.
  add_executable(tovarin_wine_helper tests/wine/wine_helper_win32.cpp)
  target_link_libraries(tovarin_wine_helper PRIVATE user32 gdi32 tovarin_warnings)
  target_link_options(tovarin_wine_helper PRIVATE -static)
  set_target_properties(tovarin_wine_helper PROPERTIES OUTPUT_NAME wine_helper)

  # The saver's own host in a test program: a preview in a window of the same process, and the
  # monitor list as the saver sees it.
  add_executable(tovarin_saver_probe tests/wine/saver_probe_win32.cpp
                 host/screensaver_host_win32.cpp ${tovarin_resource_seam}
                 $<TARGET_OBJECTS:tovarin_resources>)
  target_include_directories(tovarin_saver_probe PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(tovarin_saver_probe PRIVATE tovarin_win32 tovarin_warnings)
  target_link_options(tovarin_saver_probe PRIVATE -static)
  set_target_properties(tovarin_saver_probe PROPERTIES OUTPUT_NAME saver_probe)

  enable_testing()
  include(GoogleTest)
  # Listed from the sources rather than by running the program, which would need Wine and a
  # display at build time.
  gtest_add_tests(TARGET tovarin_win32_tests SOURCES ${TOVARIN_WIN32_TEST_SOURCES}
                  TEST_LIST tovarin_win32_test_names)
  set_tests_properties(${tovarin_win32_test_names} PROPERTIES TIMEOUT 300)
endif()

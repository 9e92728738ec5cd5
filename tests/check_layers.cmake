# Fails when an include runs against the layering of the folders:
#   core/      the portable core: no platform header, and nothing but the core;
#   posix/     the core and itself (what the Linux programs share);
#   win32/     the core and itself; win32/scrnsave/, the host contract at its bottom, only the
#              core and itself;
#   x11/, wayland/    the core, posix/ and themselves;
#   web/       the core and itself;
#   tools/     the core, posix/ and itself; tools/png/, the PNG encoder that the artwork
#              program compiles too, only itself;
#   art/       itself and tools/png/.
# Tests may include what they test. cmake -DROOT=... -P check_layers.cmake
set(platform_headers
    "windows\\.h|winuser\\.h|wingdi\\.h|commctrl\\.h|X11/|wayland-|emscripten|sys/|unistd\\.h|fcntl\\.h|pthread\\.h|dlfcn\\.h|png\\.h|gif_lib\\.h")
set(allowed_core "core")
set(allowed_posix "core|posix")
set(allowed_win32 "core|win32")
set(allowed_win32/scrnsave "core|win32/scrnsave")
set(allowed_x11 "core|posix|x11")
set(allowed_wayland "core|posix|wayland")
set(allowed_web "core|web")
set(allowed_tools "core|posix|tools")
set(allowed_tools/png "tools/png")
set(allowed_art "art|tools/png")

set(failures "")
set(checked 0)
foreach(layer core posix win32/scrnsave win32 x11 wayland web tools/png tools art)
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${layer}/*.cpp ${ROOT}/${layer}/*.h
       ${ROOT}/${layer}/*.c ${ROOT}/${layer}/*.rc)
  list(FILTER sources EXCLUDE REGEX "(^|/)node_modules/")
  foreach(source IN LISTS sources)
    # A file belongs to the deepest layer that holds it.
    if(layer STREQUAL "win32" AND source MATCHES "^win32/scrnsave/")
      continue()
    endif()
    if(layer STREQUAL "tools" AND source MATCHES "^tools/png/")
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
      if(layer STREQUAL "core" AND line MATCHES "[<\"](${platform_headers})")
        list(APPEND failures "${source}: a platform header: ${line}")
      endif()
      # Project headers are named from the root: "folder/file.h".
      if(line MATCHES "\"((core|posix|win32|x11|wayland|web|tools|art|tests)/[^\"]+)\"")
        set(target ${CMAKE_MATCH_1})
        if(NOT target MATCHES "^(${allowed_${layer}})/")
          list(APPEND failures "${source}: includes ${target} across the layers")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "includes against the layering:\n${failures}")
endif()
message(STATUS "${checked} files keep to their layers")

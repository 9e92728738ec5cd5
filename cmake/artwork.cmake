# The artwork: tovarin-artgen composes the 29 frames and the icons from their source in
# art/ and writes them as .bmp and .ico files, which the Windows resource script and the
# portable build both take. When cross-compiling, the generator is built for the build machine
# in a sub-build of its own.

set(TOVARIN_ART_DIR ${CMAKE_BINARY_DIR}/art)
set(TOVARIN_ART_FILES)
foreach(id RANGE 201 229)
  list(APPEND TOVARIN_ART_FILES ${TOVARIN_ART_DIR}/frame${id}.bmp)
endforeach()
foreach(id 100 181 182 183 184 185 186)
  list(APPEND TOVARIN_ART_FILES ${TOVARIN_ART_DIR}/icon${id}.ico)
endforeach()
# The web page's app icons.
set(TOVARIN_APP_ICONS app-icon-192.png app-icon-512.png app-icon-maskable-512.png)
foreach(icon ${TOVARIN_APP_ICONS})
  list(APPEND TOVARIN_ART_FILES ${TOVARIN_ART_DIR}/${icon})
endforeach()

if(CMAKE_CROSSCOMPILING)
  set(host_dir ${CMAKE_BINARY_DIR}/host-tools)
  set(TOVARIN_ARTGEN ${host_dir}/tovarin-artgen)
  file(GLOB_RECURSE art_sources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/art/*.cpp ${CMAKE_SOURCE_DIR}/art/*.h
    ${CMAKE_SOURCE_DIR}/art/*.txt ${CMAKE_SOURCE_DIR}/tools/png/*.cpp
    ${CMAKE_SOURCE_DIR}/tools/png/*.h)
  add_custom_command(
    OUTPUT ${TOVARIN_ARTGEN}
    COMMAND ${CMAKE_COMMAND} -E env --unset=CC --unset=CXX
            ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR}/art -B ${host_dir}
            -DCMAKE_BUILD_TYPE=Release
    COMMAND ${CMAKE_COMMAND} --build ${host_dir} --target tovarin-artgen
    DEPENDS ${art_sources}
    COMMENT "Building the artwork generator for the build machine"
    VERBATIM)
  set(artgen_depends ${TOVARIN_ARTGEN})
else()
  add_subdirectory(${CMAKE_SOURCE_DIR}/art ${CMAKE_BINARY_DIR}/art-build)
  set(TOVARIN_ARTGEN $<TARGET_FILE:tovarin-artgen>)
  set(artgen_depends tovarin-artgen)
endif()

add_custom_command(
  OUTPUT ${TOVARIN_ART_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TOVARIN_ART_DIR}
  COMMAND ${TOVARIN_ARTGEN} ${TOVARIN_ART_DIR}
  DEPENDS ${artgen_depends}
  COMMENT "Drawing the walker frames and icons"
  VERBATIM)
add_custom_target(tovarin_artwork DEPENDS ${TOVARIN_ART_FILES})

# The same files as C++ arrays, for builds without resource sections.
set(TOVARIN_ART_INCLUDE_DIR ${CMAKE_BINARY_DIR}/generated)
set(TOVARIN_EMBEDDED_ART ${TOVARIN_ART_INCLUDE_DIR}/builtin_art_data.inc)
add_custom_command(
  OUTPUT ${TOVARIN_EMBEDDED_ART}
  COMMAND ${CMAKE_COMMAND} -DART_DIR=${TOVARIN_ART_DIR} -DOUTPUT=${TOVARIN_EMBEDDED_ART}
          -P ${CMAKE_SOURCE_DIR}/cmake/embed_art.cmake
  DEPENDS ${TOVARIN_ART_FILES} ${CMAKE_SOURCE_DIR}/cmake/embed_art.cmake
  COMMENT "Embedding the artwork"
  VERBATIM)
# A target of its own, so that libraries in other folders can wait for the file.
add_custom_target(tovarin_embedded_art DEPENDS ${TOVARIN_EMBEDDED_ART})

# One picture of every frame (stored colours, and recoloured with a crimson uniform and
# hosiery) and every icon, labelled with their ids: `cmake --build <dir> --target contact-sheet`.
if(TARGET tovarin-contact-sheet)
  add_custom_target(contact-sheet
    COMMAND tovarin-contact-sheet ${TOVARIN_ART_DIR} ${CMAKE_BINARY_DIR}/contact-sheet.png
    DEPENDS tovarin_artwork
    BYPRODUCTS ${CMAKE_BINARY_DIR}/contact-sheet.png
    COMMENT "Contact sheet: ${CMAKE_BINARY_DIR}/contact-sheet.png"
    VERBATIM)
endif()

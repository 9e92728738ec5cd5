# Writes the generated artwork as C++ arrays: cmake -DART_DIR=... -DOUTPUT=... -P embed_art.cmake
# Bitmaps lose their 14-byte BMP file header, leaving the packed DIB a bitmap resource holds.

function(append_array out_var name file offset)
  file(READ ${file} hex HEX OFFSET ${offset})
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)"
         "\\1\n" bytes "${bytes}")
  set(${out_var} "${${out_var}}alignas(4) const std::uint8_t ${name}[] = {\n${bytes}};\n" PARENT_SCOPE)
endfunction()

set(text "// Generated from the artwork by embed_art.cmake; do not edit.\n")
set(entries "")
foreach(id RANGE 201 229)
  append_array(text kBitmap${id} ${ART_DIR}/frame${id}.bmp 14)
  string(APPEND entries "  {ResourceType::kBitmap, ${id}, kBitmap${id}, sizeof kBitmap${id}},\n")
endforeach()
foreach(id 100 181 182 183 184 185 186)
  append_array(text kIcon${id} ${ART_DIR}/icon${id}.ico 0)
  string(APPEND entries "  {ResourceType::kIcon, ${id}, kIcon${id}, sizeof kIcon${id}},\n")
endforeach()
string(APPEND text "#define TOVARIN_ART_ENTRIES \\\n")
string(REPLACE "\n" " \\\n" entries "${entries}")
string(APPEND text "${entries}\n")
file(WRITE ${OUTPUT}.tmp "${text}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})

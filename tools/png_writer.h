// Writes 0xRRGGBB pixels as an 8-bit RGB PNG through libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovarin {

// A good picture is never destroyed: the PNG replaces the file `path` names (through symbolic
// links) as a whole (posix/atomic_file.h), keeping the old file's mode and, where permitted,
// its owner. On failure the old file is as it was and no partial file is left; temporary files
// of the same name that a killed writer left are removed first. What is not a file to replace
// (a FIFO, a device, anything under /dev or /proc such as /dev/stdout) is written in place.
//
// Returns false when the picture cannot be written, with the cause in `error` (one line
// without the path, libpng's own message included).
bool WritePng(const std::string& path, std::int32_t width, std::int32_t height,
              const std::vector<std::uint32_t>& pixels, std::string& error);

}  // namespace tovarin

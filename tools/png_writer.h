// Writes 0xRRGGBB pixels as an 8-bit RGB PNG through libpng, and any picture file the same safe
// way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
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
//
// `sibling`, when given, names the other files of the same series in that folder (a picture
// sequence): their temporary files that a killed writer left are removed too, at the first
// write into the folder.
using SiblingName = std::function<bool(std::string_view name)>;
bool WritePng(const std::string& path, std::int32_t width, std::int32_t height,
              const std::vector<std::uint32_t>& pixels, std::string& error,
              const SiblingName& sibling = {});

// Writes what `encode` writes into the descriptor it is given (false, with the cause in
// `cause`, when it fails) to `path`, with the same guarantees as WritePng.
using PictureEncoder = std::function<bool(int fd, std::string& cause)>;
bool WritePicture(const std::string& path, const PictureEncoder& encode, std::string& error,
                  const SiblingName& sibling = {});

}  // namespace tovarin

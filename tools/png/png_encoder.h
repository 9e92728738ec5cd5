// One PNG encoder over libpng, for the tools, the tests and the artwork program. It needs
// nothing but libpng and the standard library, because the artwork program, built on its own
// for the build machine when cross-compiling, compiles this file too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tovarin {

struct PngImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool alpha = false;  // 8-bit RGBA rows when set, else 8-bit RGB
  // zlib's level, 0 to 9; -1 leaves libpng's default.
  int compressionLevel = -1;
  // Row `y` (0 at the top): width * 3 bytes, or width * 4 with alpha, valid until the next call.
  std::function<const std::uint8_t*(std::int32_t y)> row;
};

// Takes the encoded bytes in order: 0 when they are all kept, else the errno of the failure,
// which ends the encoding.
using PngSink = std::function<int(const std::uint8_t* data, std::size_t length)>;

// Encodes `image` into `sink`. False on failure, with the cause in `error`: the sink's errno
// as text, or libpng's own message after "libpng: ". libpng itself prints nothing.
bool EncodePng(const PngImage& image, const PngSink& sink, std::string& error);

}  // namespace tovarin

// The icons: the built-in preview icons and the program icon, and the decoder of their images.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tovarin {

inline constexpr int kPreviewIconCount = 6;  // icons 181 to 186
inline constexpr int kFirstPreviewIconId = 181;
inline constexpr int kProgramIconId = 100;

// The 32 by 32 image of a preview icon, decoded from its .ico data, top row first.
struct IconImage {
  std::int32_t size = 0;             // width and height in pixels
  std::vector<std::uint32_t> color;  // 0xRRGGBB per pixel (the XOR image)
  std::vector<std::uint8_t> mask;    // 1 where the icon is transparent (the AND mask)
};

// Decodes the image of the given size from an .ico file's bytes; an empty image when the
// data holds none of that size in a form this decoder knows (4- or 8-bit, uncompressed).
IconImage DecodeIcon(std::span<const std::uint8_t> ico, std::int32_t size);

}  // namespace tovarin

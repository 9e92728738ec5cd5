#include "core/icon_image.h"

#include <cstddef>

#include "core/frame_set.h"  // kBitmapInfoHeaderSize: an icon image is a DIB too

namespace tovarin {
namespace {

std::uint32_t Le16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8);
}

std::uint32_t Le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return Le16(bytes, at) | (Le16(bytes, at + 2) << 16);
}

// Decodes one icon image: a BITMAPINFOHEADER of twice the height, its colour table, the
// colour (XOR) rows and the 1-bit AND mask rows, both bottom row first.
IconImage DecodeImage(std::span<const std::uint8_t> image, std::int32_t size) {
  if (image.size() < kBitmapInfoHeaderSize) return {};
  const std::uint32_t headerSize = Le32(image, 0);
  const std::uint32_t bitCount = Le16(image, 14);
  if (Le32(image, 4) != static_cast<std::uint32_t>(size) ||
      Le32(image, 8) != static_cast<std::uint32_t>(2 * size) || Le32(image, 16) != 0 ||
      (bitCount != 4 && bitCount != 8)) {
    return {};
  }
  const std::uint32_t colors = Le32(image, 32) != 0 ? Le32(image, 32) : 1u << bitCount;
  const std::size_t palette = headerSize;
  const std::size_t colorRows = palette + 4 * colors;
  const std::size_t colorStride = ((size * bitCount + 31) / 32) * 4;
  const std::size_t maskRows = colorRows + colorStride * size;
  const std::size_t maskStride = ((size + 31) / 32) * 4;
  if (colors > 256 || image.size() < maskRows + maskStride * size) return {};

  IconImage icon;
  icon.size = size;
  icon.color.resize(static_cast<std::size_t>(size) * size);
  icon.mask.resize(icon.color.size());
  for (std::int32_t row = 0; row < size; ++row) {
    const std::size_t stored = static_cast<std::size_t>(size - 1 - row);  // bottom row first
    for (std::int32_t col = 0; col < size; ++col) {
      std::uint32_t index;
      if (bitCount == 4) {
        const std::uint8_t byte = image[colorRows + stored * colorStride + col / 2];
        index = (col % 2 == 0) ? byte >> 4 : byte & 0x0F;
      } else {
        index = image[colorRows + stored * colorStride + col];
      }
      std::uint32_t rgb = 0;
      if (index < colors) {
        const std::size_t entry = palette + 4 * index;
        rgb = (image[entry + 2] << 16) | (image[entry + 1] << 8) | image[entry];
      }
      const std::uint8_t maskByte = image[maskRows + stored * maskStride + col / 8];
      const std::size_t at = static_cast<std::size_t>(row) * size + col;
      icon.color[at] = rgb;
      icon.mask[at] = (maskByte >> (7 - col % 8)) & 1;
    }
  }
  return icon;
}

}  // namespace

IconImage DecodeIcon(std::span<const std::uint8_t> ico, std::int32_t size) {
  // ICONDIR: reserved 0, type 1, count; then 16-byte ICONDIRENTRY records.
  if (ico.size() < 6 || Le16(ico, 0) != 0 || Le16(ico, 2) != 1) return {};
  const std::uint32_t count = Le16(ico, 4);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 16 * static_cast<std::size_t>(i);
    if (ico.size() < entry + 16) return {};
    const std::uint32_t width = ico[entry] == 0 ? 256 : ico[entry];
    if (width != static_cast<std::uint32_t>(size)) continue;
    const std::uint32_t bytes = Le32(ico, entry + 8);
    const std::uint32_t offset = Le32(ico, entry + 12);
    if (offset > ico.size() || bytes > ico.size() - offset) return {};
    return DecodeImage(ico.subspan(offset, bytes), size);
  }
  return {};
}

}  // namespace tovarin

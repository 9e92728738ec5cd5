#include "core/builtin_resources.h"
#include "core/sprite_assets.h"

namespace tovarin {
namespace {

std::int32_t ReadLe32(const std::uint8_t* bytes) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
      (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24));
}

// BITMAPINFOHEADER field offsets.
constexpr int kBiSize = 0;
constexpr int kBiWidth = 4;
constexpr int kBiHeight = 8;
constexpr int kBiBitCount = 14;

}  // namespace

void LoadFrameSet(FrameSet& frames) {
  for (int f = 0; f < kFrameCount; ++f) {
    SpriteFrame& frame = frames.FrameTable[f];
    frame.header = FindBuiltinResource(ResourceType::kBitmap, kFirstFrameId + f).data();
    frame.width = ReadLe32(frame.header + kBiWidth);
    frame.height = ReadLe32(frame.header + kBiHeight);
    frame.colorCount = 1 << frame.header[kBiBitCount];
    frame.pixels = frame.header + ReadLe32(frame.header + kBiSize) + 4 * frame.colorCount;
  }
  const SpriteFrame& first = frames.FrameTable[0];
  frames.SharedBitmapInfo.assign(first.header, first.pixels);
}

Rgb SharedColor(const FrameSet& frames, int index) {
  const std::uint8_t* entry = frames.SharedBitmapInfo.data() + kBitmapInfoHeaderSize + 4 * index;
  return {entry[2], entry[1], entry[0]};
}

std::array<std::uint32_t, kColorTableSize> SharedColorsRgb(const FrameSet& frames) {
  std::array<std::uint32_t, kColorTableSize> colors;
  for (int i = 0; i < kColorTableSize; ++i) {
    const Rgb rgb = SharedColor(frames, i);
    colors[i] = (std::uint32_t{rgb.red} << 16) | (std::uint32_t{rgb.green} << 8) | rgb.blue;
  }
  return colors;
}

SaverPaletteEntries RecolorSharedColorTable(FrameSet& frames, const SaverSettings& settings) {
  std::uint8_t* table = frames.SharedBitmapInfo.data() + kBitmapInfoHeaderSize;
  const auto set = [table](int index, Rgb color) {
    table[4 * index] = color.blue;
    table[4 * index + 1] = color.green;
    table[4 * index + 2] = color.red;
  };
  const Rgb uniform{static_cast<std::uint8_t>(settings.ColorSkirtR),
                    static_cast<std::uint8_t>(settings.ColorSkirtG),
                    static_cast<std::uint8_t>(settings.ColorSkirtB)};
  set(12, uniform);
  set(4,
      {static_cast<std::uint8_t>(uniform.red >> 1), static_cast<std::uint8_t>(uniform.green >> 1),
       static_cast<std::uint8_t>(uniform.blue >> 1)});
  if (settings.ColorMode != 0) {
    set(14, {0x70, 0x70, 0x70});  // socks
    set(8, {0x40, 0x40, 0x40});   // sock shading, small blouse and sleeve shadows
    set(10, {0x60, 0x60, 0x60});  // leg highlights
    set(2, {0x70, 0x70, 0x00});   // legs
    set(6, {0x40, 0x40, 0x00});   // leg shading
  }

  SaverPaletteEntries palette{};
  for (int i = 0; i < kColorTableSize; ++i) {
    const Rgb color = SharedColor(frames, i);
    palette[i] = {color.red, color.green, color.blue, 0};
  }
  return palette;
}

}  // namespace tovarin

#include "core/frame_set.h"

#include "core/builtin_resources.h"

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

}  // namespace tovarin

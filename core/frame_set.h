// The frame set the walkers are drawn from: the 29 built-in bitmaps, used in place in their
// resources, and the colour table all frames share.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tovarin {

inline constexpr int kFrameCount = 29;  // bitmaps 201 to 229
inline constexpr int kFirstFrameId = 201;
inline constexpr int kColorTableSize = 16;
inline constexpr int kBitmapInfoHeaderSize = 40;

// One loaded frame: a packed DIB (BITMAPINFOHEADER, colour table, pixel rows bottom-up).
struct SpriteFrame {
  const std::uint8_t* header = nullptr;  // the frame's resource data
  const std::uint8_t* pixels = nullptr;  // header + biSize + 4 * colorCount
  std::int32_t width = 0;                // biWidth, pixels
  std::int32_t height = 0;               // biHeight, pixels (positive: bottom row first)
  std::int32_t colorCount = 0;           // 1 << biBitCount colour-table entries
};

// Process-wide: the 29 frames, and the header and colour table every frame is drawn with.
struct FrameSet {
  std::array<SpriteFrame, kFrameCount> FrameTable;
  // Frame 0's header and colour table, copied out of the resource once: resource memory is
  // read-only on Windows, and the recolouring writes into this table. Lives with the process.
  std::vector<std::uint8_t> SharedBitmapInfo;
};

// Loads bitmaps 201 to 229 into FrameTable and copies frame 0's header into SharedBitmapInfo.
void LoadFrameSet(FrameSet& frames);

struct Rgb {
  std::uint8_t red, green, blue;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Entry `index` (0 to 15) of the shared colour table, stored blue, green, red, reserved.
Rgb SharedColor(const FrameSet& frames, int index);

// The shared colour table as 0xRRGGBB, entry by entry.
std::array<std::uint32_t, kColorTableSize> SharedColorsRgb(const FrameSet& frames);

}  // namespace tovarin

// Sprite assets: the motion tables that drive the walkers and the preview, the frame set the
// walkers are drawn from, and the recolouring of the colour table all frames share.
//
// Tables and frames are used in place in their built-in resources and live as long as the
// process. Table rows are decoded from little-endian 16-bit fields by plain indexing.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/settings_schema.h"

namespace tovarin {

// A first field with this value ends a table.
inline constexpr std::int16_t kTableEnd = 255;
// The only `move` code that moves a walker (4 pixels down when the row ends).
inline constexpr std::int16_t kMoveDown = 4;

enum Motion : std::uint32_t { kWalk = 0, kSmile = 1, kSlip = 2, kWind = 3 };
inline constexpr int kMotionCount = 4;

struct MotionStep {
  std::int16_t frame;  // index into FrameTable, or kTableEnd
  std::int16_t ticks;  // timer ticks the row stays current
  std::int16_t move;   // kMoveDown, or any other value to stay in place
};

struct PreviewStep {
  std::int16_t icon;   // index into the preview icons, or kTableEnd
  std::int16_t ticks;  // timer ticks the icon is shown
};

// A little-endian signed 16-bit table field.
inline std::int16_t ReadTableField(const std::uint8_t* bytes) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)));
}

// A view of one table's rows in resource memory; rows are 6 or 4 bytes with no header.
class MotionTable {
 public:
  MotionTable() = default;
  explicit MotionTable(const std::uint8_t* rows) : rows_(rows) {}
  MotionStep operator[](std::int32_t row) const {
    const std::uint8_t* at = rows_ + 6 * row;
    return {ReadTableField(at), ReadTableField(at + 2), ReadTableField(at + 4)};
  }
  const std::uint8_t* data() const { return rows_; }

 private:
  const std::uint8_t* rows_ = nullptr;
};

class PreviewTable {
 public:
  PreviewTable() = default;
  explicit PreviewTable(const std::uint8_t* rows) : rows_(rows) {}
  PreviewStep operator[](std::int32_t row) const {
    const std::uint8_t* at = rows_ + 4 * row;
    return {ReadTableField(at), ReadTableField(at + 2)};
  }
  const std::uint8_t* data() const { return rows_; }

 private:
  const std::uint8_t* rows_ = nullptr;
};

// Process-wide: the four motion tables by motion number and the preview table.
struct AnimationTables {
  std::array<MotionTable, kMotionCount> MotionTables;
  PreviewTable Preview;
};

// Points the tables at the built-in resources 125 (preview) and 121 to 124 (motions).
void LoadMotionTables(AnimationTables& tables);

inline constexpr int kFrameCount = 29;  // bitmaps 201 to 229
inline constexpr int kFirstFrameId = 201;
inline constexpr int kPreviewIconCount = 6;  // icons 181 to 186
inline constexpr int kFirstPreviewIconId = 181;
inline constexpr int kProgramIconId = 100;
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

// The one frame decoder of every canvas: a frame drawn `width` by `height` pixels, each drawn
// pixel showing the stored pixel under it (whole-pixel picking), read as the shared header
// lays every frame out: rows bottom first, two 4-bit colour-table indices a byte, high nibble
// left, rows padded to 4 bytes.
class FrameReader {
 public:
  FrameReader(const SpriteFrame& frame, std::int32_t width, std::int32_t height)
      : frame_(frame), width_(width), height_(height), stride_(((frame.width * 4 + 31) / 32) * 4) {}

  // The stored row that drawn row `y` (0 at the top) shows.
  const std::uint8_t* Row(std::int32_t y) const {
    return frame_.pixels + (frame_.height - 1 - y * frame_.height / height_) * stride_;
  }
  // The colour-table index that drawn column `x` of `row` shows.
  std::uint8_t IndexAt(const std::uint8_t* row, std::int32_t x) const {
    const std::int32_t column = x * frame_.width / width_;
    const std::uint8_t byte = row[column / 2];
    return column % 2 == 0 ? byte >> 4 : byte & 0x0F;
  }

 private:
  const SpriteFrame& frame_;
  std::int32_t width_;
  std::int32_t height_;
  std::int32_t stride_;  // bytes a stored row
};

// One entry of a logical palette, laid out as the platform's PALETTEENTRY.
struct PaletteEntry {
  std::uint8_t peRed, peGreen, peBlue, peFlags;
  friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};
using SaverPaletteEntries = std::array<PaletteEntry, kColorTableSize>;

// Writes the uniform colour (entry 12) and its half-bright shadow (entry 4), and with the
// hosiery option the dark leg and sock colours (entries 2, 6, 8, 10, 14), into the shared
// colour table; returns the 16 entries in red-green-blue order with flags 0, from which the
// platform makes its palette object.
SaverPaletteEntries RecolorSharedColorTable(FrameSet& frames, const SaverSettings& settings);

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

// The one frame decoder of every canvas: a frame drawn `width` by `height` pixels, each drawn
// pixel showing the stored pixel under it (whole-pixel picking), read as the shared header
// lays every frame out: rows bottom first, two 4-bit colour-table indices a byte, high nibble
// left, rows padded to 4 bytes.
#pragma once

#include <cstdint>

#include "core/frame_set.h"

namespace tovarin {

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

}  // namespace tovarin

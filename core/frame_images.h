// The 29 frames decoded once at one drawn size, so that a canvas copies rows instead of
// decoding every frame pixel by pixel at every draw.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/frame_reader.h"
#include "core/frame_set.h"

namespace tovarin {

// How a colour 0xRRGGBB is held in a 32-bit pixel of a decoded frame or a software canvas.
enum class PixelPacking {
  kXrgb,  // 0x00RRGGBB: the reference picture, and what every native front end reads
  // 0xFFBBGGRR: in a little-endian memory the bytes R, G, B, 255, the order of a browser's
  // ImageData, so that a page hands the picture over without converting it. Black is
  // 0xFF000000.
  kRgbaBytes,
};

constexpr std::uint32_t Pack(PixelPacking packing, std::uint32_t rgb) {
  if (packing == PixelPacking::kXrgb) return rgb;
  return 0xFF000000u | ((rgb >> 16) & 0xFFu) | (rgb & 0xFF00u) | ((rgb & 0xFFu) << 16);
}

// The frames of a FrameSet at one drawn size, through the shared colour table as it stands, in
// one packing, top row first, each decoded the first time it is asked for. All are started
// over when a draw asks for another size or the shared colour table has changed since (the
// recolouring writes into it).
class FrameImages {
 public:
  // `frames` must outlive this.
  explicit FrameImages(const FrameSet& frames, PixelPacking packing = PixelPacking::kXrgb)
      : frames_(frames), packing_(packing) {}

  // Frame `frame` (0 to kFrameCount - 1) drawn `width` by `height` pixels, both above 0:
  // width * height pixels, row after row. The frames of one size lie one after another in
  // frame order (frame f at Frame(0, ...) + f * width * height), and stay where they are until
  // a call with another size or colour table.
  const std::uint32_t* Frame(std::int32_t frame, std::int32_t width, std::int32_t height);

  // Columns left to right - 1 and rows top to bottom - 1 of a frame's own pixels; empty when
  // right <= left.
  struct Box {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  };
  // The smallest box outside which Frame(frame, width, height) is black.
  Box Ink(std::int32_t frame, std::int32_t width, std::int32_t height) {
    Frame(frame, width, height);
    return ink_[frame];
  }

 private:
  const FrameSet& frames_;
  PixelPacking packing_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::array<std::uint32_t, kColorTableSize> colors_{};  // 0xRRGGBB, as last read
  std::array<std::uint32_t, kColorTableSize> packed_{};  // the same in `packing_`
  std::vector<std::uint32_t> pixels_;                    // kFrameCount pictures, one after another
  std::array<bool, kFrameCount> decoded_{};
  std::array<Box, kFrameCount> ink_{};  // of each decoded frame
};

}  // namespace tovarin

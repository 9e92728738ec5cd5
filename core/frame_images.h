// The 29 frames decoded once at one drawn size, so that a canvas copies rows instead of
// decoding every frame pixel by pixel at every draw.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/sprite_assets.h"

namespace tovarin {

// The frames of a FrameSet at one drawn size, as 0x00RRGGBB through the shared colour table as
// it stands, top row first, each decoded the first time it is asked for. All are started over
// when a draw asks for another size or the shared colour table has changed since (the
// recolouring writes into it).
class FrameImages {
 public:
  // `frames` must outlive this.
  explicit FrameImages(const FrameSet& frames) : frames_(frames) {}

  // Frame `frame` (0 to kFrameCount - 1) drawn `width` by `height` pixels, both above 0:
  // width * height pixels, row after row. The frames of one size lie one after another in
  // frame order (frame f at Frame(0, ...) + f * width * height), and stay where they are until
  // a call with another size or colour table.
  const std::uint32_t* Frame(std::int32_t frame, std::int32_t width, std::int32_t height);

 private:
  const FrameSet& frames_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::array<std::uint32_t, kColorTableSize> colors_{};
  std::vector<std::uint32_t> pixels_;  // kFrameCount pictures, one after another
  std::array<bool, kFrameCount> decoded_{};
};

}  // namespace tovarin

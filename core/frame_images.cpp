/*
 * Caches decoded frames for one size and colour table, filling each in on first request and noting
 * the box around its non-black pixels.
 */
#include "core/frame_images.h"

#include <algorithm>

namespace tovarin {

const std::uint32_t* FrameImages::Frame(std::int32_t frame, std::int32_t width,
                                        std::int32_t height) {
  const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const std::array<std::uint32_t, kColorTableSize> colors = SharedColorsRgb(frames_);
  if (width != width_ || height != height_ || colors != colors_) {
    width_ = width;
    height_ = height;
    colors_ = colors;
    for (std::size_t i = 0; i < colors.size(); ++i) packed_[i] = Pack(packing_, colors[i]);
    // This may move the buffer, so pointers returned earlier must not be used after a change of
    // size or colours.
    pixels_.assign(size * kFrameCount, 0);
    decoded_.fill(false);
  }
  std::uint32_t* const image = pixels_.data() + static_cast<std::size_t>(frame) * size;
  if (!decoded_[frame]) {
    std::uint32_t* out = image;
    decoded_[frame] = true;
    // Black is compared in packed form because it is not 0 in every packing.
    const std::uint32_t black = Pack(packing_, 0);
    // Starts inverted so the first inked pixel sets all four sides: a lone pixel at (2, 1) gives
    // {2, 1, 3, 2}.
    Box ink{width, height, 0, 0};
    const FrameReader source(frames_.FrameTable[frame], width, height);
    for (std::int32_t y = 0; y < height; ++y) {
      const std::uint8_t* row = source.Row(y);
      for (std::int32_t x = 0; x < width; ++x) {
        *out = packed_[source.IndexAt(row, x)];
        if (*out++ != black) {
          ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
                 std::max(ink.bottom, y + 1)};
        }
      }
    }
    ink_[frame] = ink.left < ink.right ? ink : Box{};
  }
  return image;
}

}  // namespace tovarin

// The software canvas: a framebuffer that carries out the drawing operations exactly. It is
// the reference picture that every platform front end is compared with, pixel for pixel.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/frame_images.h"
#include "core/saver_animation.h"

namespace tovarin {

using PreviewIconImages = std::array<IconImage, kPreviewIconCount>;

// The 32 by 32 images of the built-in preview icons 181 to 186.
PreviewIconImages LoadPreviewIconImages();

class SoftwareCanvas : public Canvas {
 public:
  // A black width by height field, its pixels in `packing`. `frames` and `icons` must outlive
  // the canvas.
  SoftwareCanvas(std::int32_t width, std::int32_t height, const FrameSet& frames,
                 const PreviewIconImages& icons, PixelPacking packing = PixelPacking::kXrgb);

  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  // One pixel in the canvas's packing (0x00RRGGBB unless another was asked for) per field
  // pixel, top row first.
  const std::vector<std::uint32_t>& pixels() const { return pixels_; }
  std::uint32_t At(std::int32_t x, std::int32_t y) const { return pixels_[Index(x, y)]; }

  void BeginWalkerTick() override { clip_ = {0, 0, width_, height_}; }
  // Draws only inside the monitor until the tick ends.
  void BeginMonitor(std::uint32_t index, const Rect& monitor) override;
  void EndWalkerTick() override { clip_ = {0, 0, width_, height_}; }
  void EraseStrip(const Rect& strip) override;
  void DrawFrame(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height) override {
    DrawFramePart(frame, x, y, width, height, {x, y, x + width, y + height});
  }
  // DrawFrame inside `part` only (field pixels, also cut to the clip); outside it the picture
  // keeps what it had. For a front end that knows where a draw cannot change a pixel (black
  // before and after) and leaves those rows and columns alone.
  void DrawFramePart(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height, const Rect& part);
  void DrawPreviewIcon(std::int32_t icon, std::int32_t x, std::int32_t y,
                       std::int32_t size) override;
  // Only the rows and columns that change: the same picture.
  void EraseStripChanging(const Rect&, const Rect& changed) override {
    if (!Empty(changed)) EraseStrip(changed);
  }
  void DrawFrameChanging(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height, const Rect& changed) override {
    if (!Empty(changed)) DrawFramePart(frame, x, y, width, height, changed);
  }

  // Where DrawFrame with the same arguments puts anything but black, in field pixels and not
  // yet clipped; empty (right <= left) when nowhere. For a front end that copies on only what
  // changed.
  Rect FrameInk(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t width,
                std::int32_t height) {
    const FrameImages::Box ink = frames_.Ink(frame, width, height);
    return {x + ink.left, y + ink.top, x + ink.right, y + ink.bottom};
  }

 private:
  std::size_t Index(std::int32_t x, std::int32_t y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }
  // The part of `rect` inside the clip rectangle.
  Rect Clip(const Rect& rect) const;

  std::int32_t width_;
  std::int32_t height_;
  PixelPacking packing_;
  std::uint32_t black_;  // in `packing_`
  FrameImages frames_;   // decoded once at the drawn size, in `packing_`
  const PreviewIconImages& icons_;
  std::vector<std::uint32_t> pixels_;
  Rect clip_;  // the whole field, or the monitor being drawn on, cut to the field
};

}  // namespace tovarin

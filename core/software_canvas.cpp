#include "core/software_canvas.h"

#include <algorithm>
#include <cstring>

#include "core/builtin_resources.h"

namespace tovarin {

PreviewIconImages LoadPreviewIconImages() {
  PreviewIconImages icons;
  for (int i = 0; i < kPreviewIconCount; ++i) {
    icons[i] = DecodeIcon(FindBuiltinResource(ResourceType::kIcon, kFirstPreviewIconId + i), 32);
  }
  return icons;
}

SoftwareCanvas::SoftwareCanvas(std::int32_t width, std::int32_t height, const FrameSet& frames,
                               const PreviewIconImages& icons, PixelPacking packing)
    : width_(width),
      height_(height),
      packing_(packing),
      black_(Pack(packing, 0)),
      frames_(frames, packing),
      icons_(icons),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), black_),
      clip_{0, 0, width, height} {}

void SoftwareCanvas::BeginMonitor(std::uint32_t, const Rect& monitor) {
  clip_ = {0, 0, width_, height_};
  const Rect cut = Clip(monitor);
  // Clip's clamps need a rectangle whose edges are in order; one with nothing inside draws
  // nothing.
  clip_ = cut.left < cut.right && cut.top < cut.bottom ? cut : Rect{};
}

// An empty result has right <= left or bottom <= top; the loops over it do nothing.
Rect SoftwareCanvas::Clip(const Rect& rect) const {
  return {std::clamp(rect.left, clip_.left, clip_.right),
          std::clamp(rect.top, clip_.top, clip_.bottom),
          std::clamp(rect.right, clip_.left, clip_.right),
          std::clamp(rect.bottom, clip_.top, clip_.bottom)};
}

void SoftwareCanvas::EraseStrip(const Rect& strip) {
  const Rect area = Clip(strip);
  for (std::int32_t y = area.top; y < area.bottom; ++y) {
    std::fill(pixels_.begin() + Index(area.left, y), pixels_.begin() + Index(area.right, y),
              black_);
  }
}

void SoftwareCanvas::DrawFramePart(std::int32_t frame, std::int32_t x, std::int32_t y,
                                   std::int32_t width, std::int32_t height, const Rect& part) {
  const Rect area = Clip({std::max(x, part.left), std::max(y, part.top),
                          std::min(x + width, part.right), std::min(y + height, part.bottom)});
  if (area.left >= area.right || area.top >= area.bottom) return;
  const std::uint32_t* image = frames_.Frame(frame, width, height);
  const auto count = static_cast<std::size_t>(area.right - area.left);
  for (std::int32_t dy = area.top; dy < area.bottom; ++dy) {
    const std::uint32_t* row = image + static_cast<std::size_t>(dy - y) * width + (area.left - x);
    std::memcpy(pixels_.data() + Index(area.left, dy), row, count * sizeof *row);
  }
}

// Composes the square as the platform does (black, then the icon: destination AND mask, XOR
// colour), scaled by whole pixels, and copies it to the field in one piece.
void SoftwareCanvas::DrawPreviewIcon(std::int32_t icon, std::int32_t x, std::int32_t y,
                                     std::int32_t size) {
  const IconImage& image = icons_[icon];
  const Rect area = Clip({x, y, x + size, y + size});
  for (std::int32_t dy = area.top; dy < area.bottom; ++dy) {
    for (std::int32_t dx = area.left; dx < area.right; ++dx) {
      std::uint32_t pixel = black_;
      if (image.size > 0) {
        const std::size_t at = static_cast<std::size_t>((dy - y) * image.size / size) * image.size +
                               static_cast<std::size_t>((dx - x) * image.size / size);
        // The square is black, so (black AND mask) XOR colour is the colour itself, under the
        // transparent parts too: they come out black because the icon's colour is black there.
        pixel = Pack(packing_, image.color[at]);
      }
      pixels_[Index(dx, dy)] = pixel;
    }
  }
}

}  // namespace tovarin

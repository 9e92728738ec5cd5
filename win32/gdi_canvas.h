// The drawing operations of the animation carried out on a saver window.
//
// The window's picture lives in memory, in a SaverSurface: a 32-bit DIB section of the client
// area. A walker tick erases and draws into it directly (the frames come decoded once, at the
// size they are drawn, from FrameImages), notes the rectangles it changed, and at its end gets
// the window's device context once, selects and realizes the saver's palette on it and copies
// each changed rectangle to the window in one BitBlt. On a window of several monitors each
// monitor's operations change pixels inside that monitor only. A preview tick composes the icon
// square on the surface with GDI and copies it to the window in one BitBlt. WM_PAINT copies the
// surface. No device context or drawing object is made in a tick.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <vector>

#include "core/saver_animation.h"

namespace tovarin {

using PreviewIconHandles = std::array<HICON, kPreviewIconCount>;

// The client area's picture: a black, top row first, 0x00RRGGBB DIB section selected into a
// memory device context, both owned here from Create to Destroy (or the destructor).
class SaverSurface {
 public:
  SaverSurface() = default;
  SaverSurface(const SaverSurface&) = delete;
  SaverSurface& operator=(const SaverSurface&) = delete;
  ~SaverSurface() { Destroy(); }

  // A black surface of width by height (at least 1 by 1); false when the system cannot make it,
  // which leaves the surface empty.
  bool Create(std::int32_t width, std::int32_t height);
  void Destroy();
  bool empty() const { return bits_ == nullptr; }

  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  HDC dc() const { return dc_; }
  std::uint32_t* Row(std::int32_t y) const {
    return bits_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
  }
  // Copies `rect` (client pixels, inside the surface) to the same place of `target`.
  void CopyTo(HDC target, const RECT& rect) const;

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;  // the memory DC's own bitmap, put back before it is deleted
  std::uint32_t* bits_ = nullptr;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
};

// The frames as 0x00RRGGBB pixels at one drawn size, each decoded (by the core's frame reader,
// through the shared colour table as it stands) the first time it is drawn at that size. A new
// size starts over.
class FrameImages {
 public:
  // Frame `frame` of `frames` drawn width by height: width * height pixels, top row first.
  const std::uint32_t* Get(const FrameSet& frames, std::int32_t frame, std::int32_t width,
                           std::int32_t height);
  void Clear();

 private:
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::array<std::vector<std::uint32_t>, kFrameCount> images_;
};

class GdiCanvas : public Canvas {
 public:
  // Draws on `surface` (which must not be empty) for `hwnd`. `frames`, `images`, `surface` and
  // `icons` must outlive the canvas; `palette` may be null (nothing selected). With `show`
  // false the operations change the surface only, for a picture that a paint will copy.
  GdiCanvas(HWND hwnd, SaverSurface& surface, const FrameSet& frames, FrameImages& images,
            HPALETTE palette, const PreviewIconHandles& icons, bool show = true)
      : hwnd_(hwnd),
        surface_(surface),
        frames_(frames),
        images_(images),
        palette_(palette),
        icons_(icons),
        show_(show) {}

  void BeginWalkerTick() override;
  void BeginMonitor(std::uint32_t index, const Rect& monitor) override;
  void EraseStrip(const Rect& strip) override;
  void DrawFrame(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height) override;
  void EndWalkerTick() override;
  void DrawPreviewIcon(std::int32_t icon, std::int32_t x, std::int32_t y,
                       std::int32_t size) override;

 private:
  // The part of `rect` inside the clip rectangle; empty ones have right <= left or
  // bottom <= top.
  Rect Clip(const Rect& rect) const;
  // Notes a changed rectangle, joining it to the one before when together they make one.
  void Changed(const Rect& rect);
  // Copies the changed rectangles to the window through its device context.
  void Show();

  HWND hwnd_;
  SaverSurface& surface_;
  const FrameSet& frames_;
  FrameImages& images_;
  HPALETTE palette_;
  const PreviewIconHandles& icons_;
  bool show_;
  Rect clip_;  // the surface, or the monitor being drawn on, cut to the surface
  std::vector<Rect> changed_;
};

// Loads the preview icons 181 to 186 through hMainInstance at the system's icon size.
PreviewIconHandles LoadPreviewIcons();

// A 16-entry logical palette holding `entries` in index order. The caller owns it.
HPALETTE CreateSaverPalette(const SaverPaletteEntries& entries);

}  // namespace tovarin

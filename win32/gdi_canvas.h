// The drawing operations of the animation carried out with GDI on a saver window.
//
// A walker tick gets the window's device context once, selects and realizes the saver's
// palette on it, erases and draws through it, and releases it; on a window of several monitors
// each monitor's operations are clipped to that monitor. The frames come from a GdiFrameSheet:
// decoded once, at the size they are drawn, into a 32-bit DIB section, each under a black strip
// as tall as a step, so that a walker's step (the strip she leaves, then her frame below it) is
// one BitBlt of already converted pixels. A preview tick composes the icon square in a memory
// device context and copies it to the window in one BitBlt. Every device context and drawing
// object made in a tick is released in that tick.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/saver_animation.h"

namespace tovarin {

using PreviewIconHandles = std::array<HICON, kPreviewIconCount>;

// The 29 frames drawn width by height, as the core's FrameImages decodes them through the
// shared colour table as it stands, in one top row first 0x00RRGGBB DIB section selected into a
// memory device context: frame f's black strip of kStepPixels rows starts at row f * Pitch(), and
// its picture kStepPixels rows below. Both GDI objects are owned here from Create to Destroy (or
// the destructor).
//
// It also keeps which frame was drawn last at each place, so that a draw copies only the
// columns in which the frame before it or the frame itself has a pixel that is not black: a
// walker's lane is black wherever neither has one, before and after (every step erases what
// she leaves, and lanes do not overlap). A window erased in the meantime is black there too.
class GdiFrameSheet {
 public:
  GdiFrameSheet() = default;
  GdiFrameSheet(const GdiFrameSheet&) = delete;
  GdiFrameSheet& operator=(const GdiFrameSheet&) = delete;
  ~GdiFrameSheet() { Destroy(); }

  // False when the system cannot make it, which leaves the sheet empty.
  bool Create(const FrameSet& frames, std::int32_t width, std::int32_t height);
  void Destroy();
  bool Holds(std::int32_t width, std::int32_t height) const {
    return dc_ != nullptr && width == width_ && height == height_;
  }
  HDC dc() const { return dc_; }
  std::int32_t Pitch() const { return kStepPixels + height_; }

  // The columns, from the frame's left edge, in which frame `frame` or the frame last drawn at
  // x, y (if one is known) has a pixel that is not black; all columns when none is known.
  struct Columns {
    std::int32_t left, right;
  };
  Columns ChangedColumns(std::int32_t frame, std::int32_t x, std::int32_t y) const;
  // Frame `frame` is now drawn at x, `y`, where it was at x, `from` (the same y, or a step
  // above).
  void Drawn(std::int32_t frame, std::int32_t x, std::int32_t from, std::int32_t y);
  // What was drawn at x, y is erased.
  void Erased(std::int32_t x, std::int32_t y);

 private:
  struct Shown {
    std::int32_t x, y, frame;
  };
  const Shown* ShownAt(std::int32_t x, std::int32_t y) const;

  std::array<Columns, kFrameCount> inked_{};  // each frame's columns that are not all black
  std::vector<Shown> shown_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;  // the memory DC's own bitmap, put back before it is deleted
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
};

class GdiCanvas : public Canvas {
 public:
  // `frames`, `sheet` and `icons` must outlive the canvas; `palette` may be null (nothing
  // selected). Frames of a size the sheet does not hold are drawn from the resource bits.
  GdiCanvas(HWND hwnd, const FrameSet& frames, GdiFrameSheet& sheet, HPALETTE palette,
            const PreviewIconHandles& icons)
      : hwnd_(hwnd), frames_(frames), sheet_(sheet), palette_(palette), icons_(icons) {}

  void BeginWalkerTick() override;
  void BeginMonitor(std::uint32_t index, const Rect& monitor) override;
  void EraseStrip(const Rect& strip) override;
  void DrawFrame(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height) override;
  void EndWalkerTick() override;
  void DrawPreviewIcon(std::int32_t icon, std::int32_t x, std::int32_t y,
                       std::int32_t size) override;

 private:
  // Fills the strip erased last, if it is still waiting for the frame below it.
  void FillPendingStrip();

  HWND hwnd_;
  const FrameSet& frames_;
  GdiFrameSheet& sheet_;
  HPALETTE palette_;
  const PreviewIconHandles& icons_;
  HDC dc_ = nullptr;      // the window's device context, between BeginWalkerTick and EndWalkerTick
  bool clipped_ = false;  // a monitor's clip rectangle is set on dc_
  std::optional<Rect> pendingStrip_;  // erased, not yet filled: her frame may come right below
};

// Loads the preview icons 181 to 186 through hMainInstance at the system's icon size.
PreviewIconHandles LoadPreviewIcons();

// A 16-entry logical palette holding `entries` in index order. The caller owns it.
HPALETTE CreateSaverPalette(const SaverPaletteEntries& entries);

}  // namespace tovarin

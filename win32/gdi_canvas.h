// The drawing operations of the animation carried out with GDI on a saver window.
//
// A walker tick gets the window's device context once, selects and realizes the saver's
// palette on it, erases and draws through it, and releases it; on a window of several
// monitors each monitor's operations are clipped to that monitor. A preview tick composes the
// icon square in a memory device context and copies it to the window in one BitBlt. Every
// device context and drawing object made in a tick is released in that tick.
#pragma once

#include <windows.h>

#include <array>

#include "core/saver_animation.h"

namespace tovarin {

using PreviewIconHandles = std::array<HICON, kPreviewIconCount>;

class GdiCanvas : public Canvas {
 public:
  // `frames` and `icons` must outlive the canvas; `palette` may be null (nothing selected).
  GdiCanvas(HWND hwnd, const FrameSet& frames, HPALETTE palette, const PreviewIconHandles& icons)
      : hwnd_(hwnd), frames_(frames), palette_(palette), icons_(icons) {}

  void BeginWalkerTick() override;
  void BeginMonitor(std::uint32_t index, const Rect& monitor) override;
  void EraseStrip(const Rect& strip) override;
  void DrawFrame(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height) override;
  void EndWalkerTick() override;
  void DrawPreviewIcon(std::int32_t icon, std::int32_t x, std::int32_t y,
                       std::int32_t size) override;

 private:
  HWND hwnd_;
  const FrameSet& frames_;
  HPALETTE palette_;
  const PreviewIconHandles& icons_;
  HDC dc_ = nullptr;      // the window's device context, between BeginWalkerTick and EndWalkerTick
  bool clipped_ = false;  // a monitor's clip rectangle is set on dc_
};

// Loads the preview icons 181 to 186 through hMainInstance at the system's icon size.
PreviewIconHandles LoadPreviewIcons();

// A 16-entry logical palette holding `entries` in index order. The caller owns it.
HPALETTE CreateSaverPalette(const SaverPaletteEntries& entries);

}  // namespace tovarin

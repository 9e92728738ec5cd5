// The drawing seam over Xlib. Every picture the animation can ask for is made once, when the
// canvas is built: the 29 frames at the scale in use through the recoloured shared colour
// table, and the six preview squares (black, the icon through its mask, scaled), all in the
// window's pixel format. A tick then only copies: XShmPutImage where the server offers
// MIT-SHM, plain XPutImage otherwise, and XFillRectangle for the black strips.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <map>
#include <memory>

#include "core/saver_animation.h"
#include "core/software_canvas.h"
#include "x11/x_error_trap.h"

namespace tovarin {

// Turns 0xRRGGBB into a pixel value of one visual. TrueColor visuals are computed from their
// masks; PseudoColor, StaticColor and the grey visuals get the nearest colour of the colormap.
// A DirectColor visual is not drawn on: its colours pass through colormap ramps that belong
// to whoever installed them (the shell draws its own window through a TrueColor visual).
class X11PixelFormat {
 public:
  X11PixelFormat(Display* display, Visual* visual, Colormap colormap);
  unsigned long Pixel(std::uint32_t rgb);

 private:
  Display* display_;
  Visual* visual_;
  Colormap colormap_;
  bool computed_;
  std::map<std::uint32_t, unsigned long> allocated_;  // colormap cells, by 0xRRGGBB
};

// One client-side image holding several pictures of one size stacked top to bottom, in
// shared memory when `useShm` and the server takes it.
class X11ImageSheet {
 public:
  X11ImageSheet(Display* display, XErrorTrap& trap, Visual* visual, int depth, int width,
                int height, int count, bool useShm);
  ~X11ImageSheet();
  X11ImageSheet(const X11ImageSheet&) = delete;
  X11ImageSheet& operator=(const X11ImageSheet&) = delete;

  bool shared() const { return shared_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Sets pixel x, y of picture `index`.
  void Set(int index, int x, int y, unsigned long pixel);
  // Copies picture `index` to x, y of `drawable`.
  void Put(Drawable drawable, GC gc, int index, int x, int y);

 private:
  Display* display_;
  int width_;
  int height_;
  bool shared_ = false;
  XImage* image_ = nullptr;
  XShmSegmentInfo segment_{};
  bool fastPixels_ = false;  // 32 bits a pixel in this machine's byte order
};

class X11Canvas : public Canvas {
 public:
  // Builds the pictures for drawing on `window`, whose visual, depth and colormap are in
  // `attributes`: frames at `scale` (1 or 2) and preview squares `iconSize` pixels wide.
  // `frames` must already be recoloured.
  X11Canvas(Display* display, XErrorTrap& trap, Window window, const XWindowAttributes& attributes,
            const FrameSet& frames, const PreviewIconImages& icons, std::int32_t scale,
            std::int32_t iconSize, bool allowShm);
  ~X11Canvas() override;
  X11Canvas(const X11Canvas&) = delete;
  X11Canvas& operator=(const X11Canvas&) = delete;

  bool shared() const { return frames_->shared(); }
  std::uint64_t draws() const { return draws_; }
  // Fills the area black, as the window's background.
  void FillBlack(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

  // A monitor's operations are clipped to it, until the next monitor or the end of the tick.
  void BeginMonitor(std::uint32_t index, const Rect& monitor) override;
  void EndWalkerTick() override;
  void EraseStrip(const Rect& strip) override;
  // The pictures were made at the field's scaled size, so width and height are that size.
  void DrawFrame(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height) override;
  void DrawPreviewIcon(std::int32_t icon, std::int32_t x, std::int32_t y,
                       std::int32_t size) override;

 private:
  Display* display_;
  Window window_;
  GC gc_;
  std::unique_ptr<X11ImageSheet> frames_;
  std::unique_ptr<X11ImageSheet> icons_;
  std::uint64_t draws_ = 0;
  bool clipped_ = false;  // gc_ holds a monitor's clip rectangle
};

}  // namespace tovarin

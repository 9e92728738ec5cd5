#include "x11/fps_overlay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "x11/canvas.h"

namespace tovarin {

X11FpsOverlay::X11FpsOverlay(Display* display, Window window, const XWindowAttributes& attributes)
    : display_(display), window_(window) {
  // The bold Courier XScreenSaver's hacks use, else the one font every server has.
  for (const char* name : {"-*-courier-bold-r-normal-*-*-140-*-*-m-*-*-*", "fixed"}) {
    font_ = XLoadQueryFont(display, name);
    if (font_ != nullptr) break;
  }
  if (font_ == nullptr) return;
  X11PixelFormat format(display, attributes.visual, attributes.colormap);
  white_ = format.Pixel(0xFFFFFF);
  black_ = format.Pixel(0);
  XGCValues values{};
  values.font = font_->fid;
  values.graphics_exposures = False;
  gc_ = XCreateGC(display, window, GCFont | GCGraphicsExposures, &values);
  // Wide enough for the longest figures, so that the box never changes its size.
  const char widest[] = "Load: 100.0%";
  constexpr std::int32_t pad = 4;
  width_ = XTextWidth(font_, widest, static_cast<int>(sizeof widest - 1)) + 2 * pad;
  height_ = 2 * (font_->ascent + font_->descent) + 2 * pad;
}

X11FpsOverlay::~X11FpsOverlay() {
  if (gc_ != nullptr) XFreeGC(display_, gc_);
  if (font_ != nullptr) XFreeFont(display_, font_);
}

void X11FpsOverlay::Restart(std::int64_t nowNs, std::int64_t cpuNs) {
  sinceNs_ = nowNs;
  sinceCpuNs_ = cpuNs;
  frames_ = 0;
}

void X11FpsOverlay::Frame(std::int64_t nowNs, std::int64_t cpuNs, std::int32_t windowHeight) {
  if (font_ == nullptr) return;
  ++frames_;
  const std::int64_t elapsed = nowNs - sinceNs_;
  if (elapsed >= 1000000000) {
    const double seconds = static_cast<double>(elapsed) / 1e9;
    const double load =
        100.0 * static_cast<double>(cpuNs - sinceCpuNs_) / static_cast<double>(elapsed);
    std::snprintf(lines_[0], sizeof lines_[0], "FPS: %.1f", static_cast<double>(frames_) / seconds);
    std::snprintf(lines_[1], sizeof lines_[1], "Load: %.1f%%", std::clamp(load, 0.0, 100.0));
    Restart(nowNs, cpuNs);
  }
  const std::int32_t top = windowHeight - height_;
  XSetForeground(display_, gc_, black_);
  XFillRectangle(display_, window_, gc_, 0, top, static_cast<unsigned>(width_),
                 static_cast<unsigned>(height_));
  XSetForeground(display_, gc_, white_);
  const std::int32_t line = font_->ascent + font_->descent;
  for (int i = 0; i < 2; ++i) {
    XDrawString(display_, window_, gc_, 4, top + 4 + i * line + font_->ascent, lines_[i],
                static_cast<int>(std::strlen(lines_[i])));
  }
}

}  // namespace tovarin

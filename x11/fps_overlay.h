// -fps: the frame rate and the process's CPU load in a corner of the window.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

namespace tovarin {

// The frame rate and the process's CPU load in the bottom left corner, as XScreenSaver's
// hacks show them with -fps: two lines of white text on a black box of a fixed size, drawn
// after every tick, the figures renewed once a second.
class X11FpsOverlay {
 public:
  X11FpsOverlay(Display* display, Window window, const XWindowAttributes& attributes);
  ~X11FpsOverlay();
  X11FpsOverlay(const X11FpsOverlay&) = delete;
  X11FpsOverlay& operator=(const X11FpsOverlay&) = delete;

  // False when the server has no font for it; then nothing is drawn.
  bool usable() const { return font_ != nullptr; }
  // Starts counting afresh, as after a new layout.
  void Restart(std::int64_t nowNs, std::int64_t cpuNs);
  // Counts one frame at monotonic time `nowNs` with the process's CPU time `cpuNs` (both in
  // nanoseconds) and draws the box at the bottom of a window `windowHeight` pixels high.
  void Frame(std::int64_t nowNs, std::int64_t cpuNs, std::int32_t windowHeight);
  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }

 private:
  Display* display_;
  Window window_;
  GC gc_ = nullptr;
  XFontStruct* font_ = nullptr;
  unsigned long white_ = 0, black_ = 0;
  std::int32_t width_ = 0, height_ = 0;
  std::int64_t sinceNs_ = 0, sinceCpuNs_ = 0;
  std::uint64_t frames_ = 0;
  char lines_[2][32] = {"FPS: -", "Load: -"};
};

}  // namespace tovarin

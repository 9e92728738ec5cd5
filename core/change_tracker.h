// Where a picture's colour is, kept from the drawing operations alone, so that a front end
// that presents damage (a browser canvas, a Wayland surface) learns which rectangles an
// operation changed without comparing pixels.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/frame_images.h"
#include "core/rect.h"

namespace tovarin {

// A draw changes only pixels that were not black before it or are not black after it. So the
// part of an operation that changes the picture is its box cut to the boxes that may hold
// colour before (the ink of earlier draws) and to where the new frame is not black: a walker's
// frame box is about half black, and most of it stays so. Everything is cut to the picture
// and, inside a monitor's operations, to that monitor, as a canvas clips.
class ChangeTracker {
 public:
  // `frames` must outlive the tracker, and their shared colour table must not change while it
  // tracks (the saver recolours it once, before): each frame's ink is found once a drawn size.
  explicit ChangeTracker(const FrameSet& frames) : frames_(frames) {}

  // A black picture of `picture` (its right and bottom edges are the size), with nothing
  // noted.
  void Reset(const Rect& picture);

  // The canvas operations, in the order a tick makes them. Each returns the part of the
  // picture it changes, possibly empty.
  void BeginWalkerTick() { clip_ = picture_; }
  void BeginMonitor(const Rect& monitor) { clip_ = Intersect(picture_, monitor); }
  void EndWalkerTick() { clip_ = picture_; }
  Rect EraseStrip(const Rect& strip);
  Rect DrawFrame(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height);
  Rect DrawPreviewIcon(std::int32_t x, std::int32_t y, std::int32_t size);

  // What changed since the last ForgetChanges, in the order drawn: none empty, and one that
  // touched or overlapped the rectangle before it without adding area outside both merged
  // into it.
  const std::vector<Rect>& changes() const { return changes_; }
  void ForgetChanges() { changes_.clear(); }

 private:
  void Note(const Rect& rect);
  // The bounding box of the ink inside `area`.
  Rect InkUnder(const Rect& area) const;
  // `area` is painted over wholly: the ink boxes are cut where the result stays a box.
  void Cover(const Rect& area);

  FrameImages frames_;
  // Each frame's ink at the drawn size inkWidth_ by inkHeight_.
  std::int32_t inkWidth_ = 0, inkHeight_ = 0;
  std::array<FrameImages::Box, kFrameCount> frameInk_{};
  Rect picture_;
  Rect clip_;
  std::vector<Rect> changes_;
  // Outside these boxes the picture is black (inside them it may be, too).
  std::vector<Rect> ink_;
};

}  // namespace tovarin

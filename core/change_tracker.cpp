/*
 * Works out which part of a picture an erase or draw can change, going by boxes of what was drawn
 * before. Each operation is clipped to clip_, measures the old ink beneath it, takes that ink out
 * with Cover, adds its own ink if it draws, and passes the changed box to Note. InkUnder has to
 * run before Cover, and new ink goes in after it, or it would be cut away too.
 */
#include "core/change_tracker.h"

#include <algorithm>

namespace tovarin {

void ChangeTracker::Reset(const Rect& picture) {
  picture_ = clip_ = picture;
  changes_.clear();
  ink_.clear();
}

Rect ChangeTracker::EraseStrip(const Rect& strip) {
  const Rect area = Intersect(strip, clip_);
  if (Empty(area)) return {};
  const Rect changed = InkUnder(area);
  Note(changed);
  Cover(area);
  return changed;
}

Rect ChangeTracker::DrawFrame(std::int32_t frame, std::int32_t x, std::int32_t y,
                              std::int32_t width, std::int32_t height) {
  const Rect area = Intersect({x, y, x + width, y + height}, clip_);
  if (Empty(area)) return {};
  // The ink boxes of all frames are kept for one size only, so a new width or height measures
  // every frame again.
  if (width != inkWidth_ || height != inkHeight_) {
    inkWidth_ = width;
    inkHeight_ = height;
    for (int f = 0; f < kFrameCount; ++f) frameInk_[f] = frames_.Ink(f, width, height);
  }
  const FrameImages::Box& box = frameInk_[frame];
  const Rect after = Intersect({x + box.left, y + box.top, x + box.right, y + box.bottom}, area);
  // Old ink outside the new figure disappears as well, so the change spans both.
  const Rect changed = Bound(InkUnder(area), after);
  Cover(area);
  if (!Empty(after)) ink_.push_back(after);
  Note(changed);
  return changed;
}

Rect ChangeTracker::DrawPreviewIcon(std::int32_t x, std::int32_t y, std::int32_t size) {
  const Rect area = Intersect({x, y, x + size, y + size}, clip_);
  if (Empty(area)) return {};
  Cover(area);
  ink_.push_back(area);
  Note(area);
  return area;
}

Rect ChangeTracker::InkUnder(const Rect& area) const {
  Rect under;
  for (const Rect& ink : ink_) under = Bound(under, Intersect(ink, area));
  return under;
}

void ChangeTracker::Cover(const Rect& area) {
  // Boxes only partly covered in a way that leaves no box stay as they are; so that they
  // cannot pile up, too many become their bounding box.
  constexpr std::size_t kMostInk = 256;
  std::erase_if(ink_, [&area](Rect& ink) {
    const bool across = area.left <= ink.left && ink.right <= area.right;
    const bool down = area.top <= ink.top && ink.bottom <= area.bottom;
    // An area over rows 4 to 20 cuts full-width ink at rows 0 to 10 down to 0 to 4.
    if (across && area.top <= ink.top && ink.top < area.bottom) ink.top = area.bottom;
    if (across && area.top < ink.bottom && ink.bottom <= area.bottom) ink.bottom = area.top;
    if (down && area.left <= ink.left && ink.left < area.right) ink.left = area.right;
    if (down && area.left < ink.right && ink.right <= area.right) ink.right = area.left;
    return Empty(ink);
  });
  if (ink_.size() > kMostInk) {
    Rect all;
    for (const Rect& ink : ink_) all = Bound(all, ink);
    ink_.assign(1, all);
  }
}

void ChangeTracker::Note(const Rect& rect) {
  const Rect cut = Intersect(rect, clip_);
  if (Empty(cut)) return;
  if (!changes_.empty()) {
    Rect& last = changes_.back();
    const Rect both = Bound(last, cut);
    // Merges only when the joint box adds no extra pixels: two 10x10 boxes side by side give 200
    // <= 200, but offset diagonally by 5 they give 225 > 175.
    if (Area(both) <= Area(last) + Area(cut) - Area(Intersect(last, cut))) {
      last = both;
      return;
    }
  }
  changes_.push_back(cut);
}

}  // namespace tovarin

// Rectangles in pixels, and the few operations on them that the field, the change tracking
// and the front ends' damage share.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tovarin {

// Left and top included, right and bottom excluded. Empty when right <= left or bottom <= top.
struct Rect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

inline bool Empty(const Rect& rect) { return rect.left >= rect.right || rect.top >= rect.bottom; }

// Pixels inside, as 64 bits: a side may be up to 2^31; an empty rectangle is 0.
inline std::int64_t Area(const Rect& rect) {
  return Empty(rect) ? 0 : std::int64_t{rect.right - rect.left} * (rect.bottom - rect.top);
}

// The part of `a` inside `b`; possibly empty, with edges out of order.
inline Rect Intersect(const Rect& a, const Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// Whether the two share a pixel.
inline bool Overlap(const Rect& a, const Rect& b) { return !Empty(Intersect(a, b)); }

// Whether the two share a pixel or an edge: together they may make one rectangle.
inline bool Touch(const Rect& a, const Rect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The bounding box of both; an empty one adds nothing, and two empty ones give Rect{}.
inline Rect Bound(const Rect& a, const Rect& b) {
  if (Empty(a)) return Empty(b) ? Rect{} : b;
  if (Empty(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// `rect` clamped into `area`, edge by edge: inside it, and empty when they do not overlap.
inline Rect Cut(const Rect& rect, const Rect& area) {
  return {std::clamp(rect.left, area.left, area.right), std::clamp(rect.top, area.top, area.bottom),
          std::clamp(rect.right, area.left, area.right),
          std::clamp(rect.bottom, area.top, area.bottom)};
}

}  // namespace tovarin

// A canvas that records the drawing operations of the animation, in order, for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/saver_animation.h"

namespace tovarin::testing {

struct Operation {
  enum Kind { kBegin, kErase, kDraw, kEnd, kIcon, kPlaced, kMonitor } kind;
  std::int32_t a = 0, b = 0, c = 0, d = 0, e = 0;  // erase: l t r b; draw: frame x y w h;
                                                   // icon: index x y s; placed: slot x y;
                                                   // monitor: index l t r b
  friend bool operator==(const Operation&, const Operation&) = default;
};

inline Operation Erase(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
  return {Operation::kErase, l, t, r, b};
}
inline Operation Draw(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t w,
                      std::int32_t h) {
  return {Operation::kDraw, frame, x, y, w, h};
}

std::string ToString(const Operation& op);
inline void PrintTo(const Operation& op, std::ostream* out) { *out << ToString(op); }

class RecordingCanvas : public Canvas {
 public:
  std::vector<Operation> ops;

  void BeginWalkerTick() override { ops.push_back({Operation::kBegin}); }
  void EndWalkerTick() override { ops.push_back({Operation::kEnd}); }
  void BeginMonitor(std::uint32_t index, const Rect& m) override {
    ops.push_back(
        {Operation::kMonitor, static_cast<std::int32_t>(index), m.left, m.top, m.right, m.bottom});
  }
  void EraseStrip(const Rect& r) override {
    ops.push_back(Erase(r.left, r.top, r.right, r.bottom));
  }
  void DrawFrame(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t w,
                 std::int32_t h) override {
    ops.push_back(Draw(frame, x, y, w, h));
  }
  void DrawPreviewIcon(std::int32_t icon, std::int32_t x, std::int32_t y, std::int32_t s) override {
    ops.push_back({Operation::kIcon, icon, x, y, s});
  }
  void WalkerPlaced(std::uint32_t slot, const Walker& w) override {
    ops.push_back({Operation::kPlaced, static_cast<std::int32_t>(slot), w.x, w.y});
  }

  // The operations of the walker tick, without the bracketing Begin and End.
  std::vector<Operation> Drawing() const {
    std::vector<Operation> inner;
    for (const Operation& op : ops) {
      if (op.kind != Operation::kBegin && op.kind != Operation::kEnd) inner.push_back(op);
    }
    return inner;
  }
};

}  // namespace tovarin::testing

// Fuzzes the walker fields over settings, picture size, monitor list, seed and tick count,
// checking on every tick that each erase and draw stays inside one walker's own lane of the
// monitor being drawn, that monitors come in order and lanes never overlap, and that at most
// 16 walkers are animated on each monitor.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/memory_store.h"
#include "core/saver_animation.h"

namespace tovarin {
namespace {

[[noreturn]] void Fail() { std::abort(); }

// Lane `slot` of `field`: its left edge and its right edge (excluded).
std::int64_t LaneLeft(const WalkerField& field, std::uint32_t slot) {
  const std::int64_t width = field.FieldRect.right - field.FieldRect.left;
  return field.FieldRect.left + width * slot / field.count;
}
std::int64_t LaneRight(const WalkerField& field, std::uint32_t slot) {
  const std::int64_t width = field.FieldRect.right - field.FieldRect.left;
  return LaneLeft(field, slot) + width / field.count;
}

class LaneCheckingCanvas : public Canvas {
 public:
  explicit LaneCheckingCanvas(const SaverState& state) : state_(state) {}

  void BeginWalkerTick() override {
    monitor_ = 0;
    next_ = 0;
    announced_ = 0;
  }
  void BeginMonitor(std::uint32_t index, const Rect& monitor) override {
    if (!state_.perMonitor || index != announced_ || index >= FieldCount(state_)) Fail();
    if (!(monitor == FieldAt(state_, index).FieldRect)) Fail();
    monitor_ = index;
    ++announced_;
    next_ = 0;
  }
  void EndWalkerTick() override {
    if (announced_ != (state_.perMonitor ? FieldCount(state_) : 0)) Fail();
  }
  void EraseStrip(const Rect& strip) override {
    CheckInLane(strip.left, strip.right, strip.top);
    if (strip.bottom - strip.top != kStepPixels) Fail();
  }
  void DrawFrame(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height) override {
    if (frame < 0 || frame >= kFrameCount) Fail();
    const WalkerField& field = FieldAt(state_, monitor_);
    if (width != field.ScaledWidth || height != field.ScaledHeight) Fail();
    CheckInLane(x, x + width, y);
  }
  void DrawPreviewIcon(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { Fail(); }

 private:
  // Operations come walker by walker in slot order; find the slot whose lane holds this one,
  // never going back to an earlier slot. `top` is her y, from her entry above the field to
  // the last row before its bottom edge.
  void CheckInLane(std::int32_t left, std::int32_t right, std::int32_t top) {
    if (state_.perMonitor && announced_ == 0) Fail();
    const WalkerField& field = FieldAt(state_, monitor_);
    if (top < field.SpawnY || top >= field.ExitY) Fail();
    for (; next_ < field.count; ++next_) {
      if (left >= LaneLeft(field, next_) && right <= LaneRight(field, next_)) return;
    }
    Fail();
  }

  const SaverState& state_;
  std::size_t monitor_ = 0;
  std::uint32_t next_ = 0;
  std::uint32_t announced_ = 0;
};

std::uint32_t Take(const std::uint8_t*& data, std::size_t& size) {
  std::uint32_t value = 0;
  const std::size_t n = size < 4 ? size : 4;
  std::memcpy(&value, data, n);
  data += n;
  size -= n;
  return value;
}

}  // namespace
}  // namespace tovarin

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovarin;
  MemorySettingsStore store;
  store.Set("Girls", Take(data, size));
  store.Set("ImageSize", Take(data, size) % 4);
  const std::uint32_t actions = Take(data, size);
  store.Set("ActionSmile", actions & 1);
  store.Set("ActionSlip", actions & 2);
  store.Set("ActionWind", actions & 4);
  const auto width = static_cast<std::int32_t>(Take(data, size) % 100001);
  const auto height = static_cast<std::int32_t>(Take(data, size) % 100001);
  const std::uint32_t seed = Take(data, size);
  const std::uint32_t ticks = Take(data, size) % 3000;
  // Up to 4 monitors anywhere, as a platform might report them: partly outside the window,
  // overlapping, empty. With none, the single field.
  std::vector<Rect> monitors(Take(data, size) % 5);
  for (Rect& m : monitors) {
    const auto coordinate = [&](std::int32_t side) {
      return static_cast<std::int32_t>(Take(data, size) % 200003) - 100001 + side / 2;
    };
    m = {coordinate(width), coordinate(height), coordinate(width), coordinate(height)};
  }

  SaverState state;
  LoadSaverAssets(state, store);
  state.random.state = seed;
  LayOutSaver(state, false, {0, 0, width, height}, monitors);
  const std::vector<Rect> kept = FieldMonitors(monitors, {0, 0, width, height});
  if (state.perMonitor != !kept.empty()) Fail();
  if (FieldCount(state) != (kept.empty() ? 1 : kept.size())) Fail();
  for (std::size_t i = 0; i < FieldCount(state); ++i) {
    const WalkerField& field = FieldAt(state, i);
    const Rect& area = field.FieldRect;
    if (!kept.empty() && !(area == kept[i])) Fail();
    if (area.left < 0 || area.top < 0 || area.right > width || area.bottom > height) Fail();
    for (std::size_t j = 0; j < i; ++j) {
      if (Overlap(area, FieldAt(state, j).FieldRect)) Fail();
    }
    if (field.count > kWalkerSlots) Fail();
    if (field.count > 0 &&
        static_cast<std::int64_t>(field.count) * field.ScaledWidth > area.right - area.left) {
      Fail();
    }
  }
  LaneCheckingCanvas canvas(state);
  for (std::uint32_t tick = 0; tick < ticks; ++tick) {
    TickWalkers(state, canvas);
    // Every walker stands inside her own lane, so the draws found in a lane above are hers.
    for (std::size_t i = 0; i < FieldCount(state); ++i) {
      const WalkerField& field = FieldAt(state, i);
      for (std::uint32_t slot = 0; slot < field.count; ++slot) {
        const Walker& walker = field.Walkers[slot];
        if (walker.y < field.SpawnY || walker.y >= field.ExitY || walker.motion > kWind) Fail();
        if (walker.x < LaneLeft(field, slot) ||
            walker.x + field.ScaledWidth > LaneRight(field, slot)) {
          Fail();
        }
      }
    }
  }
  return 0;
}

// Fuzzes the walker field over settings, field size, seed and tick count, checking on every
// tick that each erase and draw stays inside one walker's own lane, that lanes never overlap,
// and that at most 16 walkers are animated.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "saver/saver_animation.h"
#include "settings/memory_store.h"

namespace tovarin {
namespace {

[[noreturn]] void Fail() { std::abort(); }

class LaneCheckingCanvas : public Canvas {
 public:
  explicit LaneCheckingCanvas(const WalkerField& field) : field_(field) {}

  void BeginWalkerTick() override { next_ = 0; }
  void EraseStrip(const Rect& strip) override {
    CheckInLane(strip.left, strip.right);
    if (strip.bottom - strip.top != kStepPixels) Fail();
  }
  void DrawFrame(std::int32_t frame, std::int32_t x, std::int32_t, std::int32_t width,
                 std::int32_t height) override {
    if (frame < 0 || frame >= kFrameCount) Fail();
    if (width != field_.ScaledWidth || height != field_.ScaledHeight) Fail();
    CheckInLane(x, x + width);
  }
  void DrawPreviewIcon(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { Fail(); }

 private:
  // Operations come walker by walker in slot order; find the slot whose lane holds this one,
  // never going back to an earlier slot.
  void CheckInLane(std::int32_t left, std::int32_t right) {
    const std::uint32_t n = field_.count;
    const auto width = static_cast<std::int64_t>(field_.FieldRect.right);
    for (; next_ < n; ++next_) {
      const std::int64_t laneLeft = width * next_ / n;
      const std::int64_t laneRight = laneLeft + width / n;
      if (left >= laneLeft && right <= laneRight) return;
    }
    Fail();
  }

  const WalkerField& field_;
  std::uint32_t next_ = 0;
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

  SaverState state;
  LoadSaverAssets(state, store);
  state.random.state = seed;
  PlaceWalkers(state, {0, 0, width, height}, 0, 0, 0);
  const WalkerField& field = state.field;
  if (field.count > kWalkerSlots) Fail();
  if (field.count > 0 && static_cast<std::int64_t>(field.count) * field.ScaledWidth > width) Fail();
  LaneCheckingCanvas canvas(field);
  for (std::uint32_t tick = 0; tick < ticks; ++tick) {
    TickWalkers(state, canvas);
    // Every walker stands inside her own lane, so the draws found in a lane above are hers.
    const auto fieldWidth = static_cast<std::int64_t>(width);
    for (std::uint32_t slot = 0; slot < field.count; ++slot) {
      const Walker& walker = field.Walkers[slot];
      if (walker.y < field.SpawnY || walker.y >= field.ExitY || walker.motion > kWind) Fail();
      const std::int64_t laneLeft = fieldWidth * slot / field.count;
      if (walker.x < laneLeft ||
          walker.x + field.ScaledWidth > laneLeft + fieldWidth / field.count) {
        Fail();
      }
    }
  }
  return 0;
}

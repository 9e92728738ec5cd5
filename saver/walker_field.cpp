#include "saver/saver_animation.h"

namespace tovarin {
namespace {

// Sets up the field for a client area and settles the walker count. Girls is first bounded to
// the 16 slots (unsigned: any larger stored value becomes 16), then capped to the number of
// sprites that fit side by side in W; a count that fills W exactly stays.
void SetUpField(SaverState& state, const Rect& client) {
  WalkerField& field = state.field;
  const std::int32_t scale = ImageScale(state.settings);
  field.ScaledWidth = state.frames.FrameTable[0].width * scale;
  field.ScaledHeight = state.frames.FrameTable[0].height * scale;
  field.FieldRect = client;
  const std::int32_t width = client.right;

  std::uint32_t& girls = state.settings.Girls;
  if (girls > kWalkerSlots) girls = kWalkerSlots;
  if (static_cast<std::int32_t>(girls) * field.ScaledWidth > width) {
    girls = static_cast<std::uint32_t>(width / field.ScaledWidth);
  }
  field.count = girls;
  field.SpawnY = -field.ScaledHeight;
  field.ExitY = client.bottom;
}

}  // namespace

std::int32_t ImageScale(const SaverSettings& settings) { return settings.ImageSize == 1 ? 2 : 1; }

void PlaceWalkers(SaverState& state, const Rect& client, std::uint32_t first, std::uint32_t count,
                  int respawn) {
  if (respawn == 0) SetUpField(state, client);
  // Nobody walks in a field of no lanes, and the lane arithmetic divides by the count.
  if (state.field.count == 0) return;

  if (count == 0) {
    first = 0;
    count = kWalkerSlots;
  }
  for (std::uint32_t slot = first; slot - first < count && slot < kWalkerSlots; ++slot) {
    PlaceWalker(state.field, state.settings, slot, respawn != 0,
                [&random = state.random] { return random.Draw(); });
  }
}

}  // namespace tovarin

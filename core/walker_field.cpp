#include <algorithm>

#include "core/saver_animation.h"

namespace tovarin {
namespace {

// Sets `field` up for the rectangle `area` and settles its walker count from `girls`, which is
// first bounded to the 16 slots (unsigned: any larger stored value becomes 16), then capped to
// the number of sprites that fit side by side in the width; a count that fills it exactly stays.
void SetUpField(WalkerField& field, const SaverState& state, const Rect& area,
                std::uint32_t girls) {
  const std::int32_t scale = ImageScale(state.settings);
  field.ScaledWidth = state.frames.FrameTable[0].width * scale;
  field.ScaledHeight = state.frames.FrameTable[0].height * scale;
  field.FieldRect = area;
  const std::int32_t width = area.right - area.left;

  if (girls > kWalkerSlots) girls = kWalkerSlots;
  if (static_cast<std::int32_t>(girls) * field.ScaledWidth > width) {
    girls = static_cast<std::uint32_t>(width / field.ScaledWidth);
  }
  field.count = girls;
  field.SpawnY = area.top - field.ScaledHeight;
  field.ExitY = area.bottom;
}

void PlaceSlots(WalkerField& field, SaverState& state, std::uint32_t first, std::uint32_t count,
                bool respawn) {
  // Nobody walks in a field of no lanes, and the lane arithmetic divides by the count.
  if (field.count == 0) return;
  for (std::uint32_t slot = first; slot - first < count && slot < kWalkerSlots; ++slot) {
    PlaceWalker(field, state.settings, slot, respawn,
                [&random = state.random] { return random.Draw(); });
  }
}

}  // namespace

std::int32_t ImageScale(const SaverSettings& settings) { return settings.ImageSize == 1 ? 2 : 1; }

void PlaceWalkers(SaverState& state, const Rect& client) {
  state.moreFields.clear();
  state.perMonitor = false;
  SetUpField(state.field, state, client, state.settings.Girls);
  PlaceSlots(state.field, state, 0, kWalkerSlots, false);
}

void RespawnWalker(SaverState& state, WalkerField& field, std::uint32_t slot) {
  PlaceSlots(field, state, slot, 1, true);
}

void PlaceMonitorWalkers(SaverState& state, std::span<const Rect> monitors) {
  if (monitors.empty()) return;
  const std::uint32_t girls = state.settings.Girls;
  state.moreFields.assign(monitors.size() - 1, WalkerField{});
  state.field = {};
  state.perMonitor = true;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    WalkerField& field = FieldAt(state, i);
    SetUpField(field, state, monitors[i], girls);
    PlaceSlots(field, state, 0, kWalkerSlots, false);
  }
}

std::vector<Rect> FieldMonitors(std::span<const Rect> monitors, const Rect& client) {
  std::vector<Rect> kept;
  for (const Rect& monitor : monitors) {
    const Rect cut = Intersect(monitor, client);
    if (Empty(cut)) continue;
    if (std::any_of(kept.begin(), kept.end(), [&](const Rect& k) { return Overlap(k, cut); })) {
      continue;
    }
    kept.push_back(cut);
  }
  return kept;
}

std::vector<Rect> SaverWindowMonitors(std::span<const DisplayMonitor> monitors,
                                      const Rect& client) {
  std::vector<Rect> ordered;
  ordered.reserve(monitors.size());
  for (const bool primary : {true, false}) {
    for (const DisplayMonitor& monitor : monitors) {
      if (monitor.primary == primary) ordered.push_back(monitor.rect);
    }
  }
  std::vector<Rect> kept = FieldMonitors(ordered, client);
  if (kept.size() == 1 && kept[0] == client) kept.clear();
  return kept;
}

}  // namespace tovarin

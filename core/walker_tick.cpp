#include "core/saver_animation.h"

namespace tovarin {
namespace {

// After a walk move: brings her back at the top when she has left the bottom, then starts
// each action whose row she has reached. The tests run in this order, each on what the one
// before left, so when one move reaches several rows the last of smile, slip, wind plays and
// every reached row is used up.
void AfterMove(SaverState& state, WalkerField& field, std::uint32_t slot, Canvas& canvas) {
  Walker& walker = field.Walkers[slot];
  if (walker.y >= field.ExitY) {
    RespawnWalker(state, field, slot);
    canvas.WalkerPlaced(slot, walker);
  }
  const auto start = [&](std::int32_t& row, Motion motion) {
    if (walker.y >= row) {
      walker.step = 0;
      walker.tick = 0;
      row = field.NeverRow();
      walker.motion = motion;
    }
  };
  start(walker.smileRow, kSmile);
  start(walker.slipRow, kSlip);
  start(walker.windRow, kWind);
}

void TickField(SaverState& state, WalkerField& field, Canvas& canvas) {
  const auto& tables = state.tables.MotionTables;
  for (std::uint32_t slot = 0; slot < field.count; ++slot) {
    Walker& walker = field.Walkers[slot];
    const MotionTable& table = tables[walker.motion];
    const MotionStep row = table[walker.step];

    ++walker.tick;
    if (walker.tick < row.ticks) continue;
    walker.tick = 0;
    ++walker.step;

    if (row.move == kMoveDown) {
      canvas.EraseStrip({walker.x, walker.y, walker.x + field.ScaledWidth, walker.y + kStepPixels});
      walker.y += kStepPixels;
      AfterMove(state, field, slot, canvas);
    }

    // Only a motion that was already running can reach its end here: an action just started
    // or a respawn leaves step 0, and no table begins with its end.
    if (table[walker.step].frame == kTableEnd) {
      walker.step = 0;
      walker.motion = kWalk;
    }

    canvas.DrawFrame(tables[walker.motion][walker.step].frame, walker.x, walker.y,
                     field.ScaledWidth, field.ScaledHeight);
  }
}

}  // namespace

void TickWalkers(SaverState& state, Canvas& canvas) {
  canvas.BeginWalkerTick();
  for (std::size_t i = 0; i < FieldCount(state); ++i) {
    WalkerField& field = FieldAt(state, i);
    if (state.perMonitor) canvas.BeginMonitor(static_cast<std::uint32_t>(i), field.FieldRect);
    TickField(state, field, canvas);
  }
  canvas.EndWalkerTick();
}

}  // namespace tovarin

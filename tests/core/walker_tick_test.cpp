#include <gtest/gtest.h>

#include "tests/lib/recording_canvas.h"
#include "tests/lib/saver_fixture.h"

namespace tovarin {
namespace {

using testing::Draw;
using testing::Erase;
using testing::LoadedState;
using testing::Operation;
using testing::RecordingCanvas;

// One walker in a 1024 by 768 field, placed at (x, y) walking with no action ahead of her.
class OneWalker : public ::testing::Test {
 protected:
  void SetUp() override { Reset(1); }

  void Reset(std::uint32_t imageSize) {
    state = LoadedState([](SaverSettings& s) { s.Girls = 1; });
    state.settings.ImageSize = imageSize;
    PlaceWalkers(state, {0, 0, 1024, 768});
    walker().x = 100;
    walker().y = 200;
    walker().smileRow = walker().slipRow = walker().windRow = state.field.NeverRow();
  }

  Walker& walker() { return state.field.Walkers[0]; }
  std::int32_t w() const { return state.field.ScaledWidth; }
  std::int32_t h() const { return state.field.ScaledHeight; }

  std::vector<Operation> Tick() {
    RecordingCanvas canvas;
    TickWalkers(state, canvas);
    EXPECT_EQ(canvas.ops.front().kind, Operation::kBegin);
    EXPECT_EQ(canvas.ops.back().kind, Operation::kEnd);
    return canvas.Drawing();
  }

  // The frame drawn in each of `ticks` ticks, -1 for a tick that draws nothing.
  std::vector<std::int32_t> FramesOver(int ticks) {
    std::vector<std::int32_t> frames;
    for (int i = 0; i < ticks; ++i) {
      std::int32_t frame = -1;
      for (const Operation& op : Tick()) {
        if (op.kind == Operation::kDraw) frame = op.a;
      }
      frames.push_back(frame);
    }
    return frames;
  }

  SaverState state;
};

TEST_F(OneWalker, AJustPlacedWalkerFirstErasesMovesAndDrawsWalkRowOne) {
  Reset(0);
  EXPECT_EQ(Tick(), (std::vector{Erase(100, 200, 180, 204), Draw(6, 100, 204, 80, 137)}));
}

TEST_F(OneWalker, FourTicksMakeAStrideOfSixteenPixels) {
  Reset(0);
  EXPECT_EQ(FramesOver(5), (std::vector{6, 7, 4, 5, 6}));
  EXPECT_EQ(walker().y, 200 + 20);
}

TEST_F(OneWalker, DoubledImagesStillEraseAndMoveFourPixels) {
  EXPECT_EQ(Tick(), (std::vector{Erase(100, 200, 260, 204), Draw(6, 100, 204, 160, 274)}));
}

TEST_F(OneWalker, AnActionStartsInTheTickOfTheMoveThatReachesItsRow) {
  Reset(0);
  walker().smileRow = 203;  // reached or passed by the move to 204
  EXPECT_EQ(Tick(), (std::vector{Erase(100, 200, 180, 204), Draw(0, 100, 204, 80, 137)}));
  EXPECT_EQ(walker().motion, kSmile);
  EXPECT_EQ(walker().smileRow, state.field.NeverRow());
}

struct ActionCase {
  const char* name;
  std::int32_t Walker::*row;
  std::vector<std::int32_t> frames;  // from the tick of the move to the first walk draw
};

class ActionSequence : public OneWalker, public ::testing::WithParamInterface<ActionCase> {};

// Each action plays in place, each row drawn once and held for its ticks, and ends by
// drawing walk row 0 where she stands, 12 (smile), 25 (slip) or 25 (wind) ticks after her
// first action frame; she moves again only on the tick after.
TEST_P(ActionSequence, PlaysItsTableInPlaceThenWalksOn) {
  Reset(0);
  walker().*GetParam().row = 204;
  const std::vector<std::int32_t>& expected = GetParam().frames;
  EXPECT_EQ(FramesOver(static_cast<int>(expected.size())), expected);
  EXPECT_EQ(walker().y, 204);
  EXPECT_EQ(walker().motion, kWalk);
  EXPECT_EQ(Tick().front(), Erase(100, 204, 180, 208));
}

const std::vector<std::int32_t> kSmileFrames = {0, 1, 2, 3, -1, -1, -1, 2, -1, -1, 1, 0, 5};
const std::vector<std::int32_t> kSlipFrames = {19, 20, 21, 22, 23, 24, 25, -1, -1, -1, -1, -1, 26,
                                               -1, -1, -1, 27, 28, -1, -1, -1, -1, -1, -1, -1, 5};
const std::vector<std::int32_t> kWindFrames = {8,  9,  10, 11, 12, 13, 14, 15, 13, 14, 15, 13, 14,
                                               15, 16, 17, -1, 18, -1, -1, -1, -1, -1, -1, -1, 5};

INSTANTIATE_TEST_SUITE_P(Actions, ActionSequence,
                         ::testing::Values(ActionCase{"smile", &Walker::smileRow, kSmileFrames},
                                           ActionCase{"slip", &Walker::slipRow, kSlipFrames},
                                           ActionCase{"wind", &Walker::windRow, kWindFrames}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(OneWalker, OneMoveReachingSeveralRowsPlaysOnlyTheLastAndUsesThemAllUp) {
  Reset(0);
  walker().smileRow = 204;
  walker().slipRow = 204;
  walker().windRow = 204;
  EXPECT_EQ(Tick().back(), Draw(8, 100, 204, 80, 137));
  EXPECT_EQ(walker().motion, kWind);
  for (const std::int32_t row : {walker().smileRow, walker().slipRow, walker().windRow}) {
    EXPECT_EQ(row, state.field.NeverRow());
  }

  Reset(0);
  walker().smileRow = 204;
  walker().slipRow = 204;
  EXPECT_EQ(Tick().back(), Draw(19, 100, 204, 80, 137));
  EXPECT_EQ(walker().motion, kSlip);
  EXPECT_EQ(walker().smileRow, state.field.NeverRow());
}

TEST_F(OneWalker, LeavingTheBottomBringsHerBackAtTheTopInTheSameTick) {
  Reset(0);
  walker().y = 764;
  state.settings.ActionSmile = state.settings.ActionSlip = state.settings.ActionWind = 0;
  const std::vector<Operation> ops = Tick();
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0], Erase(100, 764, 180, 768));
  EXPECT_EQ(ops[1].kind, Operation::kPlaced);
  EXPECT_EQ(ops[2], Draw(5, walker().x, -137, 80, 137));  // walk row 0, wholly above the field
  EXPECT_EQ(walker().y, -137);
  EXPECT_GE(walker().x, 0);
  EXPECT_LE(walker().x, 1024 - 80);
}

// A new action row equal to SpawnY fires in the very tick of the respawn.
TEST_F(OneWalker, AnActionRowAtSpawnYFiresInTheRespawnTick) {
  Reset(0);
  state.settings.ActionSlip = state.settings.ActionWind = 0;
  walker().y = 764;
  // Find a generator state whose respawn draws (position, smile row) put the smile at the top.
  for (std::uint32_t seed = 0;; ++seed) {
    RandomGenerator random{seed};
    random.Draw();
    if (random.Draw() % (768 + 1) == 0) {
      state.random.state = seed;
      break;
    }
  }
  const std::vector<Operation> ops = Tick();
  EXPECT_EQ(ops.back(), Draw(0, walker().x, -137, 80, 137));
  EXPECT_EQ(walker().motion, kSmile);
}

TEST(TickWalkers, ACountOfZeroOnlyOpensAndClosesTheSurface) {
  SaverState state = LoadedState([](SaverSettings& s) { s.Girls = 0; });
  PlaceWalkers(state, {0, 0, 1024, 768});
  RecordingCanvas canvas;
  TickWalkers(state, canvas);
  EXPECT_EQ(canvas.ops, (std::vector<Operation>{{Operation::kBegin}, {Operation::kEnd}}));
}

TEST(TickWalkers, SlotsAtOrAboveTheCountAreNeverTouchedAndOthersComeInSlotOrder) {
  SaverState state = LoadedState([](SaverSettings& s) { s.Girls = 3; });
  state.random.state = 1234;
  PlaceWalkers(state, {0, 0, 1024, 768});
  const WalkerField before = state.field;
  RecordingCanvas canvas;
  for (int i = 0; i < 500; ++i) TickWalkers(state, canvas);
  for (std::uint32_t slot = 3; slot < kWalkerSlots; ++slot) {
    EXPECT_EQ(state.field.Walkers[slot], before.Walkers[slot]);
  }
  // Lane i begins at 1024 * i / 3; a respawn moves her within her lane between erase and draw.
  const auto lane = [](std::int32_t x) { return x >= 682 ? 2 : x >= 341 ? 1 : 0; };
  int lastLane = -1;
  for (const Operation& op : canvas.ops) {
    if (op.kind == Operation::kBegin) lastLane = -1;
    if (op.kind == Operation::kDraw || op.kind == Operation::kErase) {
      const int current = lane(op.kind == Operation::kDraw ? op.b : op.a);
      EXPECT_GE(current, lastLane) << "slots are handled in ascending order";
      lastLane = current;
    }
  }
}

TEST(TickWalkers, SameSeedSettingsAndSizeGiveTheSameAnimation) {
  const auto run = [](std::uint32_t seed) {
    SaverState state = LoadedState([](SaverSettings& s) { s.Girls = 16; });
    state.random.state = seed;
    PlaceWalkers(state, {0, 0, 1920, 1080});
    RecordingCanvas canvas;
    for (int i = 0; i < 2000; ++i) TickWalkers(state, canvas);
    return canvas.ops;
  };
  EXPECT_EQ(run(4242), run(4242));
  EXPECT_NE(run(4242), run(4243));
}

// Operation `op` of a field laid out at the client's top-left, moved by dx, dy.
Operation Moved(Operation op, std::int32_t dx, std::int32_t dy) {
  switch (op.kind) {
    case Operation::kErase:
      return Erase(op.a + dx, op.b + dy, op.c + dx, op.d + dy);
    case Operation::kDraw:
      return Draw(op.a, op.b + dx, op.c + dy, op.d, op.e);
    case Operation::kPlaced:
      return {Operation::kPlaced, op.a, op.b + dx, op.c + dy};
    default:
      return op;
  }
}

// Two monitors of different sizes, ticked long enough for many respawns, against two single
// fields of their sizes that share one generator and take turns in the monitors' order: one
// bracket a tick, each monitor announced with its rectangle before its own operations, which
// are those of its single field moved to its place.
TEST(TickWalkers, EveryMonitorTicksAsItsOwnSingleFieldInOrderInOneBracket) {
  const std::vector<Rect> monitors = {{1024, 0, 2304, 1024}, {0, 256, 1024, 1024}};
  const auto adjust = [](SaverSettings& s) { s.Girls = 16; };
  SaverState state = LoadedState(adjust);
  state.random.state = 777;
  LayOutSaver(state, false, {0, 0, 2304, 1024}, monitors);

  std::vector<SaverState> alone;
  RandomGenerator shared{777};
  for (const Rect& m : monitors) {
    alone.push_back(LoadedState(adjust));
    alone.back().random = shared;
    PlaceWalkers(alone.back(), {0, 0, m.right - m.left, m.bottom - m.top});
    shared = alone.back().random;
  }

  int respawns = 0;
  for (int tick = 0; tick < 1500; ++tick) {
    RecordingCanvas canvas;
    TickWalkers(state, canvas);
    std::vector<Operation> expected = {{Operation::kBegin}};
    for (std::size_t i = 0; i < monitors.size(); ++i) {
      const Rect& m = monitors[i];
      expected.push_back(
          {Operation::kMonitor, static_cast<std::int32_t>(i), m.left, m.top, m.right, m.bottom});
      alone[i].random = shared;
      RecordingCanvas single;
      TickWalkers(alone[i], single);
      shared = alone[i].random;
      for (const Operation& op : single.Drawing()) {
        expected.push_back(Moved(op, m.left, m.top));
        respawns += op.kind == Operation::kPlaced;
      }
    }
    expected.push_back({Operation::kEnd});
    ASSERT_EQ(canvas.ops, expected) << "tick " << tick + 1;
  }
  EXPECT_GT(respawns, 100) << "the run is long enough to bring walkers back on both monitors";
  EXPECT_EQ(state.random.state, shared.state);
}

}  // namespace
}  // namespace tovarin

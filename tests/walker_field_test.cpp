/*
 * Checks how walkers are placed: the random generator and its seeding, then the placing of one
 * walker and of a whole field. PlaceWalkers with trailing arguments 0, 0, 0 sets up the field and
 * must run first, as both PlaceWalker and a later respawn of one slot rely on what it stored.
 * Tests of PlaceWalker feed it scripted draws so that results can be worked out by hand, while
 * tests of PlaceWalkers use state.random and check bounds, counts or the generator's final state.
 * The expected numbers rest on a stored walker size of 80 by 137.
 */
#include <gtest/gtest.h>

#include <deque>
#include <sstream>

#include "tests/support/saver_fixture.h"

namespace tovarin {
namespace {

using testing::LoadedState;

// A draw function that hands out the given numbers in turn; the test checks all were used.
auto InjectedDraws(std::deque<std::int32_t>& draws) {
  // Captures the deque by reference, so it must outlive the returned function and hold a number
  // for each draw made: front() on an empty deque is undefined.
  return [&draws] {
    const std::int32_t r = draws.front();
    draws.pop_front();
    return r;
  };
}

// Each draw sets state to state * 214013 + 2531011 and returns bits 16 to 30. From 1 the new state
// is 2745024, and 2745024 >> 16 is 41.
TEST(RandomGenerator, FollowsTheLinearCongruentialRule) {
  RandomGenerator random;  // seeded with 1
  EXPECT_EQ(random.Draw(), 41);
  EXPECT_EQ(random.Draw(), 18467);
  EXPECT_EQ(random.Draw(), 6334);
  // 0xFFFFFFFF acts as -1, so the new state is 2531011 - 214013 = 2316998 and the draw is 35.
  random.state = 0xFFFFFFFF;  // the multiplication wraps modulo 2^32
  EXPECT_EQ(random.Draw(),
            static_cast<std::int32_t>(((0xFFFFFFFFu * 214013u + 2531011u) >> 16) & 0x7FFF));
}

TEST(SeedRandom, KeepsTheLow16BitsOfTheSeconds) {
  RandomGenerator a, b;
  SeedRandom(a, 1'766'000'000);
  // Adding a multiple of 65536 leaves the low 16 bits alone, so both generators must start alike.
  SeedRandom(b, 1'766'000'000 + 65'536 * 7);
  EXPECT_EQ(a.state, 1'766'000'000u & 0xFFFF);
  EXPECT_EQ(a.state, b.state);
  SeedRandom(a, 0x12345);
  EXPECT_EQ(a.state, 0x2345u);
}

// Slot 1 of a 1024 by 768 field of four stored-size walkers, with the draws 1000, 50, 300,
// 20 and 7 in turn.
TEST(PlaceWalker, WorkedExample) {
  SaverState state = LoadedState();
  PlaceWalkers(state, {0, 0, 1024, 768}, 0, 0, 0);
  ASSERT_EQ(state.field.count, 4u);
  std::deque<std::int32_t> draws = {1000, 50, 300, 20, 7};
  // y = 1000 mod 769 - 137 = 94. Lane 1 starts at 1024 / 4 = 256, so x = 256 + 50 = 306. The
  // action rows are chained, each draw added to the row before: 94 + 300 = 394, + 20 = 414, + 7 =
  // 421. The never value is 768 + 137 = 905.
  PlaceWalker(state.field, state.settings, 1, false, InjectedDraws(draws));
  const Walker& walker = state.field.Walkers[1];
  EXPECT_TRUE(draws.empty());
  EXPECT_EQ(walker.y, 94);
  EXPECT_EQ(walker.x, 306);
  EXPECT_EQ(walker.smileRow, 394);
  EXPECT_EQ(walker.slipRow, 414);
  EXPECT_EQ(walker.windRow, 421);
  EXPECT_EQ(state.field.NeverRow(), 905);
}

// A field 768 high allows 769 heights, -137 to 631, so draw 768 gives the last one and draw 769
// wraps round to the first.
TEST(PlaceWalker, HeightsSpanFromAboveTheFieldToTheBottomEdge) {
  SaverState state = LoadedState();
  PlaceWalkers(state, {0, 0, 1024, 768}, 0, 0, 0);
  for (const auto& [draw, y] : {std::pair{0, -137}, {768, 768 - 137}, {769, -137}}) {
    // The first call returns the height draw under test and later calls return 0, which keeps the
    // lane and action draws out of the result.
    PlaceWalker(state.field, state.settings, 0, false, [r = draw, first = true]() mutable {
      const std::int32_t value = first ? r : 0;
      first = false;
      return value;
    });
    EXPECT_EQ(state.field.Walkers[0].y, y) << "draw " << draw;
  }
}

// Three draws suffice here: y, x and the wind row. A disabled action must not consume a number, or
// the 7 would go to the wrong action.
TEST(PlaceWalker, DisabledActionsHoldTheNeverValueAndSkipTheirDraws) {
  SaverState state = LoadedState([](SaverSettings& s) {
    s.ActionSmile = 0;
    s.ActionSlip = 0;
  });
  PlaceWalkers(state, {0, 0, 1024, 768}, 0, 0, 0);
  std::deque<std::int32_t> draws = {1000, 50, 7};
  PlaceWalker(state.field, state.settings, 1, false, InjectedDraws(draws));
  const Walker& walker = state.field.Walkers[1];
  EXPECT_TRUE(draws.empty());
  EXPECT_EQ(walker.smileRow, 905);
  EXPECT_EQ(walker.slipRow, 905);
  EXPECT_EQ(walker.windRow, 94 + 7);  // chained from her y
}

struct CapCase {
  std::int32_t width;
  std::uint32_t girls;
  std::uint32_t imageSize;
  std::uint32_t expected;
};

class WalkerCountCap : public ::testing::TestWithParam<CapCase> {};

// The count is limited to the 16 slots and to the whole walkers that fit side by side: 80 pixels
// each, or 160 when ImageSize is 1. For example 1024 / 80 gives 12, 1024 / 160 gives 6, and 79 /
// 80 gives 0.
TEST_P(WalkerCountCap, BoundsToTheSlotsThenCapsToTheWidth) {
  const CapCase& c = GetParam();
  SaverState state = LoadedState();
  state.settings.Girls = c.girls;
  state.settings.ImageSize = c.imageSize;
  PlaceWalkers(state, {0, 0, c.width, 768}, 0, 0, 0);
  EXPECT_EQ(state.field.count, c.expected);
  EXPECT_EQ(state.settings.Girls, c.expected) << "the capped count replaces Girls in memory";
}

INSTANTIATE_TEST_SUITE_P(
    Widths, WalkerCountCap,
    ::testing::Values(CapCase{640, 16, 0, 8}, CapCase{800, 16, 0, 10}, CapCase{1024, 16, 0, 12},
                      CapCase{1152, 16, 0, 14}, CapCase{1280, 16, 0, 16}, CapCase{640, 16, 1, 4},
                      CapCase{800, 16, 1, 5}, CapCase{1024, 16, 1, 6}, CapCase{1152, 16, 1, 7},
                      CapCase{1280, 16, 1, 8}, CapCase{1280, 8, 1, 8},  // exactly fills
                      CapCase{1024, 16, 2, 12},                         // ImageSize 2: stored
                      CapCase{2000, 17, 0, 16}, CapCase{100000, 0xFFFFFFFF, 0, 16},
                      CapCase{100000, 0x80000000, 1, 16}, CapCase{79, 4, 0, 0}, CapCase{0, 4, 0, 0},
                      CapCase{1024, 0, 0, 0}),
    [](const auto& test) {
      // The name joins all three inputs because googletest needs a unique name for each case of a
      // suite.
      std::ostringstream name;
      name << "W" << test.param.width << "_Girls" << test.param.girls << "_ImageSize"
           << test.param.imageSize;
      return name.str();
    });

TEST(PlaceWalkers, CapStaysInMemoryWhileTheStoreKeepsTheValue) {
  SaverState state;
  MemorySettingsStore store;
  store.Set("Girls", 16);
  LoadSaverAssets(state, store);
  PlaceWalkers(state, {0, 0, 1024, 768}, 0, 0, 0);
  EXPECT_EQ(state.settings.Girls, 12u);
  EXPECT_EQ(store.QueryValue("Girls"), 16u);
}

// 1024 / 12 leaves lanes of 85 whole pixels, so an 80 pixel walker can start 0 to 5 pixels into
// its lane.
TEST(PlaceWalkers, TwelveLanesOnAThousandPixelsAreEightyFiveWide) {
  SaverState state = LoadedState([](SaverSettings& s) { s.Girls = 12; });
  for (std::uint32_t seed = 0; seed < 200; ++seed) {
    state.random.state = seed;
    PlaceWalkers(state, {0, 0, 1024, 768}, 0, 0, 0);
    for (std::uint32_t slot = 0; slot < 12; ++slot) {
      // Multiplying before dividing spreads the remainder over the lanes: they start at 0, 85,
      // 170, 256 and so on, not at multiples of 85.
      const std::int32_t offset =
          state.field.Walkers[slot].x - static_cast<std::int32_t>(1024 * slot / 12);
      EXPECT_GE(offset, 0);
      EXPECT_LE(offset, 5);
    }
  }
}

// 16 x (2 + enabled actions) draws at set-up, whatever the count; 1 + enabled at a respawn.
TEST(PlaceWalkers, MakesTheSpecifiedNumberOfDraws) {
  for (int enabled = 0; enabled <= 3; ++enabled) {
    SaverState state = LoadedState();
    state.settings.Girls = 2;
    state.settings.ActionSmile = enabled >= 1;
    state.settings.ActionSlip = enabled >= 2;
    state.settings.ActionWind = enabled >= 3;
    state.random.state = 77;
    // A twin generator advanced by the expected number of draws must end in the same state, so one
    // draw too many or too few shows up.
    RandomGenerator expected = state.random;
    for (int i = 0; i < 16 * (2 + enabled); ++i) expected.Draw();
    PlaceWalkers(state, {0, 0, 1024, 768}, 0, 0, 0);
    EXPECT_EQ(state.random.state, expected.state) << enabled << " actions";

    for (int i = 0; i < 1 + enabled; ++i) expected.Draw();
    // A respawn makes no draw for y, since the walker always starts at -137, just above the field.
    PlaceWalkers(state, {}, 1, 1, 1);
    EXPECT_EQ(state.random.state, expected.state) << enabled << " actions, respawn";
    EXPECT_EQ(state.field.Walkers[1].y, -137);
  }
}

// The field itself is still set up, as ExitY shows, but the slots keep their default values and
// the generator does not move.
TEST(PlaceWalkers, ACountOfZeroPlacesNobodyAndDrawsNothing) {
  SaverState state = LoadedState([](SaverSettings& s) { s.Girls = 0; });
  state.random.state = 5;
  PlaceWalkers(state, {0, 0, 1024, 768}, 0, 0, 0);
  EXPECT_EQ(state.field.count, 0u);
  EXPECT_EQ(state.random.state, 5u);
  EXPECT_EQ(state.field.ExitY, 768);
  EXPECT_EQ(state.field.Walkers[0], Walker{});
}

TEST(PlaceWalkers, RespawnReusesTheSetUpAndKeepsTheLane) {
  SaverState state = LoadedState();
  state.random.state = 9;
  PlaceWalkers(state, {0, 0, 1024, 768}, 0, 0, 0);
  const WalkerField before = state.field;
  // Put the walker in the middle of another motion, so that the checks below prove the respawn
  // resets motion and step.
  state.field.Walkers[2].motion = kWind;
  state.field.Walkers[2].step = 3;
  PlaceWalkers(state, {0, 0, 1, 1}, 2, 1, 1);  // the rectangle is not read
  const Walker& walker = state.field.Walkers[2];
  EXPECT_EQ(state.field.FieldRect, before.FieldRect);
  EXPECT_EQ(walker.y, -137);
  EXPECT_EQ(walker.motion, kWalk);
  EXPECT_EQ(walker.step, 0);
  EXPECT_GE(walker.x, 512);
  // Lane 2 of 4 covers 512 to 768, and the last x that keeps an 80 pixel walker inside it is 688.
  EXPECT_LE(walker.x, 512 + 256 - 80);
  for (std::uint32_t slot = 0; slot < kWalkerSlots; ++slot) {
    if (slot != 2) {
      EXPECT_EQ(state.field.Walkers[slot], before.Walkers[slot]);
    }
  }
  for (const std::int32_t row : {walker.smileRow, walker.slipRow, walker.windRow}) {
    EXPECT_GE(row, -137);
    EXPECT_LE(row, 768 - 137);
  }
}

TEST(PlaceWalkers, TheLargestFieldNeitherOverflowsNorOverlaps) {
  SaverState state = LoadedState([](SaverSettings& s) { s.Girls = 16; });
  state.random.state = 0xFFFF;
  PlaceWalkers(state, {0, 0, 100000, 100000}, 0, 0, 0);
  for (std::uint32_t slot = 0; slot < 16; ++slot) {
    const Walker& walker = state.field.Walkers[slot];
    EXPECT_GE(walker.x, static_cast<std::int32_t>(100000 * slot / 16));
    // Each of the 16 lanes is exactly 100000 / 16 = 6250 wide, so a right edge within its own lane
    // cannot reach the next walker.
    EXPECT_LE(walker.x + 80, static_cast<std::int32_t>(100000 * slot / 16 + 6250));
    EXPECT_GE(walker.y, -137);
    // windRow ends the chain of action rows, so it is the largest of them and bounds the others.
    EXPECT_LE(walker.windRow, 100000 - 137);
  }
}

}  // namespace
}  // namespace tovarin

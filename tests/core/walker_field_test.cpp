#include <gtest/gtest.h>

#include <deque>
#include <sstream>

#include "tests/lib/saver_fixture.h"

namespace tovarin {
namespace {

using testing::LoadedState;

// A draw function that hands out the given numbers in turn; the test checks all were used.
auto InjectedDraws(std::deque<std::int32_t>& draws) {
  return [&draws] {
    const std::int32_t r = draws.front();
    draws.pop_front();
    return r;
  };
}

TEST(RandomGenerator, FollowsTheLinearCongruentialRule) {
  RandomGenerator random;  // seeded with 1
  EXPECT_EQ(random.Draw(), 41);
  EXPECT_EQ(random.Draw(), 18467);
  EXPECT_EQ(random.Draw(), 6334);
  random.state = 0xFFFFFFFF;  // the multiplication wraps modulo 2^32
  EXPECT_EQ(random.Draw(),
            static_cast<std::int32_t>(((0xFFFFFFFFu * 214013u + 2531011u) >> 16) & 0x7FFF));
}

TEST(SeedRandom, KeepsTheLow16BitsOfTheSeconds) {
  RandomGenerator a, b;
  SeedRandom(a, 1'766'000'000);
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
  PlaceWalkers(state, {0, 0, 1024, 768});
  ASSERT_EQ(state.field.count, 4u);
  std::deque<std::int32_t> draws = {1000, 50, 300, 20, 7};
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

TEST(PlaceWalker, HeightsSpanFromAboveTheFieldToTheBottomEdge) {
  SaverState state = LoadedState();
  PlaceWalkers(state, {0, 0, 1024, 768});
  for (const auto& [draw, y] : {std::pair{0, -137}, {768, 768 - 137}, {769, -137}}) {
    PlaceWalker(state.field, state.settings, 0, false, [r = draw, first = true]() mutable {
      const std::int32_t value = first ? r : 0;
      first = false;
      return value;
    });
    EXPECT_EQ(state.field.Walkers[0].y, y) << "draw " << draw;
  }
}

TEST(PlaceWalker, DisabledActionsHoldTheNeverValueAndSkipTheirDraws) {
  SaverState state = LoadedState([](SaverSettings& s) {
    s.ActionSmile = 0;
    s.ActionSlip = 0;
  });
  PlaceWalkers(state, {0, 0, 1024, 768});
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

TEST_P(WalkerCountCap, BoundsToTheSlotsThenCapsToTheWidth) {
  const CapCase& c = GetParam();
  SaverState state = LoadedState();
  state.settings.Girls = c.girls;
  state.settings.ImageSize = c.imageSize;
  PlaceWalkers(state, {0, 0, c.width, 768});
  EXPECT_EQ(state.field.count, c.expected);
  EXPECT_EQ(state.settings.Girls, c.girls) << "the settings keep Girls as read";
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
      std::ostringstream name;
      name << "W" << test.param.width << "_Girls" << test.param.girls << "_ImageSize"
           << test.param.imageSize;
      return name.str();
    });

TEST(PlaceWalkers, CapLivesInTheFieldWhileSettingsAndStoreKeepTheValue) {
  SaverState state;
  MemorySettingsStore store;
  store.Set("Girls", 16);
  LoadSaverAssets(state, store);
  PlaceWalkers(state, {0, 0, 1024, 768});
  EXPECT_EQ(state.field.count, 12u);
  EXPECT_EQ(state.settings.Girls, 16u);
  EXPECT_EQ(store.QueryValue("Girls"), 16u);
  // A second layout, wider, is capped from the value as read, not from the first cap.
  PlaceWalkers(state, {0, 0, 1920, 1080});
  EXPECT_EQ(state.field.count, 16u);
}

TEST(PlaceWalkers, TwelveLanesOnAThousandPixelsAreEightyFiveWide) {
  SaverState state = LoadedState([](SaverSettings& s) { s.Girls = 12; });
  for (std::uint32_t seed = 0; seed < 200; ++seed) {
    state.random.state = seed;
    PlaceWalkers(state, {0, 0, 1024, 768});
    for (std::uint32_t slot = 0; slot < 12; ++slot) {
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
    RandomGenerator expected = state.random;
    for (int i = 0; i < 16 * (2 + enabled); ++i) expected.Draw();
    PlaceWalkers(state, {0, 0, 1024, 768});
    EXPECT_EQ(state.random.state, expected.state) << enabled << " actions";

    for (int i = 0; i < 1 + enabled; ++i) expected.Draw();
    RespawnWalker(state, state.field, 1);
    EXPECT_EQ(state.random.state, expected.state) << enabled << " actions, respawn";
    EXPECT_EQ(state.field.Walkers[1].y, -137);
  }
}

TEST(PlaceWalkers, ACountOfZeroPlacesNobodyAndDrawsNothing) {
  SaverState state = LoadedState([](SaverSettings& s) { s.Girls = 0; });
  state.random.state = 5;
  PlaceWalkers(state, {0, 0, 1024, 768});
  EXPECT_EQ(state.field.count, 0u);
  EXPECT_EQ(state.random.state, 5u);
  EXPECT_EQ(state.field.ExitY, 768);
  EXPECT_EQ(state.field.Walkers[0], Walker{});
}

TEST(PlaceWalkers, RespawnReusesTheSetUpAndKeepsTheLane) {
  SaverState state = LoadedState();
  state.random.state = 9;
  PlaceWalkers(state, {0, 0, 1024, 768});
  const WalkerField before = state.field;
  state.field.Walkers[2].motion = kWind;
  state.field.Walkers[2].step = 3;
  RespawnWalker(state, state.field, 2);
  const Walker& walker = state.field.Walkers[2];
  EXPECT_EQ(state.field.FieldRect, before.FieldRect);
  EXPECT_EQ(walker.y, -137);
  EXPECT_EQ(walker.motion, kWalk);
  EXPECT_EQ(walker.step, 0);
  EXPECT_GE(walker.x, 512);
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
  PlaceWalkers(state, {0, 0, 100000, 100000});
  for (std::uint32_t slot = 0; slot < 16; ++slot) {
    const Walker& walker = state.field.Walkers[slot];
    EXPECT_GE(walker.x, static_cast<std::int32_t>(100000 * slot / 16));
    EXPECT_LE(walker.x + 80, static_cast<std::int32_t>(100000 * slot / 16 + 6250));
    EXPECT_GE(walker.y, -137);
    EXPECT_LE(walker.windRow, 100000 - 137);
  }
}

// The fields of a monitor list, each against the single field that PlaceWalkers lays out for a
// client area of that monitor's size, moved by the monitor's position: the first one seeded
// as the whole layout is, each next one seeded with what the one before left of the generator.
TEST(PlaceMonitorWalkers, EachMonitorIsTheSingleFieldOfItsSizeMovedToItsPlace) {
  const std::vector<Rect> monitors = {{1024, 0, 2304, 1024}, {0, 256, 1024, 1024}};
  SaverState state = LoadedState([](SaverSettings& s) { s.Girls = 16; });
  state.random.state = 4321;
  LayOutSaver(state, false, {0, 0, 2304, 1024}, monitors);
  ASSERT_TRUE(state.perMonitor);
  ASSERT_EQ(FieldCount(state), 2u);

  RandomGenerator random{4321};
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const Rect& m = monitors[i];
    SaverState alone = LoadedState([](SaverSettings& s) { s.Girls = 16; });
    alone.random = random;
    PlaceWalkers(alone, {0, 0, m.right - m.left, m.bottom - m.top});
    random = alone.random;

    const WalkerField& field = FieldAt(state, i);
    EXPECT_EQ(field.FieldRect, m);
    EXPECT_EQ(field.count, alone.field.count) << "monitor " << i;
    EXPECT_EQ(field.SpawnY, m.top + alone.field.SpawnY);
    EXPECT_EQ(field.ExitY, m.top + alone.field.ExitY);
    EXPECT_EQ(field.NeverRow(), m.top + alone.field.NeverRow());
    for (std::uint32_t slot = 0; slot < kWalkerSlots; ++slot) {
      Walker moved = alone.field.Walkers[slot];
      moved.x += m.left;
      moved.y += m.top;
      moved.smileRow += m.top;
      moved.slipRow += m.top;
      moved.windRow += m.top;
      EXPECT_EQ(field.Walkers[slot], moved) << "monitor " << i << " slot " << slot;
    }
  }
  EXPECT_EQ(state.random.state, random.state) << "every draw of one monitor before the next";
  EXPECT_EQ(state.field.count, 16u);
  EXPECT_EQ(state.moreFields[0].count, 12u);
}

// Each monitor is capped from the Girls the user asked for, not from the monitor before it.
TEST(PlaceMonitorWalkers, CapsEveryMonitorFromTheSettingsNotFromTheMonitorBefore) {
  SaverState state = LoadedState([](SaverSettings& s) { s.Girls = 16; });
  const std::vector<Rect> monitors = {{0, 0, 640, 480}, {640, 0, 1920, 1024}, {0, 480, 79, 900}};
  LayOutSaver(state, false, {0, 0, 1920, 1024}, monitors);
  ASSERT_EQ(FieldCount(state), 3u);
  EXPECT_EQ(state.field.count, 8u);
  EXPECT_EQ(state.moreFields[0].count, 16u);
  EXPECT_EQ(state.moreFields[1].count, 0u) << "narrower than one sprite";
  EXPECT_EQ(state.settings.Girls, 16u) << "the settings keep Girls as read";
  EXPECT_EQ(state.moreFields[1].Walkers[0], Walker{}) << "nobody placed on an empty monitor";
}

// No list, a list of one monitor covering the client area, and a list of which nothing shows
// the window all lay out today's single field, with the same draws.
TEST(LayOutSaver, OneMonitorOrNoneIsTheSingleField) {
  const Rect client{0, 0, 1280, 1024};
  SaverState single = LoadedState();
  single.random.state = 99;
  PlaceWalkers(single, client);

  const std::vector<std::vector<Rect>> lists = {{}, {client}, {{1280, 0, 2560, 1024}}};
  for (const std::vector<Rect>& list : lists) {
    SaverState state = LoadedState();
    state.random.state = 99;
    LayOutSaver(state, false, client, list);
    EXPECT_EQ(state.field.Walkers, single.field.Walkers) << list.size();
    EXPECT_EQ(state.field.FieldRect, client);
    EXPECT_EQ(state.field.count, single.field.count);
    EXPECT_EQ(state.settings.Girls, single.settings.Girls);
    EXPECT_EQ(state.random.state, single.random.state);
    EXPECT_TRUE(state.moreFields.empty());
    EXPECT_EQ(state.perMonitor, list.size() == 1 && list[0] == client);
  }
}

TEST(LayOutSaver, ALaterLayoutWithoutMonitorsDropsTheirFields) {
  SaverState state = LoadedState();
  LayOutSaver(state, false, {0, 0, 2048, 768},
              std::vector<Rect>{{0, 0, 1024, 768}, {1024, 0, 2048, 768}});
  ASSERT_EQ(FieldCount(state), 2u);
  LayOutSaver(state, false, {0, 0, 800, 600});
  EXPECT_EQ(FieldCount(state), 1u);
  EXPECT_FALSE(state.perMonitor);
  EXPECT_EQ(state.field.FieldRect, (Rect{0, 0, 800, 600}));
}

TEST(LayOutSaver, ThePreviewStaysOneSquareWhateverTheMonitors) {
  SaverState state = LoadedState();
  LayOutSaver(state, true, {0, 0, 100, 75}, std::vector<Rect>{{0, 0, 50, 75}, {50, 0, 100, 75}});
  EXPECT_EQ(state.preview.x, 34);
  EXPECT_EQ(state.preview.y, 21);
  EXPECT_FALSE(state.perMonitor);
}

struct MonitorsCase {
  const char* name;
  std::vector<Rect> given;
  std::vector<Rect> kept;
};

TEST(FieldMonitors, CutsToTheWindowAndLeavesOutEmptyAndMirroredMonitors) {
  const Rect client{0, 0, 2000, 1000};
  const std::vector<MonitorsCase> cases = {
      {"kept in order",
       {{1000, 0, 2000, 1000}, {0, 0, 1000, 800}},
       {{1000, 0, 2000, 1000}, {0, 0, 1000, 800}}},
      {"cut to the window", {{-500, -10, 700, 1200}}, {{0, 0, 700, 1000}}},
      {"outside the window", {{2000, 0, 2500, 1000}, {0, 1000, 10, 1010}}, {}},
      {"no pixels", {{10, 10, 10, 500}, {30, 40, 20, 50}}, {}},
      {"a mirror of an earlier one",
       {{0, 0, 1000, 1000}, {0, 0, 1000, 1000}, {999, 0, 2000, 1000}, {1000, 0, 2000, 1000}},
       {{0, 0, 1000, 1000}, {1000, 0, 2000, 1000}}},
      {"touching edges do not overlap",
       {{0, 0, 1000, 500}, {0, 500, 1000, 1000}},
       {{0, 0, 1000, 500}, {0, 500, 1000, 1000}}},
  };
  for (const MonitorsCase& c : cases) {
    EXPECT_EQ(FieldMonitors(c.given, client), c.kept) << c.name;
  }
}

// What a saver window lays out on, from the system's monitors in their enumeration order.
TEST(SaverWindowMonitors, PrimaryFirstAndOneWholeMonitorIsTheSingleField) {
  const Rect client{0, 0, 2000, 1000};
  const Rect left{0, 0, 1000, 1000}, right{1000, 0, 2000, 1000};
  struct Case {
    const char* name;
    std::vector<DisplayMonitor> given;
    std::vector<Rect> kept;
  };
  const std::vector<Case> cases = {
      {"primary first", {{left, false}, {right, true}}, {right, left}},
      {"others in their order",
       {{{0, 0, 500, 1000}, false}, {{1500, 0, 2000, 1000}, true}, {{500, 0, 1500, 1000}, false}},
       {{1500, 0, 2000, 1000}, {0, 0, 500, 1000}, {500, 0, 1500, 1000}}},
      {"one monitor over the whole window", {{client, true}}, {}},
      {"one larger monitor, cut to the window", {{{-10, -10, 2010, 1010}, true}}, {}},
      {"one monitor over part of the window", {{left, true}}, {left}},
      {"none reported", {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SaverWindowMonitors(c.given, client), c.kept) << c.name;
  }
}

}  // namespace
}  // namespace tovarin

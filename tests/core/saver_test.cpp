// The saver's life as a front end drives it: the schedule of Draw, what a Reshape starts
// afresh, and the rectangles a tracked draw reports.
#include "core/saver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/memory_store.h"
#include "core/software_canvas.h"
#include "tests/lib/recording_canvas.h"

namespace tovarin {
namespace {

using testing::Operation;
using testing::RecordingCanvas;

constexpr std::int64_t kMs = 1000000;

struct Settings {
  std::vector<std::pair<const char*, std::uint32_t>> values;
};

MemorySettingsStore StoreWith(const Settings& settings) {
  MemorySettingsStore store;
  for (const auto& [name, value] : settings.values) store.Set(name, value);
  return store;
}

TEST(SaverDraw, TicksWhenDueAndAnswersTheNextDeadline) {
  MemorySettingsStore store = StoreWith({{{"Speed", 100}}});
  Saver saver(store, {.seed = 7});
  RecordingCanvas canvas;
  EXPECT_EQ(saver.Draw(canvas, 0), kNoDeadline) << "nothing is laid out yet";
  EXPECT_TRUE(canvas.ops.empty());

  saver.Reshape({0, 0, 800, 600}, {}, 0);
  // now (ms), ticks after the call, deadline answered (ms): the first tick at once sets the
  // phase; an early call draws nothing; a late one keeps the phase and skips what it missed.
  struct Step {
    std::int64_t now;
    std::uint64_t ticks;
    std::int64_t deadline;
  };
  const Step steps[] = {{5, 1, 105},   {50, 1, 105},  {104, 1, 105}, {105, 2, 205},
                        {230, 3, 305}, {610, 4, 705}, {705, 5, 805}, {804, 5, 805}};
  for (const Step& step : steps) {
    EXPECT_EQ(saver.Draw(canvas, step.now * kMs), step.deadline * kMs) << "at " << step.now;
    EXPECT_EQ(saver.ticks(), step.ticks) << "at " << step.now;
  }
}

TEST(SaverDraw, SpeedBelowTheMinimumTicksAtTheMinimumPeriod) {
  MemorySettingsStore store = StoreWith({{{"Speed", 0}}});
  Saver saver(store, {.seed = 7});
  saver.Reshape({0, 0, 320, 200}, {}, 0);
  RecordingCanvas canvas;
  EXPECT_EQ(saver.Draw(canvas, 0), std::int64_t{kMinimumTickPeriodMs} * kMs);
}

// A reshaped saver is a new saver window: the same draws and the same operations from then on
// as one made and laid out at the new size, whatever ran before.
TEST(SaverReshape, StartsAfreshAsANewWindow) {
  const Settings settings{{{"Girls", 16}, {"ImageSize", 1}}};
  const std::vector<Rect> monitors = {{0, 0, 1280, 1024}, {1280, 0, 2560, 1024}};
  for (const bool preview : {false, true}) {
    MemorySettingsStore store = StoreWith(settings);
    Saver reshaped(store, {.preview = preview, .seed = 99});
    RecordingCanvas before;
    reshaped.Reshape({0, 0, 640, 480}, {}, 0);
    for (int i = 0; i < 50; ++i) reshaped.Step(before);
    reshaped.Reshape({0, 0, 2560, 1024}, monitors, 0);

    Saver fresh(store, {.preview = preview, .seed = 99});
    fresh.Reshape({0, 0, 2560, 1024}, monitors, 0);
    EXPECT_EQ(reshaped.ticks(), 0u);
    EXPECT_EQ(reshaped.state().random.state, fresh.state().random.state);
    EXPECT_EQ(reshaped.state().moreFields.size(), fresh.state().moreFields.size());
    RecordingCanvas a, b;
    for (int i = 0; i < 300; ++i) {
      reshaped.Step(a);
      fresh.Step(b);
    }
    EXPECT_EQ(a.ops, b.ops) << (preview ? "preview" : "walkers");
  }
}

TEST(SaverReshape, SeedsFromTheCalendarWithoutASeedAndKeepsTheSettingsAsRead) {
  MemorySettingsStore store = StoreWith({{{"Girls", 16}}});
  Saver saver(store, {});
  saver.Reshape({0, 0, 400, 300}, {}, 0x12345678);
  SaverState seeded;
  SeedRandom(seeded.random, 0x12345678);
  Saver again(store, {.seed = seeded.random.state});
  again.Reshape({0, 0, 400, 300}, {}, 0);
  EXPECT_EQ(saver.state().field.Walkers, again.state().field.Walkers);
  EXPECT_EQ(saver.state().field.count, 5u) << "capped to what fits 400 pixels";
  EXPECT_EQ(saver.settings().Girls, 16u);
  saver.Reshape({0, 0, 1920, 1080}, {}, 0x12345678);
  EXPECT_EQ(saver.state().field.count, 16u) << "a wider window: capped from Girls as read";
}

// The changed rectangles, against two pictures: one drawn by a tracked saver (whose canvas
// draws only the changing parts) and one by an untracked one drawing every box whole.
struct ChangeCase {
  std::string name;
  Settings settings;
  bool preview = false;
  Rect client;
  std::vector<Rect> monitors;
};

class SaverChanges : public ::testing::TestWithParam<ChangeCase> {};

// The software canvas, adding up the boxes it is asked to erase and draw, cut to the picture:
// what a front end that damages every box whole presents.
class BoxCountingCanvas : public SoftwareCanvas {
 public:
  using SoftwareCanvas::SoftwareCanvas;
  std::int64_t boxes = 0;
  void EraseStrip(const Rect& strip) override {
    Count(strip);
    SoftwareCanvas::EraseStrip(strip);
  }
  void DrawFrame(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height) override {
    Count({x, y, x + width, y + height});
    SoftwareCanvas::DrawFrame(frame, x, y, width, height);
  }
  void DrawPreviewIcon(std::int32_t icon, std::int32_t x, std::int32_t y,
                       std::int32_t size) override {
    Count({x, y, x + size, y + size});
    SoftwareCanvas::DrawPreviewIcon(icon, x, y, size);
  }

 private:
  void Count(const Rect& box) { boxes += Area(Intersect(box, {0, 0, width(), height()})); }
};

TEST_P(SaverChanges, CoverEveryChangedPixelAndLittleMore) {
  const ChangeCase& c = GetParam();
  MemorySettingsStore store = StoreWith(c.settings);
  Saver tracked(store, {.preview = c.preview, .seed = 2024});
  tracked.TrackChanges();
  Saver whole(store, {.preview = c.preview, .seed = 2024});
  tracked.Reshape(c.client, c.monitors, 0);
  whole.Reshape(c.client, c.monitors, 0);
  const PreviewIconImages icons = LoadPreviewIconImages();
  SoftwareCanvas trimmed(c.client.right, c.client.bottom, tracked.state().frames, icons);
  BoxCountingCanvas full(c.client.right, c.client.bottom, whole.state().frames, icons);

  std::int64_t changedArea = 0, differing = 0;
  std::vector<std::uint32_t> before = full.pixels();
  for (int tick = 0; tick < 400; ++tick) {
    tracked.Step(trimmed);
    whole.Step(full);
    ASSERT_EQ(trimmed.pixels(), full.pixels()) << "tick " << tick;
    const std::vector<Rect>& changed = tracked.Changed();
    for (const Rect& rect : changed) {
      ASSERT_FALSE(Empty(rect));
      ASSERT_EQ(Intersect(rect, c.client), rect) << "inside the picture";
      changedArea += Area(rect);
    }
    for (std::int32_t y = 0; y < c.client.bottom; ++y) {
      for (std::int32_t x = 0; x < c.client.right; ++x) {
        const std::size_t at = static_cast<std::size_t>(y) * c.client.right + x;
        if (before[at] == full.pixels()[at]) continue;
        ++differing;
        bool inside = false;
        for (const Rect& rect : changed) {
          inside = inside || (rect.left <= x && x < rect.right && rect.top <= y && y < rect.bottom);
        }
        ASSERT_TRUE(inside) << "tick " << tick << ": pixel " << x << "," << y;
      }
    }
    before = full.pixels();
  }
  ASSERT_GT(differing, 0);
  // Little more: a walker's box is about half black before and after, and that half is left
  // out (about 56 % of the boxes is reported in every walker case); the preview's square is
  // drawn whole every tick, so it is reported whole.
  EXPECT_LE(changedArea * 100, full.boxes * (c.preview ? 100 : 65))
      << changedArea << " reported of " << full.boxes << " in the boxes drawn, " << differing
      << " changed";
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SaverChanges,
    ::testing::Values(
        ChangeCase{"Defaults", {}, false, {0, 0, 320, 240}, {}},
        ChangeCase{
            "SixteenDoubled", {{{"Girls", 16}, {"ImageSize", 1}}}, false, {0, 0, 400, 300}, {}},
        ChangeCase{"NoActions",
                   {{{"Girls", 8}, {"ActionSmile", 0}, {"ActionSlip", 0}, {"ActionWind", 0}}},
                   false,
                   {0, 0, 300, 200},
                   {}},
        ChangeCase{"OnlyWind",
                   {{{"Girls", 6}, {"ActionSmile", 0}, {"ActionSlip", 0}}},
                   false,
                   {0, 0, 300, 200},
                   {}},
        // Walkers entering at a monitor's top and leaving at its bottom are cut to it; the
        // strip below the shorter monitor belongs to none and stays black.
        ChangeCase{"TwoMonitors",
                   {{{"Girls", 4}}},
                   false,
                   {0, 0, 360, 240},
                   {{0, 0, 200, 240}, {200, 40, 360, 200}}},
        ChangeCase{"Preview", {}, true, {0, 0, 152, 112}, {}},
        ChangeCase{"PreviewLarge", {{{"ImageSize", 1}}}, true, {0, 0, 50, 40}, {}}),
    [](const auto& test) { return test.param.name; });

TEST(SaverChanges, NoneWithoutTrackingOrWhenNothingIsDue) {
  MemorySettingsStore store;
  Saver untracked(store, {.seed = 1});
  Saver tracked(store, {.seed = 1});
  tracked.TrackChanges();
  untracked.Reshape({0, 0, 320, 240}, {}, 0);
  tracked.Reshape({0, 0, 320, 240}, {}, 0);
  RecordingCanvas canvas;
  untracked.Draw(canvas, 0);
  EXPECT_TRUE(untracked.Changed().empty());
  tracked.Draw(canvas, 0);
  // The first tick draws every walker that shows.
  EXPECT_FALSE(tracked.Changed().empty());
  tracked.Draw(canvas, 1);
  EXPECT_TRUE(tracked.Changed().empty()) << "nothing was due";
}

}  // namespace
}  // namespace tovarin

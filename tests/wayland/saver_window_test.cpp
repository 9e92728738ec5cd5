// The Wayland saver window without a compositor: its pictures against the software canvas over the
// monitor layout tovarin-render draws, the damage each tick reports, the schedule and input.
#include "wayland/saver_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/memory_store.h"
#include "core/schedule.h"
#include "core/software_canvas.h"

namespace tovarin {
namespace {

constexpr std::int64_t kPeriod = 10'000'000;  // Speed 0 and 10

MemorySettingsStore Store(const std::map<std::string, std::uint32_t>& values) {
  MemorySettingsStore store;
  for (const auto& [name, value] : values) store.WriteValue(name, value);
  return store;
}

SaverState Loaded(const std::map<std::string, std::uint32_t>& values) {
  MemorySettingsStore store = Store(values);
  SaverState state;
  LoadSaverAssets(state, store);
  return state;
}

// A saver window of these settings and seed.
struct Window {
  Window(const std::map<std::string, std::uint32_t>& values, std::uint32_t seed)
      : store(Store(values)), saver(store, seed) {}
  MemorySettingsStore store;
  SaverWindow saver;
};

// The reference: the outputs side by side as monitors of one canvas (a single output: the
// single field of its size), laid out from `seed`, each output's rectangle cut out.
class ReferenceField {
 public:
  ReferenceField(const std::map<std::string, std::uint32_t>& values,
                 const std::vector<PictureSize>& outputs, std::uint32_t seed)
      : state_(Loaded(values)) {
    std::int32_t width = 0, height = 0;
    for (const PictureSize& size : outputs) {
      monitors_.push_back({width, 0, width + size.width, size.height});
      width += size.width;
      height = std::max(height, size.height);
    }
    state_.random.state = seed;
    if (outputs.size() == 1) {
      LayOutSaver(state_, false, monitors_[0]);
    } else {
      LayOutSaver(state_, false, {0, 0, width, height}, monitors_);
    }
    canvas_ = std::make_unique<SoftwareCanvas>(width, height, state_.frames, icons_);
  }
  void Tick() { TickWalkers(state_, *canvas_); }
  std::vector<std::uint32_t> Picture(std::size_t output) const {
    const Rect& m = monitors_[output];
    std::vector<std::uint32_t> cut;
    for (std::int32_t y = m.top; y < m.bottom; ++y) {
      for (std::int32_t x = m.left; x < m.right; ++x) cut.push_back(canvas_->At(x, y));
    }
    return cut;
  }

 private:
  SaverState state_;
  PreviewIconImages icons_ = LoadPreviewIconImages();
  std::vector<Rect> monitors_;
  std::unique_ptr<SoftwareCanvas> canvas_;
};

// The reference pictures after `ticks` ticks.
std::vector<std::vector<std::uint32_t>> Reference(
    const std::map<std::string, std::uint32_t>& values, const std::vector<PictureSize>& outputs,
    std::uint32_t seed, int ticks) {
  ReferenceField field(values, outputs, seed);
  for (int i = 0; i < ticks; ++i) field.Tick();
  std::vector<std::vector<std::uint32_t>> pictures;
  for (std::size_t i = 0; i < outputs.size(); ++i) pictures.push_back(field.Picture(i));
  return pictures;
}

// One black picture of each size in memory of the test's, and the targets over them.
struct Pictures {
  explicit Pictures(const std::vector<PictureSize>& sizes) {
    for (const PictureSize& size : sizes) {
      pixels.emplace_back(static_cast<std::size_t>(size.width) * size.height, 0u);
      targets.push_back({pixels.back().data(), static_cast<std::size_t>(size.width)});
    }
  }
  std::vector<std::vector<std::uint32_t>> pixels;
  std::vector<PictureTarget> targets;
};

struct Layout {
  const char* name;
  std::map<std::string, std::uint32_t> values;
  std::vector<PictureSize> outputs;
  int ticks;
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

class SaverPictures : public ::testing::TestWithParam<Layout> {};

TEST_P(SaverPictures, EachOutputIsTheRenderersPictureOfItsField) {
  const Layout& layout = GetParam();
  Window window(layout.values, 4242);
  SaverWindow& saver = window.saver;
  saver.Reshape(layout.outputs, 0);
  Pictures pictures(layout.outputs);
  for (int i = 0; i < layout.ticks; ++i) saver.Tick(pictures.targets);
  const auto expected = Reference(layout.values, layout.outputs, 4242, layout.ticks);
  ASSERT_EQ(saver.outputs(), layout.outputs.size());
  for (std::size_t i = 0; i < saver.outputs(); ++i) {
    EXPECT_EQ(saver.size(i), layout.outputs[i]);
    EXPECT_TRUE(pictures.pixels[i] == expected[i]) << "output " << i;
  }
  // As sprites over black, every tick moves the compositor's picture to the same pixels.
  Window spritesWindow(layout.values, 4242);
  SaverWindow& sprites = spritesWindow.saver;
  sprites.Reshape(layout.outputs, 0);
  std::vector<std::map<std::uint32_t, SpritePlace>> shown(layout.outputs.size());
  for (int i = 0; i < layout.ticks; ++i) {
    const auto moved = sprites.TickSprites();
    ASSERT_EQ(moved.size(), layout.outputs.size());
    for (std::size_t o = 0; o < moved.size(); ++o) {
      for (const SpritePlace& place : moved[o]) shown[o][place.slot] = place;
    }
  }
  for (std::size_t o = 0; o < layout.outputs.size(); ++o) {
    const PictureSize size = layout.outputs[o];
    std::vector<std::uint32_t> composed(static_cast<std::size_t>(size.width * size.height), 0);
    const SpriteSheet& sheet = sprites.sheet();
    for (const auto& [slot, place] : shown[o]) {
      for (std::int32_t row = place.firstRow; row < place.firstRow + place.rows; ++row) {
        const std::int32_t y = place.y + row;
        ASSERT_TRUE(y >= 0 && y < size.height && place.x >= 0 &&
                    place.x + sheet.width() <= size.width);
        std::copy(sheet.Row(place.frame, row), sheet.Row(place.frame, row) + sheet.width(),
                  composed.begin() + y * size.width + place.x);
      }
    }
    EXPECT_TRUE(composed == expected[o]) << "output " << o << " as sprites";
  }

  // The pictures change with the seed: a wrong seed is caught.
  const auto other = Reference(layout.values, layout.outputs, 4243, layout.ticks);
  EXPECT_FALSE(pictures.pixels[0] == other[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SaverPictures,
    ::testing::Values(
        Layout{"one", {{"Girls", 16}}, {{1024, 400}}, 200},
        Layout{"two_sizes", {{"Girls", 16}}, {{640, 360}, {400, 300}}, 200},
        // The narrow middle one holds fewer lanes; the doubled walkers of the short last one
        // leave it at the bottom and come back.
        Layout{"three_large",
               {{"Girls", 9}, {"ImageSize", 1}},
               {{400, 300}, {200, 500}, {600, 300}},
               250},
        Layout{"hosiery_no_actions",
               {{"ColorMode", 1}, {"ActionSmile", 0}, {"ActionWind", 0}, {"ColorSkirtR", 200}},
               {{300, 250}, {300, 250}},
               200}),
    [](const auto& test) { return std::string(test.param.name); });

// Every pixel a tick changes lies inside the rectangles it reports, and they are never more
// than the tick drew: at most a strip and a frame for each walker.
TEST(SaverDamage, CoversEveryChangedPixelAndNoMoreThanWasDrawn) {
  const std::vector<PictureSize> outputs{{640, 300}, {320, 200}};
  Window window({{"Girls", 16}, {"Speed", 0}}, 99);
  SaverWindow& saver = window.saver;
  saver.Reshape(outputs, 0);
  Pictures pictures(outputs);
  std::vector<std::vector<std::uint32_t>> before = pictures.pixels;
  std::int64_t changed = 0;
  for (int tick = 0; tick < 150; ++tick) {
    saver.Tick(pictures.targets);
    for (std::size_t i = 0; i < saver.outputs(); ++i) {
      const std::vector<std::uint32_t>& pixels = pictures.pixels[i];
      const WalkerField& field = FieldAt(saver.state(), i);
      std::int64_t damaged = 0;
      for (const Rect& rect : saver.changed(i)) {
        ASSERT_TRUE(rect.left >= 0 && rect.top >= 0 && rect.right <= outputs[i].width &&
                    rect.bottom <= outputs[i].height && !Empty(rect));
        damaged += Area(rect);
      }
      EXPECT_LE(damaged,
                std::int64_t{field.count} * field.ScaledWidth * (field.ScaledHeight + kStepPixels))
          << "tick " << tick << " output " << i;
      for (std::int32_t y = 0; y < outputs[i].height; ++y) {
        for (std::int32_t x = 0; x < outputs[i].width; ++x) {
          const std::size_t at = static_cast<std::size_t>(y * outputs[i].width + x);
          if (pixels[at] == before[i][at]) continue;
          ++changed;
          bool inside = false;
          for (const Rect& r : saver.changed(i)) {
            inside = inside || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
          }
          ASSERT_TRUE(inside) << "tick " << tick << " output " << i << " pixel " << x << "," << y;
        }
      }
      before[i] = pixels;
    }
  }
  EXPECT_GT(changed, 0);
}

TEST(SaverDamage, MergesWhatTouchesAndKeepsApartWhatDoesNot) {
  std::vector<Rect> damage;
  AddDamage(damage, {10, 10, 20, 14});  // an erased strip
  AddDamage(damage, {10, 14, 20, 40});  // the frame under it
  EXPECT_EQ(damage, (std::vector<Rect>{{10, 10, 20, 40}}));
  AddDamage(damage, {100, 10, 110, 40});
  EXPECT_EQ(damage.size(), 2u);
  // Side by side at other heights, their box would hold more than the two: they stay apart.
  AddDamage(damage, {20, 100, 30, 130});
  EXPECT_EQ(damage.size(), 3u);
  // A strip that fills the gap between two makes one of all three.
  AddDamage(damage, {20, 10, 100, 40});
  EXPECT_EQ(damage, (std::vector<Rect>{{20, 100, 30, 130}, {10, 10, 110, 40}}));
}

bool Inside(const Rect& r, std::int32_t x, std::int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

TEST(SaverDamage, SubtractLeavesExactlyThePixelsOutsideTheCut) {
  struct Case {
    std::vector<Rect> from, cut;
  };
  const std::vector<Case> cases{
      {{{0, 0, 10, 10}}, {}},
      {{{0, 0, 10, 10}}, {{0, 0, 10, 10}}},
      {{{0, 0, 10, 10}}, {{3, 3, 6, 6}}},                // a hole: four pieces
      {{{0, 0, 10, 10}}, {{12, 0, 20, 10}}},             // beside it: untouched
      {{{2, 2, 8, 8}}, {{0, 4, 20, 5}, {5, 0, 6, 20}}},  // crossed twice
      {{{0, 0, 6, 4}, {8, 0, 12, 12}}, {{4, 2, 10, 20}}},
  };
  for (const Case& c : cases) {
    const std::vector<Rect> pieces = Subtract(c.from, c.cut);
    for (std::int32_t y = -1; y < 21; ++y) {
      for (std::int32_t x = -1; x < 21; ++x) {
        const bool in = std::any_of(c.from.begin(), c.from.end(),
                                    [&](const Rect& r) { return Inside(r, x, y); }) &&
                        std::none_of(c.cut.begin(), c.cut.end(),
                                     [&](const Rect& r) { return Inside(r, x, y); });
        const auto times = std::count_if(pieces.begin(), pieces.end(),
                                         [&](const Rect& r) { return Inside(r, x, y); });
        ASSERT_EQ(times, in ? 1 : 0) << "pixel " << x << "," << y;
      }
    }
    for (const Rect& piece : pieces) EXPECT_FALSE(Empty(piece));
  }
}

// The two buffers as the shell uses them: each tick drawn into the pair's target and shown
// when the compositor wants a frame, which lets the buffer shown before go, as sway's software
// renderer does. Every picture it is handed is the reference picture of that tick, whether
// the buffers start black or hold an old picture, and however many ticks go by unshown.
TEST(SaverBuffers, EveryPictureHandedOnIsTheReferencesOfItsTick) {
  const std::vector<PictureSize> one{{480, 320}};
  const std::map<std::string, std::uint32_t> values{{"Girls", 16}, {"ImageSize", 1}};
  for (const bool black : {true, false}) {
    Window window(values, 7);
    window.saver.Reshape(one, 0);
    ReferenceField reference(values, one, 7);
    const std::size_t pixels = static_cast<std::size_t>(one[0].width) * one[0].height;
    std::array<std::vector<std::uint32_t>, 2> memory;
    for (auto& buffer : memory) buffer.assign(pixels, black ? 0u : 0x00123456u);
    BufferPair pair;
    pair.Reset(one[0], {memory[0].data(), memory[1].data()}, black);
    std::array<bool, 2> held{false, false};
    int shown = 0;
    for (int tick = 0; tick < 200; ++tick) {
      const int target = pair.Target(held);
      ASSERT_GE(target, 0) << "tick " << tick;
      ASSERT_FALSE(held[static_cast<std::size_t>(target)]);
      const PictureTarget into = pair.Pixels(target);
      window.saver.Tick({&into, 1});
      pair.Drawn(target, window.saver.changed(0));
      reference.Tick();
      // Two frames wanted in every three ticks, and none for 20 ticks (an output off).
      if (tick % 3 == 2 || (tick >= 100 && tick < 120)) continue;
      const auto latest = static_cast<std::size_t>(pair.latest());
      ASSERT_TRUE(memory[latest] == reference.Picture(0))
          << "tick " << tick << (black ? ", black buffers" : ", old buffers");
      held = {false, false};
      held[latest] = true;
      pair.Shown();
      ++shown;
    }
    EXPECT_EQ(shown, 121);
  }
}

TEST(SaverBuffers, NoTargetWhileTheCompositorHoldsBothAndBlackBeforeAnyTick) {
  std::array<std::vector<std::uint32_t>, 2> memory{std::vector<std::uint32_t>(64, 7u),
                                                   std::vector<std::uint32_t>(64, 7u)};
  BufferPair pair;
  pair.Reset({8, 8}, {memory[0].data(), memory[1].data()}, false);
  EXPECT_EQ(pair.Target({true, false}), 1);
  EXPECT_EQ(pair.Target({true, true}), -1);
  // Handed on before any tick (the first frame of --ticks 0): black.
  pair.Drawn(0, {});
  EXPECT_EQ(memory[0], std::vector<std::uint32_t>(64, 0u));
  // Not shown yet, the latest is drawn into again; shown and held, the other is, if free.
  EXPECT_EQ(pair.Target({true, true}), 0);
  pair.Shown();
  EXPECT_EQ(pair.Target({true, false}), 1);
  EXPECT_EQ(pair.Target({false, true}), -1);
}

// The first tick comes at once after a layout, then one each period; a late tick skips what
// it missed.
TEST(SaverSchedule, FirstTickAtOnceThenOneEachPeriod) {
  Window window({{"Speed", 10}}, 1);
  SaverWindow& saver = window.saver;
  EXPECT_EQ(saver.periodNs(), kPeriod);
  Pictures pictures({{320, 240}});
  EXPECT_EQ(saver.Draw(5, pictures.targets), kNoDeadline);  // nothing laid out: nothing ticks
  EXPECT_EQ(saver.ticks(), 0u);
  const std::vector<PictureSize> one{{320, 240}};
  saver.Reshape(one, 1000);
  EXPECT_EQ(saver.Draw(1000, pictures.targets), 1000 + kPeriod);
  EXPECT_EQ(saver.ticks(), 1u);
  EXPECT_EQ(saver.Draw(1000 + kPeriod - 1, pictures.targets), 1000 + kPeriod);
  EXPECT_EQ(saver.ticks(), 1u);
  EXPECT_EQ(saver.Draw(1000 + kPeriod, pictures.targets), 1000 + 2 * kPeriod);
  EXPECT_EQ(saver.ticks(), 2u);
  EXPECT_EQ(saver.Draw(1000 + 7 * kPeriod + 3, pictures.targets), 1000 + 8 * kPeriod);
  EXPECT_EQ(saver.ticks(), 3u);
  // A new layout starts again from its own first tick, and from the seed.
  saver.Reshape(one, 50);
  EXPECT_EQ(saver.ticks(), 0u);
  Pictures black(one);
  EXPECT_EQ(saver.Draw(50, black.targets), 50 + kPeriod);
  EXPECT_EQ(black.pixels[0], Reference({{"Speed", 10}}, one, 1, 1)[0]);
}

TEST(SaverInput, KeysButtonsWheelAndTouchEnd) {
  Window window({}, 1);
  SaverWindow& saver = window.saver;
  for (InputKind kind :
       {InputKind::kKey, InputKind::kButton, InputKind::kAxis, InputKind::kTouch}) {
    EXPECT_TRUE(saver.Event({kind}));
  }
}

TEST(SaverInput, APointerEndsItOnlyWhenItMovesMoreThanTheSlack) {
  Window window({}, 1);
  SaverWindow& saver = window.saver;
  int surface = 0, other = 0;
  // Motion before the pointer has entered a surface is not measured.
  EXPECT_FALSE(saver.Event({InputKind::kPointerMotion, nullptr, 500, 500}));
  EXPECT_FALSE(saver.Event({InputKind::kPointerEnter, &surface, 100, 100}));
  EXPECT_FALSE(saver.Event({InputKind::kPointerMotion, nullptr, 104, 96}));
  EXPECT_FALSE(saver.Event({InputKind::kPointerMotion, nullptr, 101, 100}));
  EXPECT_TRUE(saver.Event({InputKind::kPointerMotion, nullptr, 100, 104.5}));
  EXPECT_TRUE(saver.Event({InputKind::kPointerMotion, nullptr, 95, 100}));
  // Entering another surface (the compositor moved it there) measures from there.
  EXPECT_FALSE(saver.Event({InputKind::kPointerEnter, &other, 10, 10}));
  EXPECT_FALSE(saver.Event({InputKind::kPointerMotion, nullptr, 13, 13}));
  EXPECT_TRUE(saver.Event({InputKind::kPointerMotion, nullptr, 10, 15}));
}

// How a surface shows its picture: the output's whole mode through a viewport where its
// logical size at the integer scale misses the mode, else its size at that scale.
TEST(SaverFit, ThroughAViewportAtTheModeOnlyWhereTheIntegerScaleMissesIt) {
  struct Case {
    PictureSize surface;
    std::int32_t scale;
    PictureSize mode;
    bool viewporter;
    SurfaceFit fit;
  };
  const Case cases[] = {
      // Scales that divide the mode, and the window (no mode): as the integer scale says.
      {{1024, 768}, 1, {1024, 768}, true, {{1024, 768}, 1, false}},
      {{512, 384}, 2, {1024, 768}, true, {{1024, 768}, 2, false}},
      {{640, 480}, 2, {}, true, {{1280, 960}, 2, false}},
      // sway's fractional scales, told as the integer above: 1.25, 1.5 (853.33 truncated),
      // 1.75 (1097.14), and 3 on 1366x768 (455.33).
      {{800, 560}, 2, {1000, 700}, true, {{1000, 700}, 1, true}},
      {{853, 480}, 2, {1280, 720}, true, {{1280, 720}, 1, true}},
      {{1097, 617}, 2, {1920, 1080}, true, {{1920, 1080}, 1, true}},
      {{455, 256}, 3, {1366, 768}, true, {{1366, 768}, 1, true}},
      // A compositor that rounds instead: 1366 / 1.75 = 780.57.
      {{781, 439}, 2, {1366, 768}, true, {{1366, 768}, 1, true}},
      // Without wp_viewporter, today's drawing at the integer scale.
      {{853, 480}, 2, {1280, 720}, false, {{1706, 960}, 2, false}},
      {{455, 256}, 3, {1366, 768}, false, {{1365, 768}, 3, false}},
      // A surface smaller than its output (letterboxed), or of another shape: not the output.
      {{960, 540}, 1, {1920, 1080}, true, {{960, 540}, 1, false}},
      {{640, 480}, 2, {1920, 1080}, true, {{1280, 960}, 2, false}},
      {{1000, 480}, 2, {1280, 720}, true, {{2000, 960}, 2, false}},
      // Not configured yet.
      {{0, 0}, 2, {1280, 720}, true, {{0, 0}, 2, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.surface.width) + "x" + std::to_string(c.surface.height) + " at " +
                 std::to_string(c.scale) + " on " + std::to_string(c.mode.width) + "x" +
                 std::to_string(c.mode.height));
    EXPECT_EQ(FitSurface(c.surface, c.scale, c.mode, c.viewporter), c.fit);
  }
  // The factor lies above scale - 1: a surface of a scale-1 output's mode at half its size
  // is not that output at scale 2 told as 1.
  EXPECT_FALSE(CoversMode({960, 540}, 1, {1920, 1080}));
  EXPECT_TRUE(CoversMode({960, 540}, 2, {1920, 1080}));
}

}  // namespace
}  // namespace tovarin

// The Wayland saver window without a compositor: its pictures against the software canvas over the
// monitor layout tovarin-render draws, the damage each tick reports, the schedule and input.
#include "wayland/saver.h"

#include <gtest/gtest.h>

#include <map>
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
// single field of its size), laid out from `seed` and ticked `ticks` times, each output's
// rectangle cut out.
std::vector<std::vector<std::uint32_t>> Reference(
    const std::map<std::string, std::uint32_t>& values, const std::vector<PictureSize>& outputs,
    std::uint32_t seed, int ticks) {
  SaverState state = Loaded(values);
  std::vector<Rect> monitors;
  std::int32_t width = 0, height = 0;
  for (const PictureSize& size : outputs) {
    monitors.push_back({width, 0, width + size.width, size.height});
    width += size.width;
    height = std::max(height, size.height);
  }
  state.random.state = seed;
  if (outputs.size() == 1) {
    LayOutSaver(state, false, monitors[0]);
  } else {
    LayOutSaver(state, false, {0, 0, width, height}, monitors);
  }
  const PreviewIconImages icons = LoadPreviewIconImages();
  SoftwareCanvas canvas(width, height, state.frames, icons);
  for (int i = 0; i < ticks; ++i) TickWalkers(state, canvas);
  std::vector<std::vector<std::uint32_t>> pictures;
  for (const Rect& m : monitors) {
    std::vector<std::uint32_t> cut;
    for (std::int32_t y = m.top; y < m.bottom; ++y) {
      for (std::int32_t x = m.left; x < m.right; ++x) cut.push_back(canvas.At(x, y));
    }
    pictures.push_back(std::move(cut));
  }
  return pictures;
}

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
  for (int i = 0; i < layout.ticks; ++i) saver.Tick();
  const auto expected = Reference(layout.values, layout.outputs, 4242, layout.ticks);
  ASSERT_EQ(saver.outputs(), layout.outputs.size());
  for (std::size_t i = 0; i < saver.outputs(); ++i) {
    EXPECT_EQ(saver.picture(i).size, layout.outputs[i]);
    EXPECT_TRUE(saver.picture(i).pixels == expected[i]) << "output " << i;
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
  EXPECT_FALSE(saver.picture(0).pixels == other[0]);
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

// Every pixel a tick changes lies inside the damage it reports, and the damage is never more
// than the tick drew: at most a strip and a frame for each walker.
TEST(SaverDamage, CoversEveryChangedPixelAndNoMoreThanWasDrawn) {
  const std::vector<PictureSize> outputs{{640, 300}, {320, 200}};
  Window window({{"Girls", 16}, {"Speed", 0}}, 99);
  SaverWindow& saver = window.saver;
  saver.Reshape(outputs, 0);
  for (std::size_t i = 0; i < saver.outputs(); ++i) {
    ASSERT_EQ(saver.picture(i).damage,
              (std::vector<Rect>{{0, 0, outputs[i].width, outputs[i].height}}));
    saver.picture(i).damage.clear();
  }
  std::vector<std::vector<std::uint32_t>> before;
  for (std::size_t i = 0; i < saver.outputs(); ++i) before.push_back(saver.picture(i).pixels);
  std::int64_t changed = 0;
  for (int tick = 0; tick < 150; ++tick) {
    saver.Tick();
    for (std::size_t i = 0; i < saver.outputs(); ++i) {
      OutputPicture& picture = saver.picture(i);
      const WalkerField& field = FieldAt(saver.state(), i);
      std::int64_t damaged = 0;
      for (const Rect& rect : picture.damage) {
        ASSERT_TRUE(rect.left >= 0 && rect.top >= 0 && rect.right <= picture.size.width &&
                    rect.bottom <= picture.size.height && rect.left < rect.right &&
                    rect.top < rect.bottom);
        damaged += std::int64_t{rect.right - rect.left} * (rect.bottom - rect.top);
      }
      EXPECT_LE(damaged,
                std::int64_t{field.count} * field.ScaledWidth * (field.ScaledHeight + kStepPixels))
          << "tick " << tick << " output " << i;
      for (std::int32_t y = 0; y < picture.size.height; ++y) {
        for (std::int32_t x = 0; x < picture.size.width; ++x) {
          const std::size_t at = static_cast<std::size_t>(y * picture.size.width + x);
          if (picture.pixels[at] == before[i][at]) continue;
          ++changed;
          bool inside = false;
          for (const Rect& r : picture.damage) {
            inside = inside || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
          }
          ASSERT_TRUE(inside) << "tick " << tick << " output " << i << " pixel " << x << "," << y;
        }
      }
      before[i] = picture.pixels;
      picture.damage.clear();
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

// The first tick comes at once after a layout, then one each period; a late tick skips what
// it missed.
TEST(SaverSchedule, FirstTickAtOnceThenOneEachPeriod) {
  Window window({{"Speed", 10}}, 1);
  SaverWindow& saver = window.saver;
  EXPECT_EQ(saver.periodNs(), kPeriod);
  EXPECT_EQ(saver.Draw(5), kNoDeadline);  // nothing laid out: nothing ticks
  EXPECT_EQ(saver.ticks(), 0u);
  const std::vector<PictureSize> one{{320, 240}};
  saver.Reshape(one, 1000);
  EXPECT_EQ(saver.Draw(1000), 1000 + kPeriod);
  EXPECT_EQ(saver.ticks(), 1u);
  EXPECT_EQ(saver.Draw(1000 + kPeriod - 1), 1000 + kPeriod);
  EXPECT_EQ(saver.ticks(), 1u);
  EXPECT_EQ(saver.Draw(1000 + kPeriod), 1000 + 2 * kPeriod);
  EXPECT_EQ(saver.ticks(), 2u);
  EXPECT_EQ(saver.Draw(1000 + 7 * kPeriod + 3), 1000 + 8 * kPeriod);
  EXPECT_EQ(saver.ticks(), 3u);
  // A new layout starts again from its own first tick, and from the seed.
  saver.Reshape(one, 50);
  EXPECT_EQ(saver.ticks(), 0u);
  EXPECT_EQ(saver.Draw(50), 50 + kPeriod);
  EXPECT_EQ(saver.picture(0).pixels, Reference({{"Speed", 10}}, one, 1, 1)[0]);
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

}  // namespace
}  // namespace tovarin

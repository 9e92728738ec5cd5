/*
 * Checks that the sprite frames load as pointers into the built-in bitmap resources, and that
 * recolouring works on one shared header and colour table which the loader copies out for writing.
 * Each test first calls LoadFrameSet on a FrameSet of its own, because recolouring rewrites the
 * table in place and its changes stay. RecolorSharedColorTable then applies the settings, and the
 * outcome is read both from the table, through SharedColor, and from the palette it returns.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/builtin_resources.h"
#include "core/software_canvas.h"
#include "tests/lib/saver_fixture.h"

namespace tovarin {
namespace {

using testing::LoadedState;

TEST(LoadFrameSet, RecordsEveryFrameInPlace) {
  FrameSet frames;
  LoadFrameSet(frames);
  for (int f = 0; f < kFrameCount; ++f) {
    const std::span<const std::uint8_t> data = FindBuiltinResource(ResourceType::kBitmap, 201 + f);
    // A 40-byte header, 16 colours of 4 bytes, then the pixels: at 4 bits a pixel a row of 80
    // takes 40 bytes, and 137 rows make 5480. The pixels thus begin at 40 + 64 = 104. A wrong size
    // ends the test before the offsets are relied on.
    ASSERT_EQ(data.size(), 40u + 64u + 5480u) << "frame " << f;
    const SpriteFrame& frame = frames.FrameTable[f];
    EXPECT_EQ(frame.header, data.data());
    EXPECT_EQ(frame.pixels, data.data() + 104);
    EXPECT_EQ(frame.width, 80);
    EXPECT_EQ(frame.height, 137);
    EXPECT_EQ(frame.colorCount, 16);
  }
  EXPECT_EQ(frames.SharedBitmapInfo.size(), 104u);
  EXPECT_NE(frames.SharedBitmapInfo.data(), frames.FrameTable[0].header)
      << "the shared header is a writable copy, not the read-only resource";
}

struct Stored {
  int index;
  Rgb color;
};
// Several colours occur more than once: 10, 14 and 15 are white, 6 and 9 red, 2 and 11 yellow.
// Recolouring must pick entries by index, since matching by colour would also change 15, 9 and 11.
const Stored kStoredColors[] = {
    {0, {0, 0, 0}},           {1, {0x80, 0, 0}},        {2, {0xFF, 0xFF, 0}},
    {3, {0x80, 0x80, 0}},     {4, {0, 0, 0x80}},        {5, {0x80, 0, 0x80}},
    {6, {0xFF, 0, 0}},        {7, {0xC0, 0xC0, 0xC0}},  {8, {0x80, 0x80, 0x80}},
    {9, {0xFF, 0, 0}},        {10, {0xFF, 0xFF, 0xFF}}, {11, {0xFF, 0xFF, 0}},
    {12, {0, 0, 0xFF}},       {13, {0xFF, 0, 0xFF}},    {14, {0xFF, 0xFF, 0xFF}},
    {15, {0xFF, 0xFF, 0xFF}},
};

TEST(LoadFrameSet, SharedTableStartsAsTheStoredColours) {
  FrameSet frames;
  LoadFrameSet(frames);
  for (const Stored& stored : kStoredColors) {
    EXPECT_EQ(SharedColor(frames, stored.index), stored.color) << "entry " << stored.index;
  }
}

struct RecolorCase {
  const char* name;
  std::uint32_t r, g, b, colorMode;
  Rgb uniform, shadow;
  bool hosiery;
};

class Recolor : public ::testing::TestWithParam<RecolorCase> {};

TEST_P(Recolor, WritesUniformShadowAndHosieryOnly) {
  const RecolorCase& c = GetParam();
  FrameSet frames;
  LoadFrameSet(frames);
  SaverSettings settings = DefaultSettings();
  settings.ColorSkirtR = c.r;
  settings.ColorSkirtG = c.g;
  settings.ColorSkirtB = c.b;
  settings.ColorMode = c.colorMode;
  // Taken before the recolouring, so that the last check can show the 40 header bytes unchanged.
  const std::vector<std::uint8_t> header(frames.SharedBitmapInfo.begin(),
                                         frames.SharedBitmapInfo.begin() + 40);
  const SaverPaletteEntries palette = RecolorSharedColorTable(frames, settings);

  for (const Stored& stored : kStoredColors) {
    Rgb expected = stored.color;
    if (stored.index == 12) expected = c.uniform;
    if (stored.index == 4) expected = c.shadow;
    if (c.hosiery) {
      switch (stored.index) {
        case 14:
          expected = {0x70, 0x70, 0x70};
          break;
        case 8:
          expected = {0x40, 0x40, 0x40};
          break;
        case 10:
          expected = {0x60, 0x60, 0x60};
          break;
        case 2:
          expected = {0x70, 0x70, 0x00};
          break;
        case 6:
          expected = {0x40, 0x40, 0x00};
          break;
      }
    }
    EXPECT_EQ(SharedColor(frames, stored.index), expected) << "entry " << stored.index;
    EXPECT_EQ(palette[stored.index],
              (PaletteEntry{expected.red, expected.green, expected.blue, 0}));
    // The table follows the 40-byte header, so the fourth byte of entry 12 is at 40 + 48 + 3 = 91.
    EXPECT_EQ(frames.SharedBitmapInfo[40 + 4 * stored.index + 3], 0) << "reserved byte";
  }
  EXPECT_TRUE(std::equal(header.begin(), header.end(), frames.SharedBitmapInfo.begin()));
}

// Masking to 8 bits comes before halving for the shadow: 511 becomes 0xFF and then 0x7F, where
// halving first would leave 0xFF. Halving rounds down, so 1 gives 0. Mode 2 turns the hosiery on
// just as mode 1 does.
INSTANTIATE_TEST_SUITE_P(
    Settings, Recolor,
    ::testing::Values(
        RecolorCase{"defaults", 0, 0, 255, 0, {0, 0, 0xFF}, {0, 0, 0x7F}, false},
        RecolorCase{"white", 255, 255, 255, 0, {0xFF, 0xFF, 0xFF}, {0x7F, 0x7F, 0x7F}, false},
        RecolorCase{"ones", 1, 1, 1, 0, {1, 1, 1}, {0, 0, 0}, false},
        RecolorCase{"low8bits", 511, 0x1234, 0x100, 0, {0xFF, 0x34, 0}, {0x7F, 0x1A, 0}, false},
        RecolorCase{"hosiery", 0xC0, 0x20, 0x40, 1, {0xC0, 0x20, 0x40}, {0x60, 0x10, 0x20}, true},
        RecolorCase{"hosiery2", 0, 0, 255, 2, {0, 0, 0xFF}, {0, 0, 0x7F}, true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Recolor, LeavesTheResourceDataUntouched) {
  FrameSet frames;
  LoadFrameSet(frames);
  const std::span<const std::uint8_t> resource = FindBuiltinResource(ResourceType::kBitmap, 201);
  // A copy, because the span views the live data and a stray write would show on both sides of the
  // comparison.
  const std::vector<std::uint8_t> before(resource.begin(), resource.end());
  SaverSettings settings = DefaultSettings();
  settings.ColorSkirtR = 200;
  settings.ColorMode = 1;
  RecolorSharedColorTable(frames, settings);
  EXPECT_EQ(std::vector<std::uint8_t>(resource.begin(), resource.end()), before);
}

// Hosiery off after on within one process: the hosiery entries keep what they hold.
TEST(Recolor, ASecondRunWithHosieryOffKeepsTheHosieryColours) {
  FrameSet frames;
  LoadFrameSet(frames);
  SaverSettings settings = DefaultSettings();
  settings.ColorMode = 1;
  RecolorSharedColorTable(frames, settings);
  settings.ColorMode = 0;
  // With no LoadFrameSet in between, entry 14 still holds the grey of the first run, not its
  // stored white.
  RecolorSharedColorTable(frames, settings);
  EXPECT_EQ(SharedColor(frames, 14), (Rgb{0x70, 0x70, 0x70}));
}

}  // namespace
}  // namespace tovarin

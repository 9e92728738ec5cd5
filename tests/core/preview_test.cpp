/*
 * Checks where the preview icon is placed and which icon each tick draws. PlacePreview runs first
 * and sets the position and box in the state; each TickPreview call then draws one icon there and
 * steps through a table of rows, each an icon and a number of ticks, returning to the first row at
 * the terminator.
 */
#include <gtest/gtest.h>

#include "tests/lib/recording_canvas.h"
#include "tests/lib/saver_fixture.h"

namespace tovarin {
namespace {

using testing::LoadedState;
using testing::Operation;
using testing::RecordingCanvas;

struct PlaceCase {
  std::uint32_t imageSize;
  std::int32_t width, height;
  std::int32_t x, y, size;
};

class PreviewPlacement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PreviewPlacement, CentresTheSquareTruncatingTowardZero) {
  const PlaceCase& c = GetParam();
  SaverState state = LoadedState();
  state.settings.ImageSize = c.imageSize;
  PlacePreview(state, {0, 0, c.width, c.height});
  EXPECT_EQ(state.preview.x, c.x);
  EXPECT_EQ(state.preview.y, c.y);
  // The box stays at the origin and carries the size alone; the position is kept in x and y.
  EXPECT_EQ(state.preview.box, (Rect{0, 0, c.size, c.size}));
  RecordingCanvas canvas;
  TickPreview(state, canvas);
  EXPECT_EQ(canvas.ops, (std::vector<Operation>{{Operation::kIcon, 1, c.x, c.y, c.size}}));
}

// ImageSize 1 gives a 64-pixel square, the other values here 32. A coordinate is (extent - size) /
// 2, so 75 gives 43 / 2 = 21. An extent of 29 gives -3 / 2 = -1, where rounding down would give
// -2.
INSTANTIATE_TEST_SUITE_P(Sizes, PreviewPlacement,
                         ::testing::Values(PlaceCase{0, 100, 75, 34, 21, 32},
                                           PlaceCase{1, 100, 75, 18, 5, 64},
                                           PlaceCase{2, 100, 75, 34, 21, 32},
                                           PlaceCase{0xFFFFFFFF, 152, 112, 60, 40, 32},
                                           PlaceCase{0, 29, 29, -1, -1, 32},
                                           PlaceCase{1, 0, 0, -32, -32, 64}),
                         [](const auto& test) {
                           // GoogleTest needs unique names of letters, digits and underscores, so
                           // a negative width or height would not do here.
                           return "ImageSize" + std::to_string(test.param.imageSize) + "_" +
                                  std::to_string(test.param.width) + "x" +
                                  std::to_string(test.param.height);
                         });

// The icon shown on each tick of the first pass and the start of the next.
TEST(TickPreview, PlaysTheBuiltInSequence) {
  SaverState state = LoadedState();
  PlacePreview(state, {0, 0, 152, 112});
  std::vector<std::int32_t> shown = {-1};  // 1-based ticks
  for (int tick = 1; tick <= 80; ++tick) {
    // A new canvas for each tick, so that its list holds the draws of that tick alone.
    RecordingCanvas canvas;
    TickPreview(state, canvas);
    ASSERT_EQ(canvas.ops.size(), 1u);
    shown.push_back(canvas.ops[0].a);
    // A pass lasts 79 ticks, and the return to row 0 happens within the last of them, ready for
    // tick 80.
    if (tick == 79) {
      EXPECT_EQ(state.preview.row, 0) << "never rests on the terminator";
    }
  }
  const auto expectRange = [&](int from, int to, std::int32_t icon) {
    for (int tick = from; tick <= to; ++tick) EXPECT_EQ(shown[tick], icon) << "tick " << tick;
  };
  expectRange(1, 4, 1);
  expectRange(5, 5, 2);
  expectRange(11, 11, 0);
  expectRange(37, 44, 3);
  expectRange(68, 75, 5);
  expectRange(76, 79, 4);
  expectRange(80, 80, 1);
}

// A row of 0 or fewer ticks is shown for exactly one tick; the terminator is recognised by its
// first field alone.
TEST(TickPreview, RowsOfNoTicksShowOnceAndTheTerminatorIsNeverShown) {
  // Pairs of little-endian 16-bit numbers, icon then ticks: (3, 0), (4, -2), (5, 2), then 255 as
  // the terminator, whose second field is ignored. A pass takes 1 + 1 + 2 = 4 ticks, so the ninth
  // tick starts the third pass.
  const std::uint8_t rows[] = {3, 0, 0, 0, 4, 0, 0xFE, 0xFF, 5, 0, 2, 0, 255, 0, 9, 9};
  SaverState state = LoadedState();
  state.tables.Preview = PreviewTable(rows);
  PlacePreview(state, {0, 0, 32, 32});
  std::vector<std::int32_t> shown;
  for (int i = 0; i < 9; ++i) {
    RecordingCanvas canvas;
    TickPreview(state, canvas);
    shown.push_back(canvas.ops.at(0).a);
  }
  EXPECT_EQ(shown, (std::vector<std::int32_t>{3, 4, 5, 5, 3, 4, 5, 5, 3}));
}

}  // namespace
}  // namespace tovarin

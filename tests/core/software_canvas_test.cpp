#include "core/software_canvas.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace tovarin {
namespace {

// Two 4 by 2 frames sharing frame 0's header; frame 1 carries a colour table of its own that
// must never show. Rows bottom first: frame pixels top row 1 2 3 4, bottom row 5 6 7 8.
class TinyFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int f = 0; f < 2; ++f) {
      std::vector<std::uint8_t>& dib = dibs[f];
      dib.assign(40 + 64 + 8, 0);
      dib[0] = 40;
      dib[4] = 4;
      dib[8] = 2;
      dib[12] = 1;
      dib[14] = 4;
      for (int i = 0; i < 16; ++i) {
        dib[40 + 4 * i] = static_cast<std::uint8_t>(f == 0 ? i : 0xEE);  // blue
        dib[40 + 4 * i + 1] = static_cast<std::uint8_t>(f == 0 ? 16 * i : 0xEE);
        dib[40 + 4 * i + 2] = f == 0 ? 0x80 : 0xEE;
      }
      const std::uint8_t pixels[] = {0x56, 0x78, 0, 0, 0x12, 0x34, 0, 0};
      std::copy(std::begin(pixels), std::end(pixels), dib.begin() + 104);
      frames.FrameTable[f] = {dib.data(), dib.data() + 104, 4, 2, 16};
    }
    frames.SharedBitmapInfo.assign(dibs[0].begin(), dibs[0].begin() + 104);
  }

  static std::uint32_t Color(int index) {
    return 0x800000u | (static_cast<std::uint32_t>(16 * index) << 8) |
           static_cast<std::uint32_t>(index);
  }

  std::array<std::vector<std::uint8_t>, 2> dibs;
  FrameSet frames;
  PreviewIconImages icons;
};

TEST_F(TinyFrames, DrawsThroughTheSharedTableAndClips) {
  SoftwareCanvas canvas(6, 3, frames, icons);
  canvas.DrawFrame(1, 3, -1, 4, 2);  // top row above the field, last column off the right
  EXPECT_EQ(canvas.At(2, 0), 0u);
  EXPECT_EQ(canvas.At(3, 0), Color(5));
  EXPECT_EQ(canvas.At(4, 0), Color(6));
  EXPECT_EQ(canvas.At(5, 0), Color(7));
  EXPECT_EQ(canvas.At(3, 1), 0u);
}

TEST_F(TinyFrames, DoublesEachPixelWhenStretchedTwice) {
  SoftwareCanvas canvas(8, 4, frames, icons);
  canvas.DrawFrame(0, 0, 0, 8, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      const int index = (y < 2 ? 1 : 5) + x / 2;
      EXPECT_EQ(canvas.At(x, y), Color(index)) << x << "," << y;
    }
  }
  canvas.EraseStrip({1, 1, 30, 3});
  EXPECT_EQ(canvas.At(0, 1), Color(1));
  EXPECT_EQ(canvas.At(1, 1), 0u);
  EXPECT_EQ(canvas.At(7, 2), 0u);
  EXPECT_EQ(canvas.At(7, 3), Color(8));
}

// The frames are decoded once per drawn size and colour table: another size, or a colour
// written into the shared table (as the recolouring does), must show at the next draw.
TEST_F(TinyFrames, AnotherSizeOrRecolouredTableShowsAtTheNextDraw) {
  SoftwareCanvas canvas(8, 6, frames, icons);
  canvas.DrawFrame(1, 0, 0, 4, 2);
  canvas.DrawFrame(1, 0, 2, 8, 2);  // the same frame twice as wide: columns doubled
  EXPECT_EQ(canvas.At(3, 0), Color(4));
  EXPECT_EQ(canvas.At(3, 2), Color(2));
  EXPECT_EQ(canvas.At(2, 3), Color(6));
  frames.SharedBitmapInfo[40 + 4 * 1] = 0x11;  // entry 1 becomes 0x00FF11
  frames.SharedBitmapInfo[40 + 4 * 1 + 1] = 0xFF;
  frames.SharedBitmapInfo[40 + 4 * 1 + 2] = 0x00;
  canvas.DrawFrame(1, 0, 4, 8, 2);  // the same frame at the same size
  EXPECT_EQ(canvas.At(0, 4), 0x00FF11u);
  EXPECT_EQ(canvas.At(2, 4), Color(2));
  EXPECT_EQ(canvas.At(0, 2), Color(1)) << "drawn before the change";
}

TEST_F(TinyFrames, PreviewSquareIsBlackUnderTheIconsTransparentPartsAndScaled) {
  IconImage icon;
  icon.size = 32;
  icon.color.assign(32 * 32, 0);
  icon.mask.assign(32 * 32, 1);
  icon.color[0] = 0xFF0000;  // one opaque red pixel at the top left
  icon.mask[0] = 0;
  icons[2] = icon;
  SoftwareCanvas canvas(70, 70, frames, icons);
  canvas.DrawFrame(0, 0, 0, 70, 70);  // something under the square that must not show
  canvas.DrawPreviewIcon(2, 3, 4, 64);
  EXPECT_EQ(canvas.At(3, 4), 0xFF0000u);
  EXPECT_EQ(canvas.At(4, 5), 0xFF0000u);
  EXPECT_EQ(canvas.At(5, 4), 0u);
  EXPECT_EQ(canvas.At(66, 67), 0u);
  EXPECT_NE(canvas.At(67, 68), 0u) << "outside the square";
}

// The web page's packing holds the same picture: every pixel is the reference pixel as the
// bytes R, G, B, 255 in memory, black included (the field before any draw, erased strips, and
// the preview square under the icon's transparent parts).
TEST_F(TinyFrames, RgbaBytesPackingHoldsTheSamePicture) {
  IconImage icon;
  icon.size = 32;
  icon.color.assign(32 * 32, 0);
  icon.mask.assign(32 * 32, 1);
  icon.color[0] = 0x123456;
  icon.mask[0] = 0;
  icons[1] = icon;
  SoftwareCanvas reference(12, 9, frames, icons);
  SoftwareCanvas rgba(12, 9, frames, icons, PixelPacking::kRgbaBytes);
  for (SoftwareCanvas* canvas : {&reference, &rgba}) {
    canvas->DrawFrame(0, 1, 1, 8, 4);
    canvas->DrawFrame(1, 6, 5, 4, 2);
    canvas->EraseStrip({2, 2, 4, 3});
    canvas->DrawPreviewIcon(1, 9, 0, 3);
  }
  EXPECT_EQ(reference.At(9, 0), 0x123456u);
  for (std::int32_t y = 0; y < 9; ++y) {
    for (std::int32_t x = 0; x < 12; ++x) {
      const std::uint32_t rgb = reference.At(x, y);
      std::array<std::uint8_t, 4> bytes{};
      std::memcpy(bytes.data(), &rgba.pixels()[y * 12 + x], 4);
      EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(rgb >> 16),
                                                    static_cast<std::uint8_t>(rgb >> 8),
                                                    static_cast<std::uint8_t>(rgb), 0xFF}))
          << x << "," << y;
    }
  }
}

// Where a draw puts colour: the frame's left column turned black leaves it out, at the drawn
// size and position, in either packing; a frame all black has none.
TEST_F(TinyFrames, FrameInkLeavesOutWhatIsBlack) {
  for (const int entry : {1, 5}) {
    for (int c = 0; c < 3; ++c) frames.SharedBitmapInfo[40 + 4 * entry + c] = 0;
  }
  for (const PixelPacking packing : {PixelPacking::kXrgb, PixelPacking::kRgbaBytes}) {
    SoftwareCanvas canvas(8, 8, frames, icons, packing);
    EXPECT_EQ(canvas.FrameInk(0, 3, -1, 8, 4), (Rect{5, -1, 11, 3}));
    EXPECT_EQ(canvas.FrameInk(1, 0, 0, 4, 2), (Rect{1, 0, 4, 2}));
  }
  for (int i = 0; i < 16; ++i) {
    for (int c = 0; c < 3; ++c) frames.SharedBitmapInfo[40 + 4 * i + c] = 0;
  }
  SoftwareCanvas canvas(8, 8, frames, icons);
  const Rect none = canvas.FrameInk(0, 2, 2, 4, 2);
  EXPECT_LE(none.right, none.left);
}

TEST_F(TinyFrames, DrawsAFramePartOnlyWhereThePartAndTheBoxMeet) {
  SoftwareCanvas whole(8, 4, frames, icons);
  whole.DrawFrame(0, 0, 0, 8, 4);  // doubled
  SoftwareCanvas part(8, 4, frames, icons);
  part.DrawFrame(0, 6, 3, 4, 2);  // colour outside the part that must stay
  const std::uint32_t kept = part.At(6, 3);
  ASSERT_NE(kept, 0u);
  part.DrawFramePart(0, 0, 0, 8, 4, {3, 1, 6, 3});
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 3 && x < 6 && y >= 1 && y < 3;
      const std::uint32_t want = inside ? whole.At(x, y) : (x >= 6 && y == 3 ? part.At(x, y) : 0u);
      EXPECT_EQ(part.At(x, y), want) << x << "," << y;
    }
  }
  EXPECT_EQ(part.At(6, 3), kept);
  // A part larger than the box is cut to the box, and one beside it draws nothing.
  SoftwareCanvas wide(8, 4, frames, icons);
  wide.DrawFramePart(0, 2, 1, 4, 2, {0, 0, 8, 4});
  SoftwareCanvas plain(8, 4, frames, icons);
  plain.DrawFrame(0, 2, 1, 4, 2);
  wide.DrawFramePart(0, 2, 1, 4, 2, {6, 0, 8, 4});
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(wide.At(x, y), plain.At(x, y)) << x << "," << y;
  }
}

TEST_F(TinyFrames, DrawsOnlyInsideTheMonitorUntilTheTickEnds) {
  SoftwareCanvas canvas(6, 3, frames, icons);
  canvas.DrawFrame(0, 2, 1, 4, 2);  // lies on no monitor below; must survive the erase
  canvas.BeginWalkerTick();
  canvas.BeginMonitor(0, {1, 0, 4, 1});
  canvas.EraseStrip({0, 0, 6, 3});
  canvas.DrawFrame(0, 0, 0, 4, 2);
  canvas.BeginMonitor(1, {4, 0, 9, 1});  // cut to the picture
  canvas.DrawFrame(0, 2, -1, 4, 2);
  canvas.BeginMonitor(2, {7, 0, 9, 2});  // wholly outside: nothing drawn
  canvas.DrawFrame(0, 0, 0, 6, 3);
  const std::vector<std::uint32_t> row0 = {0, Color(2), Color(3), Color(4), Color(7), Color(8)};
  const std::vector<std::uint32_t> row1 = {0, 0, Color(1), Color(2), Color(3), Color(4)};
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(canvas.At(x, 0), row0[x]) << x;
    EXPECT_EQ(canvas.At(x, 1), row1[x]) << x;
  }
  canvas.EndWalkerTick();
  canvas.DrawFrame(0, 0, 0, 4, 2);
  EXPECT_EQ(canvas.At(0, 0), Color(1)) << "the whole field again after the tick";
}

}  // namespace
}  // namespace tovarin

#include "art.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace tovarin::art {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads four bytes, lowest first, so 76 00 00 00 gives 118. The top byte is widened to unsigned
// before its shift, because a byte of 0x80 or more shifted by 24 does not fit a signed int. A read
// beyond the end throws from at(), which fails the test instead of reading stray memory.
std::uint32_t Get32(const Bytes& b, size_t at) {
  return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 |
         static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}
// The 16-bit counterpart of Get32, also lowest byte first: 04 00 gives 4.
std::uint16_t Get16(const Bytes& b, size_t at) {
  return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

// The colour table the frames must carry, as blue, green, red, 0.
constexpr std::array<std::array<std::uint8_t, 3>, 16> kStoredRgb = {{{0x00, 0x00, 0x00},
                                                                     {0x80, 0x00, 0x00},
                                                                     {0xFF, 0xFF, 0x00},
                                                                     {0x80, 0x80, 0x00},
                                                                     {0x00, 0x00, 0x80},
                                                                     {0x80, 0x00, 0x80},
                                                                     {0xFF, 0x00, 0x00},
                                                                     {0xC0, 0xC0, 0xC0},
                                                                     {0x80, 0x80, 0x80},
                                                                     {0xFF, 0x00, 0x00},
                                                                     {0xFF, 0xFF, 0xFF},
                                                                     {0xFF, 0xFF, 0x00},
                                                                     {0x00, 0x00, 0xFF},
                                                                     {0xFF, 0x00, 0xFF},
                                                                     {0xFF, 0xFF, 0xFF},
                                                                     {0xFF, 0xFF, 0xFF}}};

// The standard 16-colour palette of the icons.
constexpr std::array<std::array<std::uint8_t, 3>, 16> kVgaRgb = {{{0x00, 0x00, 0x00},
                                                                  {0x80, 0x00, 0x00},
                                                                  {0x00, 0x80, 0x00},
                                                                  {0x80, 0x80, 0x00},
                                                                  {0x00, 0x00, 0x80},
                                                                  {0x80, 0x00, 0x80},
                                                                  {0x00, 0x80, 0x80},
                                                                  {0xC0, 0xC0, 0xC0},
                                                                  {0x80, 0x80, 0x80},
                                                                  {0xFF, 0x00, 0x00},
                                                                  {0x00, 0xFF, 0x00},
                                                                  {0xFF, 0xFF, 0x00},
                                                                  {0x00, 0x00, 0xFF},
                                                                  {0xFF, 0x00, 0xFF},
                                                                  {0x00, 0xFF, 0xFF},
                                                                  {0xFF, 0xFF, 0xFF}}};

// Compares 16 four-byte entries starting at `at`. The expected tables are written red, green, blue
// while the file holds blue, green, red, 0, hence the crossed indices: {0x80, 0x00, 0x00} must
// appear as 00 00 80 00.
void ExpectColourTable(const Bytes& b, size_t at,
                       const std::array<std::array<std::uint8_t, 3>, 16>& rgb) {
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE("colour " + std::to_string(i));
    EXPECT_EQ(b.at(at + 4 * i), rgb[i][2]);
    EXPECT_EQ(b.at(at + 4 * i + 1), rgb[i][1]);
    EXPECT_EQ(b.at(at + 4 * i + 2), rgb[i][0]);
    EXPECT_EQ(b.at(at + 4 * i + 3), 0);
  }
}

// Together with IsSeated this leaves frames 19 to 22 in neither group, so a check guarded by these
// two asks nothing of them.
bool IsStanding(int frame) { return frame <= 18; }
bool IsSeated(int frame) { return frame >= 23; }

// ---------------------------------------------------------------------------
// Frame files

TEST(FrameBmp, HeaderColourTableAndPixelsFollowTheFormat) {
  for (int f = 0; f < kFrameCount; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const Bytes b = EncodeFrameBmp(f);
    // File header, info header, 16 colours of 4 bytes, then 137 rows of 40 bytes (80 pixels at two
    // per byte), 5598 bytes in all. This has to be a fatal check, since the plain indexing further
    // down relies on the size.
    ASSERT_EQ(b.size(), 14u + 40 + 64 + 5480);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(Get32(b, 2), b.size());
    EXPECT_EQ(Get32(b, 6), 0u);
    // Offset of the pixels from the start of the file: 118, the same base that the pixel loop
    // uses.
    EXPECT_EQ(Get32(b, 10), 14u + 40 + 64);
    EXPECT_EQ(Get32(b, 14), 40u);
    EXPECT_EQ(Get32(b, 18), 80u);
    // A positive height declares rows stored bottom first; a negative one would mean top first and
    // contradict the pixel loop below.
    EXPECT_EQ(Get32(b, 22), 137u);
    EXPECT_EQ(Get16(b, 26), 1);
    EXPECT_EQ(Get16(b, 28), 4);
    EXPECT_EQ(Get32(b, 30), 0u);
    EXPECT_EQ(Get32(b, 34), 5480u);
    // Frames 23 to 27 carry a resolution in the two pixels-per-metre fields, and the others leave
    // them at zero. The difference is part of the expected bytes, so an encoder that treats all
    // frames alike fails here.
    const std::uint32_t pels = (f >= 23 && f <= 27) ? 2834 : 0;
    EXPECT_EQ(Get32(b, 38), pels);
    EXPECT_EQ(Get32(b, 42), pels);
    EXPECT_EQ(Get32(b, 46), 16u);
    EXPECT_EQ(Get32(b, 50), 16u);
    ExpectColourTable(b, 54, kStoredRgb);
    // Rows bottom first, left pixel in the high nibble.
    const FrameGrid& grid = WalkerFrame(f);
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) {
        // Picture row 0 is the last one stored: for y = 0 the row starts at 118 + 136 * 40 = 5558,
        // 40 bytes before the end. Even x takes the high half of the byte and odd x the low half.
        const std::uint8_t byte = b[118 + (kFrameHeight - 1 - y) * 40 + x / 2];
        // Fatal, so that a shifted or flipped picture stops at its first wrong pixel instead of
        // reporting thousands.
        ASSERT_EQ(x % 2 ? byte & 0x0F : byte >> 4, grid[y][x]) << x << "," << y;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Colour roles and layout of the pictures

bool Uses(const FrameGrid& g, int colour, int first_row, int last_row) {
  // Both row bounds are inclusive, which is why a search of the whole picture ends at kFrameHeight
  // - 1 and not at kFrameHeight.
  for (int y = first_row; y <= last_row; ++y) {
    for (std::uint8_t c : g[y]) {
      if (c == colour) return true;
    }
  }
  return false;
}

TEST(FramePicture, EveryFrameUsesTheUniformColoursInsideABlackBorder) {
  for (int f = 0; f < kFrameCount; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const FrameGrid& g = WalkerFrame(f);
    EXPECT_TRUE(Uses(g, kUniform, 0, kFrameHeight - 1));
    EXPECT_TRUE(Uses(g, kUniformShadow, 0, kFrameHeight - 1));
    // Index 0 is the background that PaintedRows and LowestRow skip, so a stray border pixel would
    // also distort the positions they report.
    for (int x = 0; x < kFrameWidth; ++x) {
      EXPECT_EQ(g[0][x], 0) << "top row, x " << x;
      EXPECT_EQ(g[kFrameHeight - 1][x], 0) << "bottom row, x " << x;
    }
    for (int y = 0; y < kFrameHeight; ++y) {
      EXPECT_EQ(g[y][0], 0) << "left column, y " << y;
      EXPECT_EQ(g[y][kFrameWidth - 1], 0) << "right column, y " << y;
    }
  }
}

// The saver recolours entries 2, 6 and 10 for hosiery, so they must paint the
// legs only: never the face, hair or blouse above the waist.
TEST(FramePicture, BareLegColoursStayOutOfHeadAndBlouseOfStandingFrames) {
  // Rows 0 to 60 inclusive count as above the waist. The leg and sock searches below start at rows
  // 90 and 110, so rows 61 to 89, where the skirt may meet the legs, are left unchecked for
  // standing frames.
  constexpr int kWaistRow = 60;
  for (int f = 0; f <= 18; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const FrameGrid& g = WalkerFrame(f);
    for (int colour : {kLegSkin, kLegShade, kLegHighlight}) {
      EXPECT_FALSE(Uses(g, colour, 0, kWaistRow)) << "colour " << colour;
    }
    // And the legs below the skirt are painted with them (not with skin 11),
    // or hosiery would leave them bare.
    EXPECT_TRUE(Uses(g, kLegSkin, 90, 120));
    EXPECT_TRUE(Uses(g, kSock, 110, 134));
  }
}

// Returns the first and last rows holding a pixel other than 0, both inclusive, or {-1, -1} for a
// blank picture. Row numbers grow downward, so a smaller first row means a taller figure.
std::pair<int, int> PaintedRows(const FrameGrid& g) {
  int first = -1;
  int last = -1;
  for (int y = 0; y < kFrameHeight; ++y) {
    for (std::uint8_t c : g[y]) {
      if (c != 0) {
        if (first < 0) first = y;
        last = y;
      }
    }
  }
  return {first, last};
}

TEST(FramePicture, StandingFiguresFillTheBoxAndSeatedOnesSitLow) {
  for (int f = 0; f < kFrameCount; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    // A blank frame cannot slip through either group: its -1 fails the lower bound on `last` for
    // standing figures and the bound on `first` for seated ones.
    const auto [first, last] = PaintedRows(WalkerFrame(f));
    if (IsStanding(f)) {
      EXPECT_LE(first, 4);   // hair at the top
      EXPECT_GE(last, 133);  // shoes at the bottom
    }
    if (IsSeated(f)) {
      EXPECT_GE(first, 40);
      EXPECT_GE(last, 130);  // sitting on the ground, not floating
    }
  }
}

// The lowest painted row in columns [from, to): where that foot is.
int LowestRow(const FrameGrid& g, int from, int to) {
  // Scans upward from the bottom, so the first hit is the lowest one. `to` is exclusive, and -1
  // means that the columns are empty.
  for (int y = kFrameHeight - 1; y >= 0; --y) {
    for (int x = from; x < to; ++x) {
      if (g[y][x] != 0) return y;
    }
  }
  return -1;
}

// Walk order 5, 6, 7, 4: the viewer's left foot lands in 5 and stays down
// while the right one swings past in 6; then the right foot lands in 7 and
// stays down in 4. The lifted foot is clearly off the ground, and the body is
// lower at each footfall than as the legs pass.
TEST(FramePicture, WalkFramesPlantOneFootAfterTheOtherAndBobTheBody) {
  // One expected walking pose: which foot carries the weight, and whether the frame shows the
  // landing or the other leg passing.
  struct Case {
    int frame;
    bool left_foot_down;
    bool footfall;
  };
  for (const Case c :
       {Case{5, true, true}, Case{6, true, false}, Case{7, false, true}, Case{4, false, false}}) {
    SCOPED_TRACE("frame " + std::to_string(c.frame));
    const FrameGrid& g = WalkerFrame(c.frame);
    // Columns 1 to 36 are taken as the left foot and 43 to 78 as the right. The six in the middle
    // belong to neither, so that legs close together are not credited to the wrong side.
    const int left = LowestRow(g, 1, 37);
    const int right = LowestRow(g, 43, kFrameWidth - 1);
    const int down = c.left_foot_down ? left : right;
    const int up = c.left_foot_down ? right : left;
    EXPECT_GE(down, 133);
    // Larger rows are lower, so the lifted foot must end at least 6 rows above the planted one:
    // with the planted foot at row 134, the other may reach row 128 but not 129.
    EXPECT_GE(down - up, 6);
  }
  // The head row stands for the height of the body. Both landings must agree exactly, and the
  // passing frames must start at a strictly smaller row, that is, higher up.
  const int top_at_footfall = PaintedRows(WalkerFrame(5)).first;
  EXPECT_EQ(PaintedRows(WalkerFrame(7)).first, top_at_footfall);
  for (int passing : {4, 6}) {
    EXPECT_LT(PaintedRows(WalkerFrame(passing)).first, top_at_footfall) << "frame " << passing;
  }
}

TEST(FramePicture, NoTwoFramesAreTheSame) {
  for (int a = 0; a < kFrameCount; ++a) {
    // Starting at a + 1 visits each pair once and never compares a frame with itself.
    for (int b = a + 1; b < kFrameCount; ++b) {
      EXPECT_NE(WalkerFrame(a), WalkerFrame(b)) << "frames " << a << " and " << b;
    }
  }
}

TEST(FramePicture, IndicesOutsideTheArtworkAreRejected) {
  EXPECT_THROW(WalkerFrame(-1), std::out_of_range);
  // kFrameCount and kIconCount are the first indices past the end, the values an off-by-one check
  // would let in. The last call has a valid icon but a size that is not drawn.
  EXPECT_THROW(WalkerFrame(kFrameCount), std::out_of_range);
  EXPECT_THROW(PreviewIcon(kIconCount, 32), std::out_of_range);
  EXPECT_THROW(PreviewIcon(0, 24), std::out_of_range);
}

// ---------------------------------------------------------------------------
// Icons

struct IconEntry {
  int size;
  Bytes image;
};

// Walks the icon directory: a 6-byte header (0, type 1, image count), then 16 bytes per image,
// ending in the length and file offset of its data. Images come back in directory order, which the
// callers rely on. The checks are non-fatal because the fatal macros work only in functions
// returning void, so the caller asserts the count.
std::vector<IconEntry> ParseIcon(const Bytes& b) {
  EXPECT_EQ(Get16(b, 0), 0);
  EXPECT_EQ(Get16(b, 2), 1);
  std::vector<IconEntry> out;
  const int count = Get16(b, 4);
  for (int i = 0; i < count; ++i) {
    const size_t e = 6 + 16 * i;
    EXPECT_EQ(b.at(e), b.at(e + 1));  // square
    EXPECT_EQ(b.at(e + 2), 16);       // colours
    EXPECT_EQ(Get16(b, e + 4), 1);
    EXPECT_EQ(Get16(b, e + 6), 4);
    const std::uint32_t size = Get32(b, e + 8);
    const std::uint32_t offset = Get32(b, e + 12);
    EXPECT_LE(offset + size, b.size());
    out.push_back({b.at(e), Bytes(b.begin() + offset, b.begin() + offset + size)});
  }
  return out;
}

TEST(IconFile, TwoFourBitImagesWithMaskOverBlack) {
  for (int i = 0; i < kIconCount; ++i) {
    SCOPED_TRACE("icon " + std::to_string(kFirstIconId + i));
    const Bytes file = EncodeIcon(i);
    const std::vector<IconEntry> images = ParseIcon(file);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].size, 32);
    EXPECT_EQ(images[1].size, 16);
    for (const IconEntry& e : images) {
      SCOPED_TRACE("size " + std::to_string(e.size));
      const Bytes& b = e.image;
      const int n = e.size;
      // Two pixels per byte: 16 bytes a row at size 32 and 8 at size 16, both already multiples of
      // 4 and so without padding.
      const int xor_row = n / 2;
      const int and_row = 4;  // 16 or 32 bits, padded to 4 bytes
      // At size 32 this is 104 + 20 * 32 = 744 bytes, and at size 16 it is 104 + 12 * 16 = 296. A
      // fatal check, because the pixel and mask reads below index without bounds checks.
      ASSERT_EQ(b.size(), 40u + 64 + static_cast<size_t>((xor_row + and_row) * n));
      EXPECT_EQ(Get32(b, 0), 40u);
      EXPECT_EQ(Get32(b, 4), static_cast<std::uint32_t>(n));
      // An icon's header counts the colour rows and the mask rows together, hence twice the
      // visible height.
      EXPECT_EQ(Get32(b, 8), static_cast<std::uint32_t>(2 * n));
      EXPECT_EQ(Get16(b, 12), 1);
      EXPECT_EQ(Get16(b, 14), 4);
      EXPECT_EQ(Get32(b, 16), 0u);
      ExpectColourTable(b, 40, kVgaRgb);
      const IconImage& icon = PreviewIcon(i, n);
      int transparent = 0;
      for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
          const size_t row = static_cast<size_t>(n - 1 - y);
          const std::uint8_t byte = b[104 + row * xor_row + x / 2];
          const int colour = x % 2 ? byte & 0x0F : byte >> 4;
          // The mask follows the colour rows and is also stored bottom first, one bit per pixel
          // with the leftmost in the top bit: x = 10 is byte 1, bit 0x20. A set bit means
          // transparent.
          const bool masked = b[104 + xor_row * n + row * and_row + x / 8] & (0x80 >> (x % 8));
          EXPECT_EQ(masked, !icon.Opaque(x, y)) << x << "," << y;
          if (masked) {
            ++transparent;
            // Classic icon drawing ANDs the screen with the mask and then XORs the colour in, so
            // any colour but black here would tint or invert the background.
            EXPECT_EQ(colour, 0) << "transparent pixel not black at " << x << "," << y;
          } else {
            EXPECT_EQ(colour, icon.At(x, y)) << x << "," << y;
          }
        }
      }
      // A head and shoulders: transparent corners, most of the square painted.
      EXPECT_GT(transparent, 0);
      EXPECT_LT(transparent, n * n / 2);
      // Mask rows are padded to 4 bytes with zeros.
      for (int row = 0; row < n; ++row) {
        // Has work only at size 16, where 2 mask bytes are followed by 2 of padding; at size 32
        // the 4 bytes are all used and the loop is empty.
        for (int pad = n / 8; pad < and_row; ++pad) {
          EXPECT_EQ(b[104 + xor_row * n + row * and_row + pad], 0) << "mask padding";
        }
      }
    }
  }
}

// The program icon: icon 181's two 16-colour images for older systems, and
// the same picture in 32-bit colour at 48x48 and, PNG-compressed, 256x256.
struct ProgramIconEntry {
  int size;  // 256 where the directory says 0
  // Kept as the directory states them instead of being checked while parsing, because they differ
  // between the 32-bit and the 16-colour images.
  int colours, bits;
  Bytes data;
};

// Reads the same directory layout as ParseIcon, but allows mixed depths. The side is a single byte
// that cannot hold 256, so 0 stands for it.
std::vector<ProgramIconEntry> ParseProgramIcon(const Bytes& b) {
  std::vector<ProgramIconEntry> out;
  EXPECT_EQ(Get16(b, 0), 0);
  EXPECT_EQ(Get16(b, 2), 1);
  for (int i = 0; i < Get16(b, 4); ++i) {
    const size_t e = 6 + 16 * static_cast<size_t>(i);
    EXPECT_EQ(b.at(e), b.at(e + 1));
    EXPECT_EQ(Get16(b, e + 4), 1);
    const std::uint32_t size = Get32(b, e + 8);
    const std::uint32_t offset = Get32(b, e + 12);
    EXPECT_LE(offset + size, b.size());
    out.push_back({b.at(e) == 0 ? 256 : b.at(e), b.at(e + 2), Get16(b, e + 6),
                   Bytes(b.begin() + offset, b.begin() + offset + size)});
  }
  return out;
}

// Decodes a PNG file into 8-bit RGBA rows; empty when it is not one.
RgbaImage DecodePng(const Bytes& file) {
  RgbaImage image;
  png_image decoded{};
  // libpng's simplified reader demands the version before the first call; the rest of the
  // structure must start as zeros, which the braces ensure.
  decoded.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&decoded, file.data(), file.size())) return image;
  // The output format is chosen after the header is read and before the buffer is sized, since
  // PNG_IMAGE_SIZE depends on it: 256 x 256 x 4 = 262144 bytes for the large icon.
  decoded.format = PNG_FORMAT_RGBA;
  // RgbaImage holds a single side length, so a picture that is not square has no representation
  // and counts as undecodable.
  if (decoded.width != decoded.height) return image;
  image.size = static_cast<int>(decoded.width);
  image.rgba.resize(PNG_IMAGE_SIZE(decoded));
  if (!png_image_finish_read(&decoded, nullptr, image.rgba.data(), 0, nullptr)) image = {};
  return image;
}

TEST(ProgramIcon, FourImagesFrom256Down) {
  const std::vector<ProgramIconEntry> images = ParseProgramIcon(EncodeProgramIcon());
  // Fatal, because the fixed indices 0 to 3 below need all four images.
  ASSERT_EQ(images.size(), 4u);
  EXPECT_EQ(images[0].size, 256);
  EXPECT_EQ(images[1].size, 48);
  EXPECT_EQ(images[2].size, 32);
  EXPECT_EQ(images[3].size, 16);
  for (int i : {0, 1}) {
    EXPECT_EQ(images[i].colours, 0);
    EXPECT_EQ(images[i].bits, 32);
  }
  // The 16-colour images are icon 181's own.
  const std::vector<IconEntry> old = ParseIcon(EncodeIcon(0));
  for (int i : {2, 3}) {
    EXPECT_EQ(images[i].colours, 16);
    EXPECT_EQ(images[i].bits, 4);
    // ParseIcon returns the 32-pixel image first and the 16-pixel one second, so entries 2 and 3
    // here pair with 0 and 1 there, byte for byte.
    EXPECT_EQ(images[i].data, old[static_cast<size_t>(i - 2)].image);
  }

  // 256x256: a PNG file of the picture.
  const Bytes& png = images[0].data;
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(Bytes(png.begin(), png.begin() + 8),
            (Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
  const RgbaImage decoded = DecodePng(png);
  ASSERT_EQ(decoded.size, 256);
  // Compares decoded pixels, not compressed bytes, so a change of compression alone does not fail
  // the test.
  EXPECT_EQ(decoded.rgba, ProgramIconImage(256).rgba);

  // 48x48: a 32-bit DIB of twice the height, blue, green, red, alpha bottom row
  // first, and an AND mask that is set where the alpha is clear.
  const Bytes& dib = images[1].data;
  const RgbaImage& picture = ProgramIconImage(48);
  // 32-bit pixels need no colour table, so they start right after the header. A mask row is 48
  // bits, 6 bytes padded to 8, which makes 40 + 9216 + 384 = 9640 bytes.
  ASSERT_EQ(dib.size(), 40u + 48 * 48 * 4 + 48 * 8);
  EXPECT_EQ(Get32(dib, 0), 40u);
  EXPECT_EQ(Get32(dib, 4), 48u);
  EXPECT_EQ(Get32(dib, 8), 96u);
  EXPECT_EQ(Get16(dib, 14), 32);
  EXPECT_EQ(Get32(dib, 16), 0u);  // BI_RGB
  // Differences are counted and checked once at the end, so a wrong row order gives one failure
  // instead of thousands. A pixel can add two: one for its colour or alpha, one for its mask bit.
  int mismatches = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      const size_t at = 40 + (static_cast<size_t>(47 - y) * 48 + static_cast<size_t>(x)) * 4;
      const std::uint8_t* p = picture.At(x, y);
      mismatches +=
          dib[at] != p[2] || dib[at + 1] != p[1] || dib[at + 2] != p[0] || dib[at + 3] != p[3];
      const bool masked =
          dib[40 + 48 * 48 * 4 + static_cast<size_t>(47 - y) * 8 + static_cast<size_t>(x / 8)] &
          (0x80 >> (x % 8));
      mismatches += masked != (p[3] == 0);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Share of the pixels opaque in one silhouette and clear in the other, after
// the larger image is brought to the smaller one's size by sampling.
double SilhouetteDifference(const RgbaImage& large, const IconImage& small) {
  int differ = 0;
  for (int y = 0; y < small.size; ++y) {
    for (int x = 0; x < small.size; ++x) {
      // Samples at the centre of each small pixel, in integers: from 256 to 32, x = 0 reads column
      // 4 and x = 31 reads column 252. From 48 to 32, the same x values read columns 0 and 47.
      const int lx = (2 * x + 1) * large.size / (2 * small.size);
      const int ly = (2 * y + 1) * large.size / (2 * small.size);
      // Alpha from 128 up counts as opaque, so a smooth edge pixel falls on the side it mostly
      // belongs to.
      differ += (large.At(lx, ly)[3] >= 128) != small.Opaque(x, y);
    }
  }
  return static_cast<double>(differ) / (small.size * small.size);
}

TEST(ProgramIcon, LargeImagesAreIcon181sPictureDrawnSharp) {
  for (int size : {48, 256}) {
    SCOPED_TRACE("size " + std::to_string(size));
    const RgbaImage& image = ProgramIconImage(size);
    ASSERT_EQ(image.size, size);
    ASSERT_EQ(image.rgba.size(), static_cast<size_t>(size * size * 4));
    // The same head and shoulders in the same place as the 32x32 image.
    EXPECT_LT(SilhouetteDifference(image, PreviewIcon(0, 32)), 0.06);
    int clear = 0, opaque = 0, blended = 0;
    std::set<std::uint32_t> colours;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const std::uint8_t* p = image.At(x, y);
        clear += p[3] == 0;
        opaque += p[3] == 255;
        blended += p[3] != 0 && p[3] != 255;
        // Collects only fully opaque colours, packed as red, green, blue; the palette check below
        // must pack its entries the same way to find them.
        if (p[3] == 255) colours.insert(static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
      }
    }
    EXPECT_GT(clear, 0);
    EXPECT_GT(opaque, size * size / 2);
    if (size == 48) {
      // One pixel a figure pixel, as the frames: every pixel clear or opaque in a
      // colour of the icon palette.
      EXPECT_EQ(blended, 0);
      for (std::uint32_t c : colours) {
        bool known = false;
        for (const Rgb& k : kIconColours)
          known |= c == static_cast<std::uint32_t>(k.r << 16 | k.g << 8 | k.b);
        EXPECT_TRUE(known) << std::hex << c;
      }
    } else {
      // Drawn at this size with smooth edges: along the outline, pixels blend
      // into what lies behind (a 16-colour image blown up has none).
      EXPECT_GT(blended, size);
    }
  }
  // Only the enlarged pictures are served here; the 32-pixel image of the program icon comes from
  // icon 181.
  EXPECT_THROW(ProgramIconImage(32), std::out_of_range);
}

// The web page's app icons: the program icon's picture at each size; the maskable one opaque
// to its edges, its figure standing on the bottom edge with the head inside the circle every
// launcher's mask keeps (80 % of the side), and only the background beyond it above the
// shoulders.
TEST(AppIcon, TheProgramIconsPictureAndAMaskableOne) {
  for (int size : kAppIconSizes) {
    SCOPED_TRACE("size " + std::to_string(size));
    const RgbaImage& image = AppIconImage(size, false);
    ASSERT_EQ(image.rgba.size(), static_cast<size_t>(size * size * 4));
    EXPECT_LT(SilhouetteDifference(image, PreviewIcon(0, 32)), 0.06);
    EXPECT_EQ(image.At(0, 0)[3], 0);
  }
  const int size = kAppIconSizes.back();
  const RgbaImage& maskable = AppIconImage(size, true);
  ASSERT_EQ(maskable.rgba.size(), static_cast<size_t>(size * size * 4));
  const Rgb background = kAppIconBackground;
  int outside = 0, translucent = 0, figure_on_bottom_row = 0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const std::uint8_t* p = maskable.At(x, y);
      translucent += p[3] != 255;
      const bool figure = Rgb{p[0], p[1], p[2]} != background;
      const double dx = x + 0.5 - size / 2.0, dy = y + 0.5 - size / 2.0;
      const bool kept = dx * dx + dy * dy <= 0.16 * size * size;
      outside += figure && !kept && y < size * 3 / 4;
      figure_on_bottom_row += figure && y == size - 1;
    }
  }
  EXPECT_EQ(translucent, 0);
  EXPECT_EQ(outside, 0) << "figure pixels outside the kept circle above the shoulders";
  EXPECT_GT(figure_on_bottom_row, size / 3);
  EXPECT_THROW(AppIconImage(256, false), std::out_of_range);
}

TEST(IconPicture, SixDifferentExpressionsOfTheSameFace) {
  for (int size : {32, 16}) {
    for (int i = 0; i < kIconCount; ++i) {
      for (int j = i + 1; j < kIconCount; ++j) {
        // Compared at both sizes, because an expression that is distinct at 32 pixels could vanish
        // at 16.
        EXPECT_FALSE(PreviewIcon(i, size).pixels == PreviewIcon(j, size).pixels)
            << "icons " << i << " and " << j << " at size " << size;
      }
    }
  }
  // The part that does not change with the expression (the shoulders, the
  // bottom row) is the same in all six, at both sizes: one figure.
  for (int size : {32, 16}) {
    // Icon 0 is the reference: five others equal to it in the bottom row are also equal to one
    // another.
    const IconImage& first = PreviewIcon(0, size);
    for (int i = 1; i < kIconCount; ++i) {
      for (int x = 0; x < size; ++x) {
        EXPECT_EQ(PreviewIcon(i, size).At(x, size - 1), first.At(x, size - 1))
            << "icon " << i << " size " << size << " at x " << x;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The files on disk

Bytes ReadFile(const std::filesystem::path& path) {
  // Binary mode matters: text mode on Windows would turn the 0D 0A inside image data into 0A. A
  // file that cannot be opened yields an empty vector, not an error, so callers must check for
  // that.
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Gives each test a temporary folder of its own with empty subfolders a and b, and removes it
// afterwards, also when the test fails.
class WrittenArtwork : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ =
        std::filesystem::temp_directory_path() /
        ("tovarin_art_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The seed can be the same from run to run, so the folder may survive from a run that was cut
    // short; its old files would otherwise show up among the names checked.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "a");
    std::filesystem::create_directories(root_ / "b");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::filesystem::path root_;
};

TEST_F(WrittenArtwork, TwoRunsWriteTheSameFilesByteForByte) {
  std::string error;
  ASSERT_TRUE(WriteArtwork((root_ / "a").string(), &error)) << error;
  ASSERT_TRUE(WriteArtwork((root_ / "b").string(), &error)) << error;
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(root_ / "a")) {
    names.insert(entry.path().filename().string());
  }
  std::set<std::string> expected;
  for (int f = 0; f < kFrameCount; ++f) {
    expected.insert("frame" + std::to_string(kFirstFrameId + f) + ".bmp");
  }
  for (int i = 0; i < kIconCount; ++i) {
    expected.insert("icon" + std::to_string(kFirstIconId + i) + ".ico");
  }
  expected.insert("icon100.ico");
  for (int size : kAppIconSizes) expected.insert("app-icon-" + std::to_string(size) + ".png");
  expected.insert("app-icon-maskable-512.png");
  EXPECT_EQ(names, expected);
  for (const std::string& name : names) {
    const Bytes a = ReadFile(root_ / "a" / name);
    EXPECT_FALSE(a.empty()) << name;
    EXPECT_EQ(a, ReadFile(root_ / "b" / name)) << name;
  }
  EXPECT_EQ(ReadFile(root_ / "a" / "frame201.bmp"), EncodeFrameBmp(0));
  EXPECT_EQ(ReadFile(root_ / "a" / "icon100.ico"), EncodeProgramIcon());
  EXPECT_EQ(DecodePng(ReadFile(root_ / "a" / "app-icon-192.png")).rgba,
            AppIconImage(192, false).rgba);
  EXPECT_EQ(DecodePng(ReadFile(root_ / "a" / "app-icon-maskable-512.png")).rgba,
            AppIconImage(512, true).rgba);
  EXPECT_NE(ReadFile(root_ / "a" / "icon182.ico"), ReadFile(root_ / "a" / "icon181.ico"));
}

TEST_F(WrittenArtwork, MissingFolderIsReported) {
  std::string error;
  // Neither `no` nor `such` exists, so the writer is expected to fail and not to create the
  // folders itself.
  EXPECT_FALSE(WriteArtwork((root_ / "no" / "such").string(), &error));
  // The message must name the first frame's file, so a general failure text without the file name
  // is not enough.
  EXPECT_NE(error.find("frame201.bmp"), std::string::npos) << error;
}

}  // namespace
}  // namespace tovarin::art

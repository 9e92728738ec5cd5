// Encodes the composed pictures as BMP, ICO and PNG files.
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "art.h"
#include "tools/png/png_encoder.h"

namespace tovarin::art {

const std::array<Rgb, 16> kFrameColours = {{
    {0x00, 0x00, 0x00},  // 0 outline, surround
    {0x80, 0x00, 0x00},  // 1 dark
    {0xFF, 0xFF, 0x00},  // 2 leg skin
    {0x80, 0x80, 0x00},  // 3 hair parting
    {0x00, 0x00, 0x80},  // 4 uniform shadow
    {0x80, 0x00, 0x80},  // 5 hair shade
    {0xFF, 0x00, 0x00},  // 6 leg shade
    {0xC0, 0xC0, 0xC0},  // 7 blouse shade, hair band
    {0x80, 0x80, 0x80},  // 8 sock shade, blouse folds
    {0xFF, 0x00, 0x00},  // 9 skin shade, neckerchief, shoes
    {0xFF, 0xFF, 0xFF},  // 10 leg highlight
    {0xFF, 0xFF, 0x00},  // 11 skin
    {0x00, 0x00, 0xFF},  // 12 uniform
    {0xFF, 0x00, 0xFF},  // 13 hair
    {0xFF, 0xFF, 0xFF},  // 14 socks
    {0xFF, 0xFF, 0xFF},  // 15 blouse
}};

const std::array<Rgb, 16> kIconColours = {{
    {0x00, 0x00, 0x00},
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
    {0xFF, 0xFF, 0xFF},
}};

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void PutInfoHeader(Bytes& out, int width, int height, std::uint32_t image_size,
                   std::uint32_t pels_per_meter, std::uint32_t colours_used,
                   unsigned bits_per_pixel = 4) {
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(height));
  Put16(out, 1);  // planes
  Put16(out, bits_per_pixel);
  Put32(out, 0);  // BI_RGB
  Put32(out, image_size);
  Put32(out, pels_per_meter);
  Put32(out, pels_per_meter);
  Put32(out, colours_used);
  Put32(out, colours_used);
}

void PutColourTable(Bytes& out, const std::array<Rgb, 16>& colours) {
  for (const Rgb& c : colours) {
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
  }
}

// The seated frames of the slip (23..27) carry a resolution of 72 dpi in their
// header; every other frame leaves it 0. Nothing reads the value.
std::uint32_t FramePelsPerMeter(int index) { return index >= 23 && index <= 27 ? 2834 : 0; }

// The AND mask of an icon image, 1 where `clear(x, y)`, bottom row first, each
// row padded to 4 bytes.
template <typename Clear>
void PutMask(Bytes& out, int n, Clear clear) {
  const int and_row = ((n + 31) / 32) * 4;
  for (int y = n - 1; y >= 0; --y) {
    Bytes row(static_cast<size_t>(and_row), 0);
    for (int x = 0; x < n; ++x) {
      if (clear(x, y))
        row[static_cast<size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
}

// One icon image: header with doubled height, colour table, 4-bit colours,
// then the 1-bit mask (1 = transparent), both bottom row first.
Bytes IconImageBytes(const IconImage& icon) {
  const int n = icon.size;
  const int xor_row = n / 2;                // 4 bits a pixel; 16 and 32 are already 4-byte rows
  const int and_row = ((n + 31) / 32) * 4;  // 1 bit a pixel, rows padded to 4 bytes
  Bytes out;
  PutInfoHeader(out, n, 2 * n, static_cast<std::uint32_t>((xor_row + and_row) * n), 0, 0);
  PutColourTable(out, kIconColours);
  for (int y = n - 1; y >= 0; --y) {
    for (int x = 0; x < n; x += 2) {
      const int left = icon.Opaque(x, y) ? icon.At(x, y) : 0;
      const int right = icon.Opaque(x + 1, y) ? icon.At(x + 1, y) : 0;
      out.push_back(static_cast<std::uint8_t>(left << 4 | right));
    }
  }
  PutMask(out, n, [&](int x, int y) { return !icon.Opaque(x, y); });
  return out;
}

// A 32-bit icon image: header with doubled height, blue, green, red and alpha
// a pixel bottom row first, then the AND mask of the clear pixels, which
// systems without alpha blending use.
Bytes RgbaIconImageBytes(const RgbaImage& image) {
  const int n = image.size;
  const int and_row = ((n + 31) / 32) * 4;
  Bytes out;
  PutInfoHeader(out, n, 2 * n, static_cast<std::uint32_t>((n * 4 + and_row) * n), 0, 0, 32);
  for (int y = n - 1; y >= 0; --y) {
    for (int x = 0; x < n; ++x) {
      const std::uint8_t* p = image.At(x, y);
      out.insert(out.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  PutMask(out, n, [&](int x, int y) { return image.At(x, y)[3] < 128; });
  return out;
}

bool WriteFile(const std::string& path, const Bytes& bytes, std::string* error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                       &std::fclose);
  if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

Bytes EncodeFrameBmp(int index) {
  const FrameGrid& grid = WalkerFrame(index);
  constexpr std::uint32_t kPixelBytes = kFrameWidth / 2 * kFrameHeight;  // 5480
  constexpr std::uint32_t kOffBits = 14 + 40 + 64;
  Bytes out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, kOffBits + kPixelBytes);
  Put16(out, 0);
  Put16(out, 0);
  Put32(out, kOffBits);
  PutInfoHeader(out, kFrameWidth, kFrameHeight, kPixelBytes, FramePelsPerMeter(index), 16);
  PutColourTable(out, kFrameColours);
  for (int y = kFrameHeight - 1; y >= 0; --y) {
    for (int x = 0; x < kFrameWidth; x += 2) {
      out.push_back(static_cast<std::uint8_t>(grid[y][x] << 4 | grid[y][x + 1]));
    }
  }
  return out;
}

struct IconFileImage {
  int size;          // pixels; 256 is written as 0
  unsigned colours;  // 16, or 0 for true colour
  unsigned bits_per_pixel;
  Bytes data;  // a packed DIB, or a PNG file
};

Bytes IconFile(const std::vector<IconFileImage>& images) {
  Bytes out;
  Put16(out, 0);  // reserved
  Put16(out, 1);  // icon
  Put16(out, static_cast<unsigned>(images.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (const IconFileImage& image : images) {
    out.push_back(static_cast<std::uint8_t>(image.size & 0xFF));
    out.push_back(static_cast<std::uint8_t>(image.size & 0xFF));
    out.push_back(static_cast<std::uint8_t>(image.colours));
    out.push_back(0);
    Put16(out, 1);  // planes
    Put16(out, image.bits_per_pixel);
    Put32(out, static_cast<std::uint32_t>(image.data.size()));
    Put32(out, offset);
    offset += static_cast<std::uint32_t>(image.data.size());
  }
  for (const IconFileImage& image : images)
    out.insert(out.end(), image.data.begin(), image.data.end());
  return out;
}

Bytes EncodeIcon(int index) {
  return IconFile({{32, 16, 4, IconImageBytes(PreviewIcon(index, 32))},
                   {16, 16, 4, IconImageBytes(PreviewIcon(index, 16))}});
}

Bytes EncodeProgramIcon() {
  return IconFile({{256, 0, 32, EncodePng(ProgramIconImage(256))},
                   {48, 0, 32, RgbaIconImageBytes(ProgramIconImage(48))},
                   {32, 16, 4, IconImageBytes(PreviewIcon(0, 32))},
                   {16, 16, 4, IconImageBytes(PreviewIcon(0, 16))}});
}

Bytes EncodePng(const RgbaImage& image) {
  Bytes out;
  PngImage png;
  png.width = image.size;
  png.height = image.size;
  png.alpha = true;
  png.compressionLevel = 9;
  png.row = [&](std::int32_t y) { return image.At(0, y); };
  std::string error;
  const bool encoded = tovarin::EncodePng(
      png,
      [&](const std::uint8_t* data, std::size_t length) {
        out.insert(out.end(), data, data + length);
        return 0;
      },
      error);
  if (!encoded) throw std::runtime_error("cannot encode a PNG image: " + error);
  return out;
}

bool WriteArtwork(const std::string& dir, std::string* error) {
  for (int f = 0; f < kFrameCount; ++f) {
    const std::string name = dir + "/frame" + std::to_string(kFirstFrameId + f) + ".bmp";
    if (!WriteFile(name, EncodeFrameBmp(f), error)) return false;
  }
  for (int i = 0; i < kIconCount; ++i) {
    const std::string name = dir + "/icon" + std::to_string(kFirstIconId + i) + ".ico";
    if (!WriteFile(name, EncodeIcon(i), error)) return false;
  }
  if (!WriteFile(dir + "/icon" + std::to_string(kProgramIconId) + ".ico", EncodeProgramIcon(),
                 error)) {
    return false;
  }
  for (const int size : kAppIconSizes) {
    const std::string name = dir + "/app-icon-" + std::to_string(size) + ".png";
    if (!WriteFile(name, EncodePng(AppIconImage(size, false)), error)) return false;
  }
  const int largest = kAppIconSizes.back();
  return WriteFile(dir + "/app-icon-maskable-" + std::to_string(largest) + ".png",
                   EncodePng(AppIconImage(largest, true)), error);
}

}  // namespace tovarin::art

// Encodes the composed pictures as BMP and ICO files.
#include <cstdio>
#include <memory>

#include "art.h"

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
                   std::uint32_t pels_per_meter, std::uint32_t colours_used) {
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(height));
  Put16(out, 1);  // planes
  Put16(out, 4);  // bits per pixel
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
  for (int y = n - 1; y >= 0; --y) {
    Bytes row(static_cast<size_t>(and_row), 0);
    for (int x = 0; x < n; ++x) {
      if (!icon.Opaque(x, y))
        row[static_cast<size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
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

Bytes EncodeIcon(int index) {
  const Bytes big = IconImageBytes(PreviewIcon(index, 32));
  const Bytes small = IconImageBytes(PreviewIcon(index, 16));
  Bytes out;
  Put16(out, 0);  // reserved
  Put16(out, 1);  // icon
  Put16(out, 2);  // two images
  std::uint32_t offset = 6 + 2 * 16;
  for (const auto* image : {&big, &small}) {
    const int size = image == &big ? 32 : 16;
    out.push_back(static_cast<std::uint8_t>(size));
    out.push_back(static_cast<std::uint8_t>(size));
    out.push_back(16);  // colours
    out.push_back(0);
    Put16(out, 1);  // planes
    Put16(out, 4);  // bits per pixel
    Put32(out, static_cast<std::uint32_t>(image->size()));
    Put32(out, offset);
    offset += static_cast<std::uint32_t>(image->size());
  }
  out.insert(out.end(), big.begin(), big.end());
  out.insert(out.end(), small.begin(), small.end());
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
  return WriteFile(dir + "/icon" + std::to_string(kProgramIconId) + ".ico", EncodeIcon(0), error);
}

}  // namespace tovarin::art

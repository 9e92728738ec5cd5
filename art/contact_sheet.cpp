// tovarin-contact-sheet ARTDIR OUT.png [--scale N] [--frames I,J,...]
//
// Reads the files tovarin-artgen wrote and lays them out in one PNG: every
// frame in its stored colours, every frame again with a crimson uniform and
// hosiery on, and the six icons drawn through their masks, each labelled with
// its resource id. With --frames only the listed frames are drawn, in that
// order, in both colourings (handy for checking a walk cycle).
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/png/png_encoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

struct Image {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  Image(int w, int h, Rgb fill) : width(w), height(h), pixels(static_cast<size_t>(w * h), fill) {}
  void Set(int x, int y, Rgb c) {
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y * width + x)] = c;
  }
};

// A picture of palette indices with an optional transparency mask.
struct Indexed {
  int width = 0, height = 0;
  std::vector<int> index;    // top row first
  std::vector<bool> opaque;  // same size
  std::array<Rgb, 16> colours{};
};

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t Get32(const Bytes& b, size_t at) {
  if (at + 4 > b.size()) throw std::runtime_error("file too short");
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t Get16(const Bytes& b, size_t at) {
  if (at + 2 > b.size()) throw std::runtime_error("file too short");
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// Decodes a 4-bit DIB (header, 16 colours, pixels[, 1-bit mask]) at `at`.
Indexed DecodeDib(const Bytes& b, size_t at, bool has_mask) {
  Indexed img;
  img.width = static_cast<int>(Get32(b, at + 4));
  const int stored_height = static_cast<int>(Get32(b, at + 8));
  img.height = has_mask ? stored_height / 2 : stored_height;
  if (Get16(b, at + 14) != 4) throw std::runtime_error("not a 4-bit image");
  const size_t table = at + Get32(b, at);
  for (int i = 0; i < 16; ++i) {
    img.colours[i] = {b.at(table + 4 * i + 2), b.at(table + 4 * i + 1), b.at(table + 4 * i)};
  }
  const size_t pixels = table + 64;
  const size_t row = static_cast<size_t>((img.width * 4 + 31) / 32 * 4);
  const size_t mask_row = static_cast<size_t>((img.width + 31) / 32 * 4);
  const size_t mask = pixels + row * img.height;
  img.index.resize(static_cast<size_t>(img.width * img.height));
  img.opaque.resize(img.index.size(), true);
  for (int y = 0; y < img.height; ++y) {
    const size_t src = pixels + row * (img.height - 1 - y);
    const size_t msrc = mask + mask_row * (img.height - 1 - y);
    for (int x = 0; x < img.width; ++x) {
      const std::uint8_t byte = b.at(src + x / 2);
      img.index[y * img.width + x] = x % 2 ? byte & 0x0F : byte >> 4;
      if (has_mask) img.opaque[y * img.width + x] = !(b.at(msrc + x / 8) & (0x80 >> (x % 8)));
    }
  }
  return img;
}

Indexed ReadFrame(const std::string& path) {
  const Bytes b = ReadFile(path);
  if (b.size() < 14 || b[0] != 'B' || b[1] != 'M') throw std::runtime_error(path + ": not a BMP");
  return DecodeDib(b, 14, false);
}

std::vector<Indexed> ReadIcon(const std::string& path) {
  const Bytes b = ReadFile(path);
  std::vector<Indexed> images;
  const int count = Get16(b, 4);
  for (int i = 0; i < count; ++i) images.push_back(DecodeDib(b, Get32(b, 6 + 16 * i + 12), true));
  return images;
}

// The recolouring the saver applies for a crimson uniform with hosiery on.
std::array<Rgb, 16> Recoloured(std::array<Rgb, 16> c) {
  c[12] = {0xC0, 0x20, 0x40};
  c[4] = {static_cast<std::uint8_t>(c[12].r >> 1), static_cast<std::uint8_t>(c[12].g >> 1),
          static_cast<std::uint8_t>(c[12].b >> 1)};
  c[14] = {0x70, 0x70, 0x70};
  c[8] = {0x40, 0x40, 0x40};
  c[10] = {0x60, 0x60, 0x60};
  c[2] = {0x70, 0x70, 0x00};
  c[6] = {0x40, 0x40, 0x00};
  return c;
}

void Blit(Image& out, const Indexed& img, const std::array<Rgb, 16>& colours, int left, int top,
          int scale) {
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      if (!img.opaque[y * img.width + x]) continue;
      const Rgb c = colours[img.index[y * img.width + x]];
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) out.Set(left + x * scale + dx, top + y * scale + dy, c);
      }
    }
  }
}

// Digits 3 wide and 5 tall, one string of 15 cells each.
const char* const kDigits[10] = {
    "###.#.#.#.#.###", ".#.##..#..#.###", "###..#####..###", "###..####..####", "#.##.####..#..#",
    "####..###..####", "####..####.####", "###..#..#..#..#", "####.#####.####", "####.####..####"};

void Label(Image& out, int number, int left, int top, int scale) {
  const std::string text = std::to_string(number);
  for (size_t i = 0; i < text.size(); ++i) {
    const char* glyph = kDigits[text[i] - '0'];
    for (int cell = 0; cell < 15; ++cell) {
      if (glyph[cell] != '#') continue;
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) {
          out.Set(left + static_cast<int>(i) * 4 * scale + (cell % 3) * scale + dx,
                  top + (cell / 3) * scale + dy, {0xFF, 0xFF, 0xFF});
        }
      }
    }
  }
}

bool WritePng(const std::string& path, const Image& img) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::vector<std::uint8_t> row(static_cast<size_t>(img.width * 3));
  tovarin::PngImage png;
  png.width = img.width;
  png.height = img.height;
  png.row = [&](std::int32_t y) {
    for (int x = 0; x < img.width; ++x) {
      const Rgb c = img.pixels[static_cast<size_t>(y * img.width + x)];
      row[x * 3] = c.r;
      row[x * 3 + 1] = c.g;
      row[x * 3 + 2] = c.b;
    }
    return row.data();
  };
  std::string error;
  const bool encoded = tovarin::EncodePng(
      png,
      [file](const std::uint8_t* data, std::size_t length) {
        return std::fwrite(data, 1, length, file) == length ? 0 : EIO;
      },
      error);
  return std::fclose(file) == 0 && encoded;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s ARTDIR OUT.png [--scale N] [--frames I,J,...]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  int scale = 2;
  std::vector<int> frames;
  bool only_frames = false;
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--scale") {
      scale = std::stoi(argv[i + 1]);
    } else if (flag == "--frames") {
      only_frames = true;
      std::stringstream list(argv[i + 1]);
      for (std::string item; std::getline(list, item, ',');) frames.push_back(std::stoi(item));
    }
  }
  if (!only_frames) {
    for (int f = 0; f < 29; ++f) frames.push_back(f);
  }
  try {
    std::vector<Indexed> loaded;
    for (int f : frames) {
      loaded.push_back(ReadFrame(dir + "/frame" + std::to_string(201 + f) + ".bmp"));
    }
    const int per_row = std::min<int>(10, static_cast<int>(frames.size()));
    const int gap = 4 * scale;
    const int label = 7 * scale;
    const int cell_w = 80 * scale + gap;
    const int cell_h = 137 * scale + label + gap;
    const int rows = (static_cast<int>(frames.size()) + per_row - 1) / per_row;
    const int icon_h = only_frames ? 0 : 32 * scale + label + 2 * gap;
    Image sheet(gap + per_row * cell_w, gap + 2 * rows * cell_h + icon_h, {0x30, 0x30, 0x30});
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t i = 0; i < loaded.size(); ++i) {
        const int left = gap + static_cast<int>(i) % per_row * cell_w;
        const int top = gap + (pass * rows + static_cast<int>(i) / per_row) * cell_h;
        Label(sheet, 201 + frames[i], left, top, scale);
        const auto colours = pass == 0 ? loaded[i].colours : Recoloured(loaded[i].colours);
        Blit(sheet, loaded[i], colours, left, top + label, scale);
      }
    }
    if (!only_frames) {
      const int top = gap + 2 * rows * cell_h + gap;
      for (int i = 0; i < 6; ++i) {
        const std::vector<Indexed> icon =
            ReadIcon(dir + "/icon" + std::to_string(181 + i) + ".ico");
        const int left = gap + i * (48 * scale + gap);
        Label(sheet, 181 + i, left, top, scale);
        int x = left;
        for (const Indexed& image : icon) {
          Blit(sheet, image, image.colours, x, top + label, scale);
          x += image.width * scale + gap;
        }
      }
    }
    if (!WritePng(argv[2], sheet)) {
      std::fprintf(stderr, "cannot write %s\n", argv[2]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tovarin-contact-sheet: %s\n", e.what());
    return 1;
  }
  return 0;
}

// The walker artwork: 29 frames of one schoolgirl and six head-and-shoulders
// icons, composed from parts in figure.cpp and posed in poses.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tovarin::art {

inline constexpr int kFrameWidth = 80;
inline constexpr int kFrameHeight = 137;
inline constexpr int kFrameCount = 29;
inline constexpr int kFirstFrameId = 201;
inline constexpr int kIconCount = 6;
inline constexpr int kFirstIconId = 181;
inline constexpr int kProgramIconId = 100;  // the same picture as icon 181

// What each colour index paints. Several indices share a colour in the stored
// table on purpose: the saver recolours the uniform (12, 4) and, with hosiery
// on, the legs and socks (2, 6, 10, 14, 8) without touching anything else.
enum Colour : std::uint8_t {
  kOutline = 0,  // every outline and the surround
  kDark = 1,     // eyes, dark shading of hair, neckerchief and shoes
  kLegSkin = 2,
  kHairParting = 3,
  kUniformShadow = 4,  // pleats, folds, shaded uniform
  kHairShade = 5,
  kLegShade = 6,
  kBlouseShade = 7,  // also the hair band
  kSockShade = 8,    // also the small grey blouse and sleeve shadows
  kSkinShade = 9,    // also hair shine, neckerchief, shoe highlights
  kLegHighlight = 10,
  kSkin = 11,
  kUniform = 12,  // skirt, sailor collar, cuffs
  kHair = 13,
  kSock = 14,
  kBlouse = 15,  // also highlights of face and arms
};

inline constexpr Colour kEye = kDark;
inline constexpr Colour kShoe = kDark;
inline constexpr Colour kNeckerchief = kSkinShade;
inline constexpr Colour kBlouseFold = kSockShade;
inline constexpr Colour kHairBand = kBlouseShade;

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// The colour table every frame carries.
extern const std::array<Rgb, 16> kFrameColours;
// The standard 16-colour palette the icons use.
extern const std::array<Rgb, 16> kIconColours;

// Colour indices, top row first.
using FrameGrid = std::array<std::array<std::uint8_t, kFrameWidth>, kFrameHeight>;

// Frame `index` (0..28), which becomes bitmap kFirstFrameId + index.
const FrameGrid& WalkerFrame(int index);

struct IconImage {
  int size = 0;
  std::vector<std::uint8_t> pixels;  // size*size colour indices, top row first
  std::vector<std::uint8_t> opaque;  // 1 where the picture is, 0 where transparent
  int At(int x, int y) const { return pixels[static_cast<size_t>(y * size + x)]; }
  bool Opaque(int x, int y) const { return opaque[static_cast<size_t>(y * size + x)] != 0; }
};

// Icon `index` (0..5) at `size` 32 or 16.
const IconImage& PreviewIcon(int index, int size);

// A picture in true colour: red, green, blue and alpha (0 clear .. 255 opaque,
// not premultiplied) a pixel, top row first.
struct RgbaImage {
  int size = 0;
  std::vector<std::uint8_t> rgba;
  const std::uint8_t* At(int x, int y) const {
    return &rgba[static_cast<size_t>(y * size + x) * 4];
  }
};

// The large images of the program icon, the picture of icon 181 drawn again at
// `size` 48 or 256: at 48 pixels, one pixel a figure pixel as the frames are
// drawn, with a clear or opaque alpha; at 256, the features drawn as shapes and
// every pixel the average of four, so that the edges blend into what lies
// behind.
const RgbaImage& ProgramIconImage(int size);

// The web page's app icons, in the sizes launchers and install prompts ask for: the program
// icon's picture drawn at `size` (one of kAppIconSizes) as its 256-pixel image is drawn;
// `maskable` puts it, smaller, on an opaque square of kAppIconBackground, for launchers that
// cut icons to a shape of their own.
inline constexpr std::array<int, 2> kAppIconSizes{192, 512};
inline constexpr Rgb kAppIconBackground{0x20, 0x28, 0x38};
const RgbaImage& AppIconImage(int size, bool maskable);

// Files as the resource compiler takes them.
std::vector<std::uint8_t> EncodeFrameBmp(int index);  // BITMAPFILEHEADER + packed DIB
std::vector<std::uint8_t> EncodeIcon(int index);      // .ico with 32x32 and 16x16
// The program icon, icon 181's picture in four images: 256x256 in 32 bits as a
// PNG file, 48x48 in 32 bits with alpha and mask, and icon 181's own 32x32 and
// 16x16 16-colour ones for older systems.
std::vector<std::uint8_t> EncodeProgramIcon();
// A PNG file of `image` (8-bit RGBA).
std::vector<std::uint8_t> EncodePng(const RgbaImage& image);

// Writes frame201.bmp..frame229.bmp, icon181.ico..icon186.ico, icon100.ico and the app
// icons app-icon-192.png, app-icon-512.png and app-icon-maskable-512.png into `dir`, which
// must exist. Returns false and sets `error` on failure.
bool WriteArtwork(const std::string& dir, std::string* error);

}  // namespace tovarin::art

// The 29 frames and six icons as poses of the one figure.
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

#include "art.h"
#include "figure.h"

namespace tovarin::art {
namespace {

Vec Mirror(Vec p) { return {80 - p.x, p.y}; }

// The same pose seen in a mirror: left and right limbs swap.
Pose Mirrored(Pose pose) {
  Pose out = pose;
  for (int side = 0; side < 2; ++side) {
    const Arm& a = pose.arms[1 - side];
    out.arms[side] = {Mirror(a.elbow), Mirror(a.hand)};
    Leg l = pose.legs[1 - side];
    l.hip = Mirror(l.hip);
    l.knee = Mirror(l.knee);
    l.ankle = Mirror(l.ankle);
    out.legs[side] = l;
  }
  out.skirt.sway = -pose.skirt.sway;
  out.skirt.lift_left = pose.skirt.lift_right;
  out.skirt.lift_right = pose.skirt.lift_left;
  out.head_tilt = -pose.head_tilt;
  return out;
}

// The walk cycle. She walks towards the viewer while the saver moves her 4
// pixels down the screen a tick, so a foot on the ground climbs up the frame
// to stay put: it lands at the bottom of the box, is a little higher as the
// other leg swings past (only a little: the shoes stay at the bottom of the
// box), and is the back foot, 8 pixels up with the heel raised, when the other
// one lands. The body is lowest when both feet are down and highest as the
// legs pass; the arms swing against the legs.
constexpr double kStepDip = 1.5;  // how much lower the body is at a footfall

// Walking, at the moment her left foot (viewer's left) lands in front.
Pose StepLeft() {
  Pose p = StandingPose();
  p.body = {-0.4, kStepDip};
  const double hip = 83 + kStepDip;
  p.legs[0] = {{35.2, hip}, {34.6, 106.5}, {34.2, 128.6}, Foot::kFront, false};
  p.legs[1] = {{44.4, hip}, {45.6, 103.5}, {46.2, 121}, Foot::kRaised, false};
  // The arm on the viewer's right swings forward across her, the other back.
  p.arms[0] = {{24.8, 55.5}, {22.2, 68.5}};
  p.arms[1] = {{53.4, 56}, {49.6, 69.5}};
  p.skirt.sway = -0.9;
  return p;
}

// Walking, her right foot (viewer's right) swinging past the planted left one.
Pose PassRight() {
  Pose p = StandingPose();
  p.body = {-0.6, 0};
  p.legs[0] = {{35.4, 83}, {36.0, 105.5}, {36.6, 127.2}, Foot::kFront, false};
  p.legs[1] = {{44.2, 83}, {44.6, 100.5}, {44.4, 117.5}, Foot::kRaised, false};
  p.arms[0] = {{25.4, 57}, {23.8, 71.5}};
  p.arms[1] = {{54.2, 57}, {54.6, 71.5}};
  p.skirt.sway = 0.5;
  return p;
}

// Both hands holding the front of the skirt down.
void HoldSkirt(Pose& p, double hand_y) {
  p.arms[0] = {{28.4, 59}, {36.4, hand_y}};
  p.arms[1] = {{51.6, 59}, {43.6, hand_y}};
}

void HandsInFront(Pose& p, double hand_y, double gap) {
  p.arms[0] = {{29.5, 58}, {40 - gap, hand_y}};
  p.arms[1] = {{50.5, 58}, {40 + gap, hand_y}};
}

// Seated on the ground after the slip: the body sits low in the box and the
// skirt spreads round her.
Pose Seated() {
  Pose p = StandingPose();
  p.body = {0, 46};
  p.skirt.hem = 88;
  p.skirt.hem_half = 26;
  p.skirt.curve = -1;
  return p;
}

// Seated, knees drawn up in front of her.
Pose KneesUp() {
  Pose p = Seated();
  p.legs[0] = {{36.2, 112}, {36.2, 108}, {36.0, 127.5}, Foot::kFront, true};
  p.legs[1] = {{43.8, 112}, {43.8, 108}, {44.0, 127.5}, Foot::kFront, true};
  p.arms[0] = {{26, 55}, {32.2, 61}};
  p.arms[1] = {{54, 55}, {47.8, 61}};
  p.eyes = Eyes::kShut;
  p.mouth = Mouth::kOuch;
  return p;
}

Pose FramePose(int index) {
  Pose p = StandingPose();
  switch (index) {
    case 0:  // standing, gentle smile
      break;
    case 1:
      p.eyes = Eyes::kHappy;
      p.mouth = Mouth::kOpenSmile;
      break;
    case 2:
      p.eyes = Eyes::kHappy;
      p.mouth = Mouth::kOpenSmile;
      HandsInFront(p, 76, 2.2);
      break;
    case 3:
      p.eyes = Eyes::kHappy;
      p.mouth = Mouth::kBroadSmile;
      p.shoulder_lift = 3;
      p.head_drop = 1.5;
      p.head_tilt = 9;
      p.blush = true;
      HandsInFront(p, 73, 1.2);
      break;
    case 4:
      p = Mirrored(PassRight());
      break;
    case 5:
      p = StepLeft();
      break;
    case 6:
      p = PassRight();
      break;
    case 7:
      p = Mirrored(StepLeft());
      break;
    case 8:  // the hem starts to sway
      p.skirt.sway = 1.6;
      p.skirt.wave = 0.8;
      p.skirt.lift_right = 1.5;
      p.hair.lift = 0.05;
      break;
    case 9:  // startled, arms out
      p.eyes = Eyes::kWide;
      p.mouth = Mouth::kOh;
      p.arms[0] = {{22.4, 54}, {16.5, 64}};
      p.arms[1] = {{57.6, 54}, {63.5, 64}};
      p.skirt.sway = -2;
      p.skirt.lift_left = 3;
      p.skirt.lift_right = 2;
      p.skirt.wave = 1;
      p.hair.lift = 0.12;
      break;
    case 10:  // the skirt lifts at the sides, she holds the front down
      p.eyes = Eyes::kWide;
      p.mouth = Mouth::kWavy;
      HoldSkirt(p, 75);
      p.skirt.lift_left = 5;
      p.skirt.lift_right = 5;
      p.skirt.wave = 0.6;
      p.hair.lift = 0.25;
      p.hair.phase = 40;
      break;
    case 11:
      p.eyes = Eyes::kWide;
      p.mouth = Mouth::kWavy;
      p.blush = true;
      HoldSkirt(p, 76);
      p.skirt.lift_left = 8;
      p.skirt.lift_right = 8;
      p.skirt.wave = 1;
      p.skirt.phase = 60;
      p.hair.lift = 0.45;
      p.hair.phase = 100;
      break;
    case 12:
      p.eyes = Eyes::kShut;
      p.mouth = Mouth::kOuch;
      p.blush = true;
      HoldSkirt(p, 77);
      p.skirt.lift_left = 11;
      p.skirt.lift_right = 11;
      p.skirt.wave = 1.5;
      p.skirt.phase = 120;
      p.hair.lift = 0.75;
      p.hair.phase = 160;
      break;
    case 13:
    case 14:
    case 15: {  // billowing: the flaps rise and fall in turn
      const int k = index - 13;
      p.eyes = Eyes::kShut;
      p.mouth = Mouth::kOuch;
      p.blush = true;
      HoldSkirt(p, 77);
      const double lifts[3][2] = {{13, 10}, {10, 14}, {12, 12}};
      p.skirt.lift_left = lifts[k][0];
      p.skirt.lift_right = lifts[k][1];
      p.skirt.wave = 2;
      p.skirt.phase = 120.0 * k;
      p.hair.lift = 0.85 + 0.05 * k;
      p.hair.phase = 120.0 * k;
      break;
    }
    case 16:  // the wind drops
      p.eyes = Eyes::kOpen;
      p.mouth = Mouth::kOh;
      p.blush = true;
      HoldSkirt(p, 76);
      p.skirt.lift_left = 4;
      p.skirt.lift_right = 3;
      p.skirt.wave = 1;
      p.skirt.phase = 200;
      p.hair.lift = 0.3;
      p.hair.phase = 300;
      break;
    case 17:  // settled, blushing
      p.eyes = Eyes::kOpen;
      p.mouth = Mouth::kWavy;
      p.blush = true;
      HandsInFront(p, 78, 1.6);
      p.skirt.sway = 0.6;
      p.hair.lift = 0.06;
      break;
    case 18:
      p.eyes = Eyes::kHappy;
      p.mouth = Mouth::kWavy;
      p.blush = true;
      HandsInFront(p, 76, 1.6);
      break;
    case 19:  // her foot slides away
      p.eyes = Eyes::kWide;
      p.mouth = Mouth::kOh;
      p.body = {-2, 2};
      p.head_tilt = -8;
      p.legs[0] = {{35.4, 85}, {34.6, 107}, {35.2, 128}, Foot::kFront, false};
      p.legs[1] = {{44.6, 85}, {51, 104}, {58.5, 121}, Foot::kRaised, false};
      p.arms[0] = {{21.5, 52}, {16.5, 43}};
      p.arms[1] = {{58.5, 52}, {63.5, 45}};
      p.skirt.sway = 2;
      p.hair.lift = 0.15;
      break;
    case 20:  // feet fly up
      p.eyes = Eyes::kWide;
      p.mouth = Mouth::kOh;
      p.body = {0, 8};
      // In the air her legs swing forward from under the skirt, which still
      // covers her; the feet have left the ground.
      p.legs[0] = {{36, 94}, {34, 106}, {32.5, 115}, Foot::kFront, false};
      p.legs[1] = {{44, 94}, {46, 106}, {47.5, 115}, Foot::kFront, false};
      p.arms[0] = {{19.5, 48}, {10, 41}};
      p.arms[1] = {{60.5, 48}, {70, 41}};
      p.hair.lift = 0.3;
      break;
    case 21:  // falling backwards
      p.eyes = Eyes::kShut;
      p.mouth = Mouth::kOh;
      p.body = {0, 20};
      p.head_tilt = -6;
      // Her feet point at the viewer now: the soles show under the hem.
      p.legs[0] = {{36, 100}, {34.5, 106}, {33.5, 113}, Foot::kSole, false};
      p.legs[1] = {{44, 100}, {45.5, 106}, {46.5, 113}, Foot::kSole, false};
      p.arms[0] = {{21, 46}, {14, 34}};
      p.arms[1] = {{59, 46}, {66, 34}};
      p.hair.lift = 0.55;
      p.hair.phase = 90;
      break;
    case 22:  // nearly on the ground
      p.eyes = Eyes::kShut;
      p.mouth = Mouth::kOh;
      p.body = {0, 34};
      p.skirt.hem_half = 24;
      p.legs[0] = {{36, 113}, {34, 119}, {32, 125}, Foot::kSole, false};
      p.legs[1] = {{44, 113}, {46, 119}, {48, 125}, Foot::kSole, false};
      p.arms[0] = {{20, 50}, {12, 46}};
      p.arms[1] = {{60, 50}, {68, 46}};
      p.hair.lift = 0.45;
      p.hair.phase = 200;
      break;
    case 23:  // landing, seated, legs up
      p = Seated();
      p.eyes = Eyes::kShut;
      p.mouth = Mouth::kOuch;
      // Knees up in front of her as she bumps down, feet still off the ground.
      p.legs[0] = {{36, 114}, {34.6, 104}, {33.4, 121}, Foot::kRaised, true};
      p.legs[1] = {{44, 114}, {45.4, 104}, {46.6, 121}, Foot::kRaised, true};
      p.arms[0] = {{20, 52}, {11, 56}};
      p.arms[1] = {{60, 52}, {69, 56}};
      p.hair.lift = 0.2;
      break;
    case 24:
      p = KneesUp();
      break;
    case 25:
      p = KneesUp();
      p.eyes = Eyes::kOneOpen;
      p.mouth = Mouth::kWavy;
      break;
    case 26:
      p = KneesUp();
      p.eyes = Eyes::kLookUp;
      p.mouth = Mouth::kWavy;
      p.head_tilt = -4;
      break;
    case 27:  // legs thrown apart, arms up
      p = Seated();
      p.skirt.hem_half = 17;
      p.eyes = Eyes::kWide;
      p.mouth = Mouth::kOh;
      p.legs[0] = {{37, 124}, {24, 127}, {12, 128}, Foot::kSideways, false};
      p.legs[1] = {{43, 124}, {56, 127}, {68, 128}, Foot::kSideways, false};
      p.arms[0] = {{22, 44}, {19, 31}};
      p.arms[1] = {{58, 44}, {61, 31}};
      break;
    case 28:  // holding the skirt down between her knees, embarrassed grin
      p = Seated();
      p.skirt.hem_half = 18;
      p.eyes = Eyes::kHappy;
      p.mouth = Mouth::kGrin;
      p.blush = true;
      p.legs[0] = {{37, 124}, {22, 117}, {15, 128}, Foot::kFront, false};
      p.legs[1] = {{43, 124}, {58, 117}, {65, 128}, Foot::kFront, false};
      HoldSkirt(p, 75);
      break;
    default:
      throw std::out_of_range("no such frame");
  }
  return p;
}

Pose IconPose(int index) {
  Pose p = StandingPose();
  switch (index) {
    case 0:
      p.mouth = Mouth::kOpenSmile;
      break;
    case 1:
      p.mouth = Mouth::kSmile;
      break;
    case 2:
      p.eyes = Eyes::kHappy;
      p.mouth = Mouth::kSmile;
      break;
    case 3:
      p.eyes = Eyes::kLookUp;
      p.mouth = Mouth::kSmile;
      p.head_drop = 2.5;
      p.blush = true;
      break;
    case 4:
      p.eyes = Eyes::kHappy;
      p.mouth = Mouth::kBroadSmile;
      break;
    case 5:
      p.eyes = Eyes::kShut;
      p.mouth = Mouth::kBroadSmile;
      p.blush = true;
      break;
    default:
      throw std::out_of_range("no such icon");
  }
  return p;
}

FrameGrid RenderFrame(int index) {
  Canvas canvas(kFrameWidth, kFrameHeight);
  DrawFigure(canvas, FramePose(index), Xform{});
  FrameGrid grid{};
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) grid[y][x] = static_cast<std::uint8_t>(canvas.At(x, y));
  }
  return grid;
}

// The 16x16 icons, drawn by hand: at this size every pixel of the face
// counts, and a scaled-down drawing loses the expression. One character a
// pixel: a colour of the standard 16-colour palette (0-9, a-f; the same
// indices as the frames use for hair, skin, uniform and blouse) or '.' where
// the icon is transparent. Hair band 7, hair d with its shade 5, skin b, eyes
// 0 with a 1 iris, uniform c, blouse f, neckerchief and blush 9.
// clang-format off
const std::array<std::array<const char*, 16>, kIconCount> kSmallIcons = {{
    // 181: eyes open, mouth open
    {
        "....00000000....",
        "..007777777700..",
        ".07dddddddddd70.",
        ".0dddddddddddd0.",
        "0ddddddddddddd50",
        "0dddbddbbddbdd50",
        "0ddbbbbbbbbbbd50",
        "0ddb00bbbb00bd50",
        "0ddb01bbbb01bd50",
        "0ddbbbbbbbbbbd50",
        "0ddbbb0000bbbd50",
        "0d5bbb0990bbb5d0",
        "0d50bbb00bbb05d0",
        "0d5cc00bb00cc5d0",
        "0ccccff99ffcccc0",
        "0cccf799997fccc0",
    },
    // 182: eyes open, closed-mouth smile
    {
        "....00000000....",
        "..007777777700..",
        ".07dddddddddd70.",
        ".0dddddddddddd0.",
        "0ddddddddddddd50",
        "0dddbddbbddbdd50",
        "0ddbbbbbbbbbbd50",
        "0ddb00bbbb00bd50",
        "0ddb01bbbb01bd50",
        "0ddbbbbbbbbbbd50",
        "0ddbbb0bb0bbbd50",
        "0d5bbbb00bbbb5d0",
        "0d50bbbbbbbb05d0",
        "0d5cc00bb00cc5d0",
        "0ccccff99ffcccc0",
        "0cccf799997fccc0",
    },
    // 183: eyes closed, smile
    {
        "....00000000....",
        "..007777777700..",
        ".07dddddddddd70.",
        ".0dddddddddddd0.",
        "0ddddddddddddd50",
        "0dddbddbbddbdd50",
        "0ddbbbbbbbbbbd50",
        "0ddbb00bb00bbd50",
        "0dd0bb0bb0bb0d50",
        "0ddbbbbbbbbbbd50",
        "0ddbbb0bb0bbbd50",
        "0d5bbbb00bbbb5d0",
        "0d50bbbbbbbb05d0",
        "0d5cc00bb00cc5d0",
        "0ccccff99ffcccc0",
        "0cccf799997fccc0",
    },
    // 184: head lowered, looking up, blushing
    {
        "................",
        "....00000000....",
        "..007777777700..",
        ".07dddddddddd70.",
        ".0dddddddddddd0.",
        "0ddddddddddddd50",
        "0dddbddbbddbdd50",
        "0ddbbbbbbbbbbd50",
        "0ddb01bbbb01bd50",
        "0ddbffbbbbffbd50",
        "0dd99bbbbbb99d50",
        "0d5bbbb00bbbb5d0",
        "0d50bbbbbbbb05d0",
        "0d5cc000000cc5d0",
        "0ccccff99ffcccc0",
        "0cccf799997fccc0",
    },
    // 185: eyes closed, laughing
    {
        "....00000000....",
        "..007777777700..",
        ".07dddddddddd70.",
        ".0dddddddddddd0.",
        "0ddddddddddddd50",
        "0dddbddbbddbdd50",
        "0ddbbbbbbbbbbd50",
        "0ddbb00bb00bbd50",
        "0dd0bb0bb0bb0d50",
        "0ddbbbbbbbbbbd50",
        "0ddbb000000bbd50",
        "0d5bb099990bb5d0",
        "0d50bb0000bb05d0",
        "0d5cc00bb00cc5d0",
        "0ccccff99ffcccc0",
        "0cccf799997fccc0",
    },
    // 186: eyes squeezed shut, laughing, blushing
    {
        "....00000000....",
        "..007777777700..",
        ".07dddddddddd70.",
        ".0dddddddddddd0.",
        "0ddddddddddddd50",
        "0dddbddbbddbdd50",
        "0ddb0bbbbbb0bd50",
        "0ddbb00bb00bbd50",
        "0ddb0bbbbbb0bd50",
        "0dd99bbbbbb99d50",
        "0ddbb000000bbd50",
        "0d5bb099990bb5d0",
        "0d50bb0000bb05d0",
        "0d5cc00bb00cc5d0",
        "0ccccff99ffcccc0",
        "0cccf799997fccc0",
    },
}};
// clang-format on

IconImage SmallIcon(int index) {
  IconImage icon;
  icon.size = 16;
  for (const char* row : kSmallIcons[static_cast<size_t>(index)]) {
    if (std::strlen(row) != 16) throw std::logic_error("a 16x16 icon row is not 16 pixels");
    for (const char* c = row; *c; ++c) {
      const bool clear = *c == '.';
      const int colour = clear ? 0 : std::stoi(std::string(1, *c), nullptr, 16);
      icon.pixels.push_back(static_cast<std::uint8_t>(colour));
      icon.opaque.push_back(clear ? 0 : 1);
    }
  }
  return icon;
}

IconImage RenderIcon(int index, int size) {
  if (size == 16) return SmallIcon(index);
  Canvas canvas(size, size);
  // Head and shoulders: figure rows 0..48 fill the square. At icon sizes the
  // parts meet without outlines of their own, which would swamp the colours;
  // only the silhouette keeps its black edge.
  const double scale = size / 48.0;
  const Xform place{scale, 0, 0, scale, size / 2.0 - 40 * scale, 0.2};
  canvas.set_outline_mode(OutlineMode::kSilhouette);
  DrawBust(canvas, IconPose(index), place, FaceSize::kIcon32);
  IconImage icon;
  icon.size = size;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      icon.pixels.push_back(static_cast<std::uint8_t>(canvas.At(x, y)));
      icon.opaque.push_back(canvas.Covered(x, y) ? 1 : 0);
    }
  }
  return icon;
}

// The program icon's large images: the bust of icon 181 (IconPose(0)), the
// parts outlined as in the frames. Above 48 the features are drawn as shapes,
// with outlines and lines as heavy as the frames' are at their scale; up to 256
// at twice the size, then each 2x2 block becomes one pixel, so that the edges
// blend. A larger picture has pixels enough for its edges (and its drawing at
// twice the size would take four times as long).
RgbaImage RenderProgramIcon(int size) {
  const bool shapes = size > 48;
  const int supersample = shapes && size <= 256 ? 2 : 1;
  const int drawn = size * supersample;
  Canvas canvas(drawn, drawn);
  const double scale = drawn / 48.0;
  if (shapes) {
    canvas.set_outline_width(static_cast<int>(scale * 0.45 + 0.5));
    canvas.set_line_width(scale);
  }
  const Xform place{scale, 0, 0, scale, drawn / 2.0 - 40 * scale, 0.2 * drawn / 32.0};
  DrawBust(canvas, IconPose(0), place, shapes ? FaceSize::kDrawn : FaceSize::kFrame);
  RgbaImage image;
  image.size = size;
  image.rgba.reserve(static_cast<size_t>(size * size * 4));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int r = 0, g = 0, b = 0, covered = 0;
      for (int dy = 0; dy < supersample; ++dy) {
        for (int dx = 0; dx < supersample; ++dx) {
          const int px = x * supersample + dx;
          const int py = y * supersample + dy;
          if (!canvas.Covered(px, py)) continue;
          const Rgb& c = kIconColours[static_cast<size_t>(canvas.At(px, py))];
          r += c.r;
          g += c.g;
          b += c.b;
          ++covered;
        }
      }
      const int samples = supersample * supersample;
      const int divisor = covered > 0 ? covered : 1;
      image.rgba.push_back(static_cast<std::uint8_t>((r + divisor / 2) / divisor));
      image.rgba.push_back(static_cast<std::uint8_t>((g + divisor / 2) / divisor));
      image.rgba.push_back(static_cast<std::uint8_t>((b + divisor / 2) / divisor));
      image.rgba.push_back(static_cast<std::uint8_t>((255 * covered + samples / 2) / samples));
    }
  }
  return image;
}

// The program icon on an opaque square for masks of any shape.
RgbaImage RenderMaskableIcon(int size) {
  // The bust stands on the bottom edge, centred, so that a launcher's mask cuts it off below
  // the shoulders as a portrait is cut off, and its head and face lie in the circle of 80 %
  // of the side that every mask keeps.
  const int bust_size = size * 7 / 10;
  const RgbaImage bust = RenderProgramIcon(bust_size);
  const int left = (size - bust_size) / 2;
  const int top = size - bust_size;
  const int back[3] = {kAppIconBackground.r, kAppIconBackground.g, kAppIconBackground.b};
  RgbaImage image;
  image.size = size;
  image.rgba.resize(static_cast<size_t>(size * size * 4));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      std::uint8_t* out = &image.rgba[static_cast<size_t>(y * size + x) * 4];
      const bool inside = x >= left && x < left + bust_size && y >= top;
      const std::uint8_t* in = inside ? bust.At(x - left, y - top) : nullptr;
      const int alpha = in != nullptr ? in[3] : 0;
      for (int c = 0; c < 3; ++c) {
        const int over = in != nullptr ? in[c] : 0;
        out[c] = static_cast<std::uint8_t>((over * alpha + back[c] * (255 - alpha) + 127) / 255);
      }
      out[3] = 255;
    }
  }
  return image;
}

}  // namespace

const RgbaImage& AppIconImage(int size, bool maskable) {
  static const auto* images = [] {
    auto* all = new std::array<RgbaImage, kAppIconSizes.size() * 2>;
    for (size_t i = 0; i < kAppIconSizes.size(); ++i) {
      (*all)[2 * i] = RenderProgramIcon(kAppIconSizes[i]);
      (*all)[2 * i + 1] = RenderMaskableIcon(kAppIconSizes[i]);
    }
    return all;
  }();
  for (size_t i = 0; i < kAppIconSizes.size(); ++i) {
    if (kAppIconSizes[i] == size) return (*images)[2 * i + (maskable ? 1 : 0)];
  }
  throw std::out_of_range("no such app icon image");
}

const RgbaImage& ProgramIconImage(int size) {
  static const auto* images = [] {
    auto* both = new std::array<RgbaImage, 2>;
    (*both)[0] = RenderProgramIcon(48);
    (*both)[1] = RenderProgramIcon(256);
    return both;
  }();
  if (size != 48 && size != 256) throw std::out_of_range("no such program icon image");
  return (*images)[size == 48 ? 0 : 1];
}

const FrameGrid& WalkerFrame(int index) {
  static const auto* frames = [] {
    auto* all = new std::array<FrameGrid, kFrameCount>;
    for (int f = 0; f < kFrameCount; ++f) (*all)[f] = RenderFrame(f);
    return all;
  }();
  if (index < 0 || index >= kFrameCount) throw std::out_of_range("no such frame");
  return (*frames)[index];
}

const IconImage& PreviewIcon(int index, int size) {
  static const auto* icons = [] {
    auto* all = new std::array<std::array<IconImage, 2>, kIconCount>;
    for (int i = 0; i < kIconCount; ++i) {
      (*all)[i][0] = RenderIcon(i, 32);
      (*all)[i][1] = RenderIcon(i, 16);
    }
    return all;
  }();
  if (index < 0 || index >= kIconCount || (size != 32 && size != 16)) {
    throw std::out_of_range("no such icon");
  }
  return (*icons)[index][size == 32 ? 0 : 1];
}

}  // namespace tovarin::art

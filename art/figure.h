// The schoolgirl, composed from named parts. Figure coordinates are frame
// pixels of the standing pose: she is centred on x = 40, her hair starts at the
// top row and her shoes end at the bottom row of the 80x137 box.
#pragma once

#include <array>

#include "raster.h"

namespace tovarin::art {

enum class Eyes {
  kOpen,
  kWide,     // startled
  kHappy,    // closed in a smile
  kShut,     // squeezed shut
  kOneOpen,  // her right eye (viewer's left) still shut
  kLookUp,
};

enum class Mouth {
  kSmile,       // gentle closed smile
  kOpenSmile,   // open, happy
  kBroadSmile,  // wide open, happy
  kOh,          // small round, surprised
  kWavy,        // flustered
  kGrin,        // embarrassed grin showing teeth
  kOuch,        // clenched
};

enum class Foot {
  kFront,     // standing, toe towards the viewer
  kRaised,    // heel lifted, as when stepping off
  kSole,      // the leg points at the viewer: we see the sole
  kSideways,  // leg stretched out to the side on the ground, toe up
};

struct Leg {
  Vec hip, knee, ankle;
  Foot foot = Foot::kFront;
  bool in_front_of_skirt = false;  // seated: shins in front of the skirt
};

struct Arm {
  Vec elbow, hand;  // upper-body coordinates
};

struct Skirt {
  double top = 61;  // waist line
  double hem = 88;  // hem at the front centre
  double waist_half = 10.5;
  double hem_half = 22;
  double curve = 2;      // the hem sits this much higher at the sides
  double sway = 0;       // the hem swings sideways by this much
  double lift_left = 0;  // how far the wind lifts the hem at each side
  double lift_right = 0;
  double wave = 0;   // ripples along a lifted hem
  double phase = 0;  // degrees
};

struct Hair {
  double lift = 0;   // 0 at rest .. 1 blown right up
  double phase = 0;  // degrees, for the flutter of loose ends
};

struct Pose {
  Vec body;              // offset of everything above the legs
  double head_tilt = 0;  // degrees clockwise, about the neck
  double head_drop = 0;  // head sunk between raised shoulders
  double shoulder_lift = 0;
  Eyes eyes = Eyes::kOpen;
  Mouth mouth = Mouth::kSmile;
  bool blush = false;
  Hair hair;
  Skirt skirt;
  std::array<Arm, 2> arms;  // [0] on the viewer's left
  std::array<Leg, 2> legs;  // [0] on the viewer's left
};

// The standing pose, arms at her sides; the other poses start from it.
Pose StandingPose();

// Draws the whole figure, mapped through `place`.
void DrawFigure(Canvas& canvas, const Pose& pose, const Xform& place);

// The face's features: small pictures stamped pixel by pixel at the frames'
// scale (kFrame) and at the 32x32 icons' (kIcon32), or drawn as shapes that
// follow the placement's scale (kDrawn), for the large program icon. kDrawn
// knows the open eyes and the smiles only.
enum class FaceSize { kFrame, kIcon32, kDrawn };

// Head and shoulders only, for the icons of 32x32 and more (the 16x16 ones are
// drawn by hand, pixel by pixel, in poses.cpp).
void DrawBust(Canvas& canvas, const Pose& pose, const Xform& place, FaceSize size);

}  // namespace tovarin::art

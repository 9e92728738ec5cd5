#include "figure.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "art.h"

namespace tovarin::art {
namespace {

// Light falls from the upper left: the far sides of round parts are shaded.
const Vec kLight{-0.6, -0.8};

double Smooth(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

Vec Normalised(Vec v) {
  const double len = Length(v);
  return len > 0 ? v * (1.0 / len) : Vec{0, 1};
}

// ---------------------------------------------------------------------------
// Limbs: chains of tapered capsules shaded as round tubes.

struct Bone {
  Vec a, b;
  double ra, rb;
};

Shape BonesShape(const std::vector<Bone>& bones, double grow = 0) {
  Shape shape = [](Vec) { return false; };
  for (const Bone& bone : bones) {
    shape = Union(shape, Capsule(bone.a, bone.b, bone.ra + grow, bone.rb + grow));
  }
  return shape;
}

// Where a point lies across the nearest bone: -1 on one edge, +1 on the other,
// measured along the light, so > 0 faces the light.
double LitSide(const std::vector<Bone>& bones, Vec p) {
  double best = 1e9;
  double lit = 0;
  for (const Bone& bone : bones) {
    const Vec ab = bone.b - bone.a;
    const double len2 = Dot(ab, ab);
    const double t = len2 > 0 ? std::clamp(Dot(p - bone.a, ab) / len2, 0.0, 1.0) : 0.0;
    const Vec near = Lerp(bone.a, bone.b, t);
    const double r = bone.ra + (bone.rb - bone.ra) * t;
    const double gap = Length(p - near) - r;
    if (gap < best) {
      best = gap;
      lit = Dot(p - near, Normalised(kLight)) / r;
    }
  }
  return lit;
}

Shader TubeShader(std::vector<Bone> bones, int main, int shade, int highlight,
                  double highlight_from = 0.55, double shade_from = -0.4) {
  return [=](Vec p) {
    const double lit = LitSide(bones, p);
    if (lit > highlight_from) return highlight;
    if (lit < shade_from) return shade;
    return main;
  };
}

// ---------------------------------------------------------------------------
// Face features: little hand-drawn pictures stamped onto the face.

struct FaceArt {
  Glyph eye_open, eye_wide, eye_happy, eye_shut, eye_look_up;
  Glyph smile, open_smile, broad_smile, oh, wavy, grin, ouch;
  Glyph blush;
};

const FaceArt& ArtFor(FaceSize size) {
  // clang-format off
  static const FaceArt kFrame = {
      .eye_open = {
          "..0000.",
          ".000000",
          "0ff0000",
          "0ff0000",
          "0000010",
          "0011110",
          ".01110.",
          "..000..",
      },
      .eye_wide = {
          "..000..",
          ".0fff0.",
          "0ff00f0",
          "0f000f0",
          "0ff01f0",
          ".0fff0.",
          "..000..",
      },
      .eye_happy = {
          "..000..",
          ".0...0.",
          "0.....0",
      },
      .eye_shut = {
          "00.....",
          "..000..",
          ".....00",
          "..000..",
          "00.....",
      },
      .eye_look_up = {
          "..0000.",
          ".000000",
          "0ff0000",
          "0f00010",
          "0111110",
          "0fffff0",
          ".00000.",
      },
      .smile = {
          "0....0",
          ".0000.",
      },
      .open_smile = {
          "000000",
          "099990",
          ".0000.",
      },
      .broad_smile = {
          "00000000",
          "09999990",
          ".099990.",
          "..0000..",
      },
      .oh = {
          ".00.",
          "0990",
          "0990",
          ".00.",
      },
      .wavy = {
          ".0..0.",
          "0.00.0",
      },
      .grin = {
          "00000000",
          "0ffffff0",
          ".000000.",
      },
      .ouch = {
          "000000",
          "0ffff0",
          "000000",
      },
      .blush = {
          "..9.9.9",
          ".9.9.9.",
      },
  };
  static const FaceArt kIcon32 = {
      .eye_open = {
          "0000",
          "0f00",
          "0010",
          ".00.",
      },
      .eye_wide = {
          "0000",
          "0f00",
          "0010",
          ".00.",
      },
      .eye_happy = {
          ".00.",
          "0..0",
      },
      .eye_shut = {
          "00..",
          "..00",
          "00..",
      },
      .eye_look_up = {
          "0000",
          "0010",
          "0ff0",
          ".00.",
      },
      .smile = {
          "0..0",
          ".00.",
      },
      .open_smile = {
          "0000",
          "0990",
          ".00.",
      },
      .broad_smile = {
          "000000",
          "099990",
          ".0000.",
      },
      .oh = {
          ".00.",
          "0990",
          ".00.",
      },
      .wavy = {
          ".0.0",
          "0.0.",
      },
      .grin = {
          "000000",
          "0ffff0",
          ".0000.",
      },
      .ouch = {
          "0000",
          "0000",
      },
      .blush = {
          "9.9",
          ".9.",
      },
  };
  // clang-format on
  switch (size) {
    case FaceSize::kIcon32:
      return kIcon32;
    case FaceSize::kFrame:
    case FaceSize::kDrawn:
      break;
  }
  return kFrame;
}

// Head coordinates of the features (the same at every size).
const Vec kEyeLeft{34.5, 23.5};
const Vec kEyeRight{45.5, 23.5};
const Vec kMouth{40, 31};
const Vec kBlushLeft{31.5, 28.5};
const Vec kBlushRight{48.5, 28.5};

// The features of the frames' open eye and smiles as shapes, in head
// coordinates: a tall dark eye with a warm iris low in it and a white shine
// high on the side of the light; the smile a dark curve, the open smile a
// half-round mouth with a red inside.
void DrawDrawnFeatures(Canvas& canvas, const Xform& head, const Pose& pose) {
  if (pose.eyes != Eyes::kOpen) throw std::logic_error("no drawn eyes for this expression");
  for (const Vec eye : {kEyeLeft, kEyeRight}) {
    const Vec centre = eye + Vec{0, 0.2};
    const Shape eyeShape = Ellipse(centre, 3.3, 4.1);
    canvas.Fill(head, eyeShape, Solid(kOutline));
    canvas.Fill(head, Intersect(eyeShape, Ellipse(centre + Vec{0.4, 2.3}, 2.1, 1.6)), Solid(kDark));
    canvas.Fill(head, Ellipse(centre + Vec{-1.1, -1.2}, 1.15, 1.2), Solid(kBlouse));
    canvas.Fill(head, Ellipse(centre + Vec{1.3, 1.9}, 0.4, 0.4), Solid(kBlouse));
  }
  const Vec mouth = kMouth + Vec{0, 0.3};
  switch (pose.mouth) {
    case Mouth::kOpenSmile:
      canvas.Paint(head,
                   Intersect(Ellipse(mouth, 3.1, 2.7), [mouth](Vec p) { return p.y >= mouth.y; }),
                   Solid(kSkinShade));
      break;
    case Mouth::kSmile:
      canvas.Fill(head, Minus(Ellipse(mouth, 3.0, 1.6), Ellipse(mouth - Vec{0, 0.7}, 3.0, 1.6)),
                  Solid(kOutline));
      break;
    default:
      throw std::logic_error("no drawn mouth for this expression");
  }
  if (pose.blush) throw std::logic_error("no drawn blush");
}

void DrawFeatures(Canvas& canvas, const Xform& head, const Pose& pose, FaceSize size) {
  if (size == FaceSize::kDrawn) {
    DrawDrawnFeatures(canvas, head, pose);
    return;
  }
  const FaceArt& art = ArtFor(size);
  auto both = [&](const Glyph& left, const Glyph& right) {
    canvas.Stamp(head, kEyeLeft, left);
    canvas.Stamp(head, kEyeRight, right);
  };
  switch (pose.eyes) {
    case Eyes::kOpen:
      both(art.eye_open, art.eye_open);
      break;
    case Eyes::kWide:
      both(art.eye_wide, art.eye_wide);
      break;
    case Eyes::kHappy:
      both(art.eye_happy, art.eye_happy);
      break;
    case Eyes::kShut:
      both(art.eye_shut, MirrorGlyph(art.eye_shut));
      break;
    case Eyes::kOneOpen:
      both(art.eye_shut, art.eye_open);
      break;
    case Eyes::kLookUp:
      both(art.eye_look_up, art.eye_look_up);
      break;
  }
  const Glyph* mouth = &art.smile;
  switch (pose.mouth) {
    case Mouth::kSmile:
      break;
    case Mouth::kOpenSmile:
      mouth = &art.open_smile;
      break;
    case Mouth::kBroadSmile:
      mouth = &art.broad_smile;
      break;
    case Mouth::kOh:
      mouth = &art.oh;
      break;
    case Mouth::kWavy:
      mouth = &art.wavy;
      break;
    case Mouth::kGrin:
      mouth = &art.grin;
      break;
    case Mouth::kOuch:
      mouth = &art.ouch;
      break;
  }
  canvas.Stamp(head, kMouth + Vec{0, mouth->size() / 2.0 - 1}, *mouth);
  if (pose.blush) {
    canvas.Stamp(head, kBlushLeft, art.blush);
    canvas.Stamp(head, kBlushRight, MirrorGlyph(art.blush));
  }
}

// ---------------------------------------------------------------------------
// Head and hair, in head coordinates (the standing pose's frame pixels).

// The bob of hair behind her head; in the wind its ends blow out and up.
void DrawBackHair(Canvas& canvas, const Xform& head, const Hair& hair) {
  const double l = hair.lift;
  const double flutter = std::sin(Radians(hair.phase));
  // A round crown and straight sides down to the shoulders; the wind shortens
  // the sides as it lifts their ends.
  Shape back = Union(Ellipse({40, 18}, 18, 17.5), Polygon({{22.2, 16},
                                                           {57.8, 16},
                                                           {58.6 + 2 * l, 38 - 6 * l},
                                                           {55 + 2 * l, 44.5 - 8 * l},
                                                           {47, 45 - 4 * l},
                                                           {33, 45 - 4 * l},
                                                           {25 - 2 * l, 44.5 - 8 * l},
                                                           {21.4 - 2 * l, 38 - 6 * l}}));
  if (l > 0) {
    // The ends stream out in one soft lock a side that curls up with the wind
    // and ends in a round tip. Given for her left (the viewer's right) side; at
    // rest the lock lies inside the bob.
    for (int side = 0; side < 2; ++side) {
      const double s = side == 0 ? -1 : 1;
      const double f = s * flutter;
      auto at = [s](Vec p) { return Vec{40 + s * (p.x - 40), p.y}; };
      const Vec root = Lerp({54, 38}, {54, 35}, l);
      const Vec bend = Lerp({55.5, 42}, {63, 40}, l);
      const Vec tip = Lerp({55, 43}, {67.5, 23 + 2.5 * f}, l);
      Vec prev = at(root);
      constexpr int kSteps = 10;
      for (int i = 1; i <= kSteps; ++i) {
        const double t0 = (i - 1.0) / kSteps;
        const double t = static_cast<double>(i) / kSteps;
        const Vec p = at(Lerp(Lerp(root, bend, t), Lerp(bend, tip, t), t));
        back = Union(back, Capsule(prev, p, 4.8 - 1.6 * t0, 4.8 - 1.6 * t));
        prev = p;
      }
    }
  }
  canvas.Paint(head, back, [](Vec p) {
    if (std::abs(p.x - 40) < 13 && p.y > 28) return int{kHairShade};  // behind the neck
    if (p.x > 52) return int{kHairShade};
    return int{kHair};
  });
}

Shape FaceShape() { return Union(Ellipse({40, 21}, 12.8, 13), Ellipse({40, 26.5}, 10.4, 9.2)); }

void DrawFace(Canvas& canvas, const Xform& head) {
  canvas.Paint(head, FaceShape(), [](Vec p) {
    // A little shade on the far side of the jaw.
    if (p.x > 48.5 && p.y > 29 && p.y + (p.x - 48.5) * 0.8 > 31.5) return int{kSkinShade};
    return int{kSkin};
  });
}

// The lower edge of the fringe: clumps 4.6 pixels wide, parted in the middle.
double FringeEdge(double x, double lift) {
  const double d = x - 40;
  if (std::abs(d) > 13.4) return 40.0;
  const double k = std::abs(d) / 5.2;
  const double f = k - std::floor(k);
  const double clump = 1 - (2 * f - 1) * (2 * f - 1);  // round-ended locks of fringe
  return 14.6 + (3.8 - 3.0 * lift) * clump - 2.0 * lift;
}

void DrawHairCap(Canvas& canvas, const Xform& head, const Hair& hair) {
  const double lift = hair.lift;
  Shape cap = Intersect(Ellipse({40, 17.4}, 18, 16.9),
                        [lift](Vec p) { return p.y < FringeEdge(p.x, lift); });
  canvas.Paint(head, cap, [](Vec p) {
    const double d = std::abs(p.x - 40);
    if (d < 13.4 && p.y > 7) {
      const double k = d / 5.2;
      const double f = k - std::floor(k);
      if ((f < 0.07 || f > 0.93) && d > 1 && p.y > 9) return int{kHairShade};  // between locks
    }
    if (d < 0.6 && p.y > 7 && p.y < 9.5) return int{kHairParting};
    const double r = Length(Vec{(p.x - 40) / 18, (p.y - 18) / 17});
    if (r > 0.78 && r < 0.86 && p.x < 40 && p.y < 12 && p.y > 5) return int{kSkinShade};  // shine
    if (p.x > 50) return int{kHairShade};
    return int{kHair};
  });
  // The hair band over the top of her head.
  Shape band =
      Intersect(Intersect(Minus(Ellipse({40, 19.6}, 17.6, 16.4), Ellipse({40, 21.4}, 16.6, 14.6)),
                          Ellipse({40, 17.4}, 17.4, 16.4)),
                [](Vec p) { return p.y < 14; });
  canvas.Paint(head, band, Solid(kHairBand));
}

// The locks in front of her ears; the wind swings them outwards.
void DrawSideLocks(Canvas& canvas, const Xform& head, const Hair& hair) {
  for (int side = 0; side < 2; ++side) {
    const double s = side == 0 ? -1 : 1;
    auto mirror = [s](Vec p) { return Vec{40 + s * (40 - p.x), p.y}; };
    // In the wind the lower part of each lock bends outwards and up.
    const double flutter = 1 + 0.25 * std::sin(Radians(hair.phase + side * 90));
    auto bend = [&](Vec p) {
      const double t = std::clamp((p.y - 13) / 31, 0.0, 1.0);
      const double l = hair.lift * flutter;
      return Vec{p.x - 10 * l * t * t, p.y - 10 * l * t * t};
    };
    std::vector<Vec> pts;
    for (Vec p : {Vec{22, 13}, Vec{30, 13}, Vec{29.9, 20}, Vec{29.6, 26}, Vec{29.2, 33},
                  Vec{28.6, 40}, Vec{27.9, 43}, Vec{26, 44.6}, Vec{24, 43.3}, Vec{23.2, 40},
                  Vec{21.8, 33}, Vec{21.5, 24}}) {
      pts.push_back(mirror(bend(p)));
    }
    canvas.Paint(head, Polygon(pts), [s](Vec p) {
      const double inner = s < 0 ? p.x - 25.6 : 54.4 - p.x;
      if (std::abs(inner) < 0.5 && p.y > 18 && p.y < 38) return int{kHairShade};
      return int{kHair};
    });
  }
}

void DrawHead(Canvas& canvas, const Xform& head, const Pose& pose, FaceSize size) {
  DrawFace(canvas, head);
  DrawFeatures(canvas, head, pose, size);
  DrawHairCap(canvas, head, pose.hair);
  DrawSideLocks(canvas, head, pose.hair);
}

// ---------------------------------------------------------------------------
// Torso: neck, blouse, sailor collar, neckerchief.

Vec Shoulder(int side, double lift) { return {side == 0 ? 27.4 : 52.6, 42.5 - lift}; }

void DrawTorso(Canvas& canvas, const Xform& upper, double lift) {
  canvas.Paint(upper, Rect(36.4, 30, 43.6, 40),
               [](Vec p) { return p.y < 37.5 ? int{kSkinShade} : int{kSkin}; });
  const double l = lift;
  canvas.Paint(upper,
               Polygon({{34, 35.5},
                        {46, 35.5},
                        {51, 38 - l},
                        {53.6, 41.5 - l},
                        {51.6, 50},
                        {50.6, 64},
                        {29.4, 64},
                        {28.4, 50},
                        {26.4, 41.5 - l},
                        {29, 38 - l}}),
               [](Vec p) {
                 if (p.x > 47.5) return int{kBlouseShade};
                 if (p.y > 57 && std::abs(p.x - 35.5) < 0.6) return int{kBlouseFold};
                 return int{kBlouse};
               });
  Shape collar = Minus(Polygon({{35, 34.5},
                                {29, 37.5 - l},
                                {26, 41.5 - l},
                                {27.8, 45.8},
                                {40, 57},
                                {52.2, 45.8},
                                {54, 41.5 - l},
                                {51, 37.5 - l},
                                {45, 34.5}}),
                       Polygon({{36.4, 33}, {43.6, 33}, {40, 49.5}}));
  canvas.Paint(upper, collar,
               [](Vec p) { return p.x > 48.5 ? int{kUniformShadow} : int{kUniform}; });
  // The white stripe that runs round the collar's edge.
  canvas.Line(upper, {28.6, 43.6 - l * 0.5}, {40, 54.1}, kBlouse);
  canvas.Line(upper, {51.4, 43.6 - l * 0.5}, {40, 54.1}, kBlouse);
  // Neckerchief: two tails under a knot.
  canvas.Paint(upper,
               Polygon({{37.4, 51},
                        {42.6, 51},
                        {45.8, 60.6},
                        {42.2, 59.2},
                        {40, 61.8},
                        {37.8, 59.2},
                        {34.2, 60.6}}),
               [](Vec p) { return p.x > 41.2 ? int{kDark} : int{kNeckerchief}; });
  canvas.Paint(upper, Ellipse({40, 50.6}, 3.4, 2.8),
               [](Vec p) { return p.x > 41.6 ? int{kDark} : int{kNeckerchief}; });
}

// ---------------------------------------------------------------------------
// Arms: a puffed short sleeve with a uniform cuff, bare arm, round hand.

void DrawArm(Canvas& canvas, const Xform& upper, int side, double lift, const Arm& arm) {
  const Vec s = Shoulder(side, lift);
  std::vector<Bone> bones = {{s, arm.elbow, 3.1, 2.7}, {arm.elbow, arm.hand, 2.7, 2.4}};
  Shape limb = Union(BonesShape(bones), Ellipse(arm.hand, 3.4, 3.5));
  std::vector<Bone> lit = bones;
  lit.push_back({arm.hand, arm.hand, 3.4, 3.4});
  canvas.Paint(upper, limb, TubeShader(lit, kSkin, kSkinShade, kBlouse, 0.62, -0.45));
  const Vec dir = Normalised(arm.elbow - s);
  const Vec end = s + dir * 9.5;
  std::vector<Bone> sleeve_bones = {{s + dir * 0.5, end, 5.4, 4.8}};
  const Shape sleeve = BonesShape(sleeve_bones);
  canvas.Paint(upper, sleeve, TubeShader(sleeve_bones, kBlouse, kBlouseShade, kBlouse, 2, -0.35));
  const Shape cuff = Intersect(sleeve, [s, dir](Vec p) { return Dot(p - s, dir) > 7.0; });
  canvas.Paint(upper, cuff, TubeShader(sleeve_bones, kUniform, kUniformShadow, kUniform, 2, -0.3));
}

// ---------------------------------------------------------------------------
// Legs: bare thigh and calf, a sock over the lower shin, a loafer.

std::vector<Bone> LegBones(const Leg& leg) {
  const Vec calf = Lerp(leg.knee, leg.ankle, 0.3);
  return {{leg.hip, leg.knee, 5.3, 4.3}, {leg.knee, calf, 4.3, 4.5}, {calf, leg.ankle, 4.5, 2.9}};
}

// `hem_shadow` is how far down the skirt's shadow falls on the thigh.
void DrawLeg(Canvas& canvas, const Xform& place, const Leg& leg, double hem_shadow) {
  const std::vector<Bone> bones = LegBones(leg);
  const Shader tube = TubeShader(bones, kLegSkin, kLegShade, kLegHighlight, 0.62, -0.62);
  canvas.Paint(place, BonesShape(bones),
               [tube, hem_shadow](Vec p) { return p.y < hem_shadow ? int{kLegShade} : tube(p); });
  // Sock from a little below the calf down to the ankle.
  const Vec top = Lerp(leg.knee, leg.ankle, 0.42);
  const Vec dir = Normalised(leg.ankle - leg.knee);
  const std::vector<Bone> sock_bones = {{top, leg.ankle, 4.3, 3.2},
                                        {leg.ankle, leg.ankle + dir * 2.5, 3.2, 3.0}};
  canvas.Paint(place, BonesShape(sock_bones),
               TubeShader(sock_bones, kSock, kSockShade, kSock, 2, -0.35));
  // Shoe.
  Shape shoe;
  Vec centre;
  switch (leg.foot) {
    case Foot::kFront:
      centre = leg.ankle + Vec{0, 4.6};
      shoe = Ellipse(centre, 5.2, 3.7);
      break;
    case Foot::kRaised:
      // Heel up, toe down: seen from the front the shoe is short and deep.
      centre = leg.ankle + Vec{0, 3.9};
      shoe = Ellipse(centre, 4.2, 3.7);
      break;
    case Foot::kSole:
      centre = leg.ankle + dir * 2.5;
      shoe = Ellipse(centre, 4.4, 5.6);
      break;
    case Foot::kSideways: {
      centre = leg.ankle + dir * 2.0 + Vec{0, -2.2};
      shoe = Capsule(leg.ankle + dir * 1.5, centre + Vec{0, -3.0}, 3.4, 3.0);
      break;
    }
  }
  const bool sole = leg.foot == Foot::kSole;
  canvas.Paint(place, shoe, [centre, sole](Vec p) {
    const Vec off = p - centre;
    if (sole && off.y > 1.6 && off.y < 2.6) return int{kOutline};  // the heel
    if (Dot(off, Normalised(kLight)) > 2.0) return int{kSkinShade};
    return int{kShoe};
  });
}

// ---------------------------------------------------------------------------
// Skirt: a pleated cone given as a surface so the wind can bend it.

Vec SkirtPoint(const Skirt& k, double u, double v, double lift_scale) {
  const double lift = (u < 0 ? k.lift_left : k.lift_right) * lift_scale;
  const double edge = Smooth(0.3, 1.0, std::abs(u));
  const double side = u < 0 ? -1 : 1;
  const double half = k.waist_half + (k.hem_half - k.waist_half) * v;
  const double vv = v * v;
  const double x = 40 + u * half + k.sway * vv + side * lift * 0.8 * edge * vv;
  const double y = k.top + (k.hem - k.top) * v - k.curve * u * u * v - lift * edge * vv +
                   k.wave * std::sin(Radians(k.phase) + std::abs(u) * 9) * edge * vv;
  return {x, y};
}

// The inside of the back of the skirt, seen where the wind lifts the front.
void DrawSkirtBack(Canvas& canvas, const Xform& upper, const Skirt& skirt) {
  canvas.PaintSurface(
      upper, [&](double u, double v) { return SkirtPoint(skirt, u, v, 0.35); },
      [](double, double, bool) { return int{kUniformShadow}; });
}

void DrawSkirt(Canvas& canvas, const Xform& upper, const Skirt& skirt) {
  canvas.PaintSurface(
      upper, [&](double u, double v) { return SkirtPoint(skirt, u, v, 1.0); },
      [](double u, double v, bool back) {
        if (back) return int{kUniformShadow};
        if (v < 0.08) return int{kUniform};
        const double p = (u + 1) * 3.5;
        const double f = p - std::floor(p);
        if (f < 0.17 && v > 0.15) return int{kUniformShadow};  // pleat
        if (u > 0.72) return int{kUniformShadow};
        return int{kUniform};
      });
}

}  // namespace

Pose StandingPose() {
  Pose pose;
  pose.arms[0] = {{25.8, 57}, {24.4, 72}};
  pose.arms[1] = {{54.2, 57}, {55.6, 72}};
  pose.legs[0] = {{35.4, 83}, {35.6, 106}, {35.9, 127.5}, Foot::kFront, false};
  pose.legs[1] = {{44.6, 83}, {44.4, 106}, {44.1, 127.5}, Foot::kFront, false};
  return pose;
}

void DrawFigure(Canvas& canvas, const Pose& pose, const Xform& place) {
  const Xform upper = Xform::Translate(pose.body).Then(place);
  const Xform head = Xform::Translate({0, pose.head_drop})
                         .Then(Xform::Rotate(pose.head_tilt, {40, 36}))
                         .Then(upper);
  DrawBackHair(canvas, head, pose.hair);
  DrawSkirtBack(canvas, upper, pose.skirt);
  for (const Leg& leg : pose.legs) {
    const double u = (leg.hip.x - 40) / pose.skirt.hem_half;
    const double hem = pose.body.y + pose.skirt.hem - pose.skirt.curve * u * u;
    if (!leg.in_front_of_skirt) DrawLeg(canvas, place, leg, hem + 0.5);
  }
  DrawTorso(canvas, upper, pose.shoulder_lift);
  DrawSkirt(canvas, upper, pose.skirt);
  for (const Leg& leg : pose.legs) {
    if (leg.in_front_of_skirt) DrawLeg(canvas, place, leg, -1e9);
  }
  for (int side = 0; side < 2; ++side) {
    DrawArm(canvas, upper, side, pose.shoulder_lift, pose.arms[side]);
  }
  DrawHead(canvas, head, pose, FaceSize::kFrame);
}

void DrawBust(Canvas& canvas, const Pose& pose, const Xform& place, FaceSize size) {
  const Xform head = Xform::Translate({0, pose.head_drop})
                         .Then(Xform::Rotate(pose.head_tilt, {40, 36}))
                         .Then(place);
  DrawBackHair(canvas, head, pose.hair);
  DrawTorso(canvas, place, pose.shoulder_lift);
  for (int side = 0; side < 2; ++side) {
    DrawArm(canvas, place, side, pose.shoulder_lift, pose.arms[side]);
  }
  DrawHead(canvas, head, pose, size);
}

}  // namespace tovarin::art

/*
 * Turns shapes, held as inside-or-outside functions that can be nested, into palette pixels.
 * Painting maps each pixel centre back through the inverse transform, builds a mask, erodes it to
 * find the outline and then stores the colours. Surfaces go the other way, scattering samples
 * forward onto the grid before the same outline step. Painted pixels are also recorded in
 * covered_, which silhouette outlines consult, so the order of the calls shapes the result.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace tovarin::art {

double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double Length(Vec a) { return std::sqrt(Dot(a, a)); }
Vec Lerp(Vec a, Vec b, double t) { return a + (b - a) * t; }

Xform Xform::Translate(Vec by) { return {1, 0, 0, 1, by.x, by.y}; }

Xform Xform::Rotate(double degrees, Vec pivot) {
  const double r = degrees * std::numbers::pi / 180.0;
  const double cs = std::cos(r);
  const double sn = std::sin(r);
  // Rotate about the pivot: p' = R (p - pivot) + pivot.
  return {cs,
          -sn,
          sn,
          cs,
          pivot.x - cs * pivot.x + sn * pivot.y,
          pivot.y - sn * pivot.x - cs * pivot.y};
}

Xform Xform::Scale(double factor, Vec pivot) {
  return {factor, 0, 0, factor, pivot.x * (1 - factor), pivot.y * (1 - factor)};
}

Vec Xform::operator()(Vec p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }

// The determinant must not be zero, so a Scale by 0 has no inverse.
Xform Xform::Inverse() const {
  const double det = a * d - b * c;
  const double ia = d / det;
  const double ib = -b / det;
  const double ic = -c / det;
  const double id = a / det;
  return {ia, ib, ic, id, -(ia * tx + ib * ty), -(ic * tx + id * ty)};
}

// Order matters: Translate by 5 in x followed by Scale by 2 about the origin yields tx = 10, while
// the reverse order yields 5.
Xform Xform::Then(const Xform& n) const {
  return {n.a * a + n.b * c, n.a * b + n.b * d,          n.c * a + n.d * c,
          n.c * b + n.d * d, n.a * tx + n.b * ty + n.tx, n.c * tx + n.d * ty + n.ty};
}

Shape Ellipse(Vec centre, double rx, double ry) {
  return [=](Vec p) {
    const double dx = (p.x - centre.x) / rx;
    const double dy = (p.y - centre.y) / ry;
    return dx * dx + dy * dy <= 1.0;
  };
}

Shape Capsule(Vec a, Vec b, double ra, double rb) {
  return [=](Vec p) {
    const Vec ab = b - a;
    const double len2 = Dot(ab, ab);
    // Clamping gives the stroke its round ends; with a equal to b, t is 0 and the shape is a disc
    // of radius ra. From (0, 0) to (10, 0) with radii 2 and 4, the point (5, 3) gets t = 0.5 and r
    // = 3, so it is just inside.
    const double t = len2 > 0 ? std::clamp(Dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
    const double r = ra + (rb - ra) * t;
    return Length(p - Lerp(a, b, t)) <= r;
  };
}

// Even-odd rule: each edge crossed on the way from p towards larger x flips the answer, so doubly
// enclosed areas are holes.
Shape Polygon(std::vector<Vec> points) {
  return [pts = std::move(points)](Vec p) {
    bool inside = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      const Vec& u = pts[i];
      const Vec& v = pts[j];
      // An end level with p counts as not beyond it, so a corner shared by two edges is not
      // counted twice, and level edges drop out before the division.
      if ((u.y > p.y) != (v.y > p.y) && p.x < (v.x - u.x) * (p.y - u.y) / (v.y - u.y) + u.x) {
        inside = !inside;
      }
    }
    return inside;
  };
}

Shape Rect(double left, double top, double right, double bottom) {
  return [=](Vec p) { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; };
}

Shape Union(Shape a, Shape b) {
  return [a = std::move(a), b = std::move(b)](Vec p) { return a(p) || b(p); };
}

Shape Minus(Shape a, Shape b) {
  return [a = std::move(a), b = std::move(b)](Vec p) { return a(p) && !b(p); };
}

Shape Intersect(Shape a, Shape b) {
  return [a = std::move(a), b = std::move(b)](Vec p) { return a(p) && b(p); };
}

Shader Solid(int colour) {
  return [colour](Vec) { return colour; };
}

Glyph MirrorGlyph(const Glyph& glyph) {
  Glyph out = glyph;
  for (auto& row : out) std::reverse(row.begin(), row.end());
  return out;
}

// covered_ tells empty background from painted index 0, since both hold 0 in pixels_.
Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      pixels_(static_cast<size_t>(width * height), 0),
      covered_(static_cast<size_t>(width * height), 0) {}

void Canvas::Set(int x, int y, int colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[Index(x, y)] = static_cast<std::uint8_t>(colour);
  covered_[Index(x, y)] = 1;
}

void Canvas::Paint(const Xform& place, const Shape& shape, const Shader& shader) {
  PaintMask(place, shape, shader, true);
}

void Canvas::Fill(const Xform& place, const Shape& shape, const Shader& shader) {
  PaintMask(place, shape, shader, false);
}

std::vector<std::uint8_t> Canvas::EdgeOf(const std::vector<std::uint8_t>& mask) const {
  // `inside` starts as every pixel that is not outside and loses its border once a step.
  std::vector<std::uint8_t> inside(mask.size());
  for (size_t i = 0; i < mask.size(); ++i) {
    // In silhouette mode earlier paint counts as inside, so a shape gets no outline where it
    // borders pixels already covered.
    inside[i] = mask[i] || (outline_mode_ == OutlineMode::kSilhouette && covered_[i]);
  }
  std::vector<std::uint8_t> next(mask.size());
  for (int step = 0; step < outline_width_; ++step) {
    auto in = [&](int x, int y) {
      // Off-canvas neighbours count as outside, so a shape cut by the canvas border is outlined
      // there too.
      return x >= 0 && y >= 0 && x < width_ && y < height_ && inside[Index(x, y)];
    };
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        // Results go to a second buffer because each step must see only the state left by the one
        // before. A 5 by 5 square on empty background shrinks to 3 by 3, then to one pixel.
        next[Index(x, y)] =
            in(x, y) && in(x - 1, y) && in(x + 1, y) && in(x, y - 1) && in(x, y + 1) ? 1 : 0;
      }
    }
    std::swap(inside, next);
  }
  std::vector<std::uint8_t> edge(mask.size());
  // Earlier paint may have been eroded as well; testing the mask keeps it out of the outline.
  for (size_t i = 0; i < mask.size(); ++i) edge[i] = mask[i] && !inside[i];
  return edge;
}

void Canvas::PaintMask(const Xform& place, const Shape& shape, const Shader& shader, bool outline) {
  const Xform back = place.Inverse();
  std::vector<std::uint8_t> mask(pixels_.size(), 0);
  std::vector<Vec> local(pixels_.size());
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const Vec p = back({x + 0.5, y + 0.5});
      local[Index(x, y)] = p;
      mask[Index(x, y)] = shape(p) ? 1 : 0;
    }
  }
  const std::vector<std::uint8_t> edge =
      outline ? EdgeOf(mask) : std::vector<std::uint8_t>(mask.size(), 0);
  // Colours go into a copy, so a shader that reads this canvas still sees the picture from before
  // the call.
  std::vector<std::uint8_t> next = pixels_;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      if (!mask[Index(x, y)]) continue;
      next[Index(x, y)] =
          static_cast<std::uint8_t>(edge[Index(x, y)] ? 0 : shader(local[Index(x, y)]));
    }
  }
  for (size_t i = 0; i < mask.size(); ++i) {
    if (mask[i]) covered_[i] = 1;
  }
  pixels_ = std::move(next);
}

void Canvas::Stamp(const Xform& place, Vec centre, const Glyph& glyph) {
  const Vec at = place(centre);
  const int rows = static_cast<int>(glyph.size());
  const int cols = rows ? static_cast<int>(glyph[0].size()) : 0;
  // Rounds to the nearest whole corner: at.x = 10.5 with 3 columns gives floor(9.5) = 9, covering
  // columns 9 to 11. Unlike a bare cast, floor rounds the same way left of 0.
  const int left = static_cast<int>(std::floor(at.x - cols / 2.0 + 0.5));
  const int top = static_cast<int>(std::floor(at.y - rows / 2.0 + 0.5));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < static_cast<int>(glyph[r].size()); ++c) {
      const char ch = glyph[r][c];
      int colour = -1;
      if (ch >= '0' && ch <= '9') colour = ch - '0';
      if (ch >= 'a' && ch <= 'f') colour = ch - 'a' + 10;
      if (colour >= 0) Set(left + c, top + r, colour);
    }
  }
}

void Canvas::PaintSurface(const Xform& place, const std::function<Vec(double, double)>& map,
                          const std::function<int(double, double, bool)>& shader) {
  constexpr int kAcross = 360;
  constexpr int kDown = 240;
  struct Sample {
    double u, v;
    bool back;
  };
  std::vector<std::uint8_t> mask(pixels_.size(), 0);
  std::vector<Sample> hit(pixels_.size());
  std::vector<double> best(pixels_.size(), 0);
  std::vector<Vec> row(kAcross + 1);
  std::vector<Vec> next_row(kAcross + 1);
  auto fill_row = [&](std::vector<Vec>& out, int j) {
    for (int i = 0; i <= kAcross; ++i) out[i] = map(-1.0 + 2.0 * i / kAcross, 1.0 * j / kDown);
  };
  fill_row(row, 0);
  for (int j = 0; j <= kDown; ++j) {
    const double v = 1.0 * j / kDown;
    // The row below is computed ahead because the back test compares heights; the last row has
    // none and counts as front.
    if (j < kDown) fill_row(next_row, j + 1);
    for (int i = 0; i <= kAcross; ++i) {
      const double u = -1.0 + 2.0 * i / kAcross;
      const Vec here = row[i];
      // The cloth shows its back where going down it runs upwards.
      const bool back = j < kDown ? next_row[i].y < here.y - 1e-9 : false;
      const Vec p = place(here);
      const int x = static_cast<int>(std::floor(p.x));
      const int y = static_cast<int>(std::floor(p.y));
      if (x < 0 || y < 0 || x >= width_ || y >= height_) continue;
      // Each pixel takes the sample nearest its centre, except that a fold
      // turned towards the viewer lies over the cloth behind it.
      const double dist = (p.x - x - 0.5) * (p.x - x - 0.5) + (p.y - y - 0.5) * (p.y - y - 0.5);
      const size_t at = static_cast<size_t>(Index(x, y));
      // A front sample never replaces a back one; between samples of the same side the nearer
      // wins. The mask is set only afterwards, as an unset entry marks the first hit.
      if (!mask[at] || (back && !hit[at].back) || (back == hit[at].back && dist < best[at])) {
        hit[at] = {u, v, back};
        best[at] = dist;
      }
      mask[at] = 1;
    }
    std::swap(row, next_row);
  }
  const std::vector<std::uint8_t> edge = EdgeOf(mask);
  std::vector<std::uint8_t> next = pixels_;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      if (!mask[Index(x, y)]) continue;
      const Sample& s = hit[Index(x, y)];
      next[Index(x, y)] =
          static_cast<std::uint8_t>(edge[Index(x, y)] ? 0 : shader(s.u, s.v, s.back));
    }
  }
  for (size_t i = 0; i < mask.size(); ++i) {
    if (mask[i]) covered_[i] = 1;
  }
  pixels_ = std::move(next);
}

void Canvas::Line(const Xform& place, Vec from, Vec to, int colour) {
  const Vec a = place(from);
  const Vec b = place(to);
  if (line_width_ > 1) {
    // Both ends are already placed, hence the identity transform: the width is in canvas pixels
    // however much place scales.
    Fill(Xform{}, Capsule(a, b, line_width_ / 2, line_width_ / 2), Solid(colour));
    return;
  }
  // Two steps per pixel of length keep gaps out, and at least one step avoids dividing by zero
  // when the ends coincide. A length of 3 gives 6 steps and 7 points.
  const int steps = std::max(1, static_cast<int>(std::ceil(Length(b - a) * 2)));
  for (int i = 0; i <= steps; ++i) {
    const Vec p = Lerp(a, b, static_cast<double>(i) / steps);
    Set(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)), colour);
  }
}

}  // namespace tovarin::art

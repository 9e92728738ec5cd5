// A tiny vector-to-palette rasteriser: shapes are described in floating-point
// coordinates, placed with an affine transform and painted into a grid of
// colour indices. Every painted shape gets a one-pixel outline of index 0
// along its edge, which gives the artwork its cartoon look.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tovarin::art {

struct Vec {
  double x = 0;
  double y = 0;
};

inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
inline Vec operator*(Vec a, double s) { return {a.x * s, a.y * s}; }
double Dot(Vec a, Vec b);
double Length(Vec a);
Vec Lerp(Vec a, Vec b, double t);

// x' = a*x + b*y + tx, y' = c*x + d*y + ty
struct Xform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static Xform Translate(Vec by);
  static Xform Rotate(double degrees, Vec pivot);
  static Xform Scale(double factor, Vec pivot);

  Vec operator()(Vec p) const;
  Xform Inverse() const;
  // The transform that applies *this first and then `next`.
  Xform Then(const Xform& next) const;
};

// A shape answers whether a point (in the shape's own coordinates) is inside.
using Shape = std::function<bool(Vec)>;
// A shader picks the colour index for an inside point that is not on the edge.
using Shader = std::function<int(Vec)>;

Shape Ellipse(Vec centre, double rx, double ry);
// A stroke from a to b whose radius goes from ra to rb, with round ends.
Shape Capsule(Vec a, Vec b, double ra, double rb);
Shape Polygon(std::vector<Vec> points);
Shape Rect(double left, double top, double right, double bottom);
Shape Union(Shape a, Shape b);
Shape Minus(Shape a, Shape b);
Shape Intersect(Shape a, Shape b);

Shader Solid(int colour);

// A small picture given as text, one character per pixel: '0'-'9' and 'a'-'f'
// are colour indices, '.' leaves the pixel as it is.
using Glyph = std::vector<std::string>;
Glyph MirrorGlyph(const Glyph& glyph);

enum class OutlineMode {
  kEveryEdge,   // outline wherever a shape ends
  kSilhouette,  // outline only where a shape meets the empty background
};

class Canvas {
 public:
  Canvas(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  int At(int x, int y) const { return pixels_[Index(x, y)]; }
  bool Covered(int x, int y) const { return covered_[Index(x, y)] != 0; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }

  void set_outline_mode(OutlineMode mode) { outline_mode_ = mode; }
  // How many pixels deep the outline of Paint and PaintSurface reaches into a shape (1 by
  // default), and how wide Line draws (1 by default): a drawing at many pixels per figure
  // pixel keeps the weight of its lines.
  void set_outline_width(int pixels) { outline_width_ = pixels; }
  void set_line_width(double pixels) { line_width_ = pixels; }

  // Paints every pixel whose centre, mapped back through `place`, lies inside
  // `shape`: edge pixels with index 0, the others with `shader`.
  void Paint(const Xform& place, const Shape& shape, const Shader& shader);
  // The same without an outline.
  void Fill(const Xform& place, const Shape& shape, const Shader& shader);
  // Draws `glyph` with its centre cell at `centre` (shape coordinates, mapped
  // through `place`); the glyph itself is never scaled or turned.
  void Stamp(const Xform& place, Vec centre, const Glyph& glyph);
  // Paints a surface given as a map from (u, v), u in [-1, 1] across and v in
  // [0, 1] down, to shape coordinates; used for cloth. Later rows of v cover
  // earlier ones, so a hem turned upwards lies in front, and the shader is told
  // where the surface shows its back (v running upwards there).
  void PaintSurface(const Xform& place, const std::function<Vec(double, double)>& map,
                    const std::function<int(double, double, bool)>& shader);
  // A one-pixel line.
  void Line(const Xform& place, Vec from, Vec to, int colour);
  void Set(int x, int y, int colour);

 private:
  int Index(int x, int y) const { return y * width_ + x; }
  void PaintMask(const Xform& place, const Shape& shape, const Shader& shader, bool outline);
  // 1 for each pixel of `mask` within outline_width_ steps (up, down, left, right) of a
  // pixel that the outline rule counts as outside the shape.
  std::vector<std::uint8_t> EdgeOf(const std::vector<std::uint8_t>& mask) const;

  int width_;
  int height_;
  OutlineMode outline_mode_ = OutlineMode::kEveryEdge;
  int outline_width_ = 1;
  double line_width_ = 1;
  std::vector<std::uint8_t> pixels_;
  std::vector<std::uint8_t> covered_;
};

}  // namespace tovarin::art

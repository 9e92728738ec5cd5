// The Wayland front end's saver window, in the shape of an XScreenSaver hack and free of Wayland
// headers so that it is tested without a compositor: the core's Saver, drawing one picture per
// output in device pixels straight into the memory the shell gives it (a wl_shm buffer), with
// the rectangles each tick changed (the Saver's Changed), which the shell damages; or, where
// the compositor composes subsurfaces at device pixels, only the places and frames of the
// walkers a tick moved (SpritePlace), drawing nothing.
//
// Laid out, the outputs stand side by side in output order (the first output, the primary, at
// the left) at the top of one plane, each a monitor of its own with its own field
// (PlaceMonitorWalkers): every output's walkers are placed with all their random draws before
// the next output's, and each tick runs over the outputs in that order. A single output is the
// single field of its size. So the picture of output i after N ticks is that of
//   tovarin-render --width SUM_W --height MAX_H --monitor X_0,0,W_0,H_0 ... --seed S --ticks N
// cut at X_i,0,W_i,H_i, where X_i is the sum of the widths before output i (one output:
// tovarin-render --width W --height H ...); where the outputs really lie plays no part.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/frame_images.h"
#include "core/rect.h"
#include "core/saver.h"
#include "core/saver_animation.h"

namespace tovarin {

// A picture's size in device pixels: the surface's size times the buffer scale.
struct PictureSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// How a surface shows its picture at device pixels. A surface of an output's whole size
// (full screen, or a layer surface over all of it) at a fractional scale, or at an integer
// scale that does not divide the output's mode, is w by h logical pixels where the output is
// mode / f device pixels for a factor f that the compositor rounds up to the integer scale it
// tells (sway 1.7 tells 2 for 1.5, and has no wp_fractional_scale_v1): its picture is then the
// mode itself, at buffer scale 1, shown at the surface's size through a wp_viewport. Anywhere
// else (a window, no wp_viewporter, a surface smaller than its output) the picture is the
// surface's size times the integer scale, at that buffer scale.
struct SurfaceFit {
  PictureSize picture;  // device pixels
  std::int32_t bufferScale = 1;
  bool viewport = false;  // shown at the surface's size through a viewport
  friend bool operator==(const SurfaceFit&, const SurfaceFit&) = default;
};
// surface: logical pixels; scale: the integer scale the compositor tells (at least 1); mode:
// the output's mode in device pixels with its transform applied (0 by 0: the surface does not
// stand for a whole output); viewporter: whether the compositor offers wp_viewporter.
SurfaceFit FitSurface(PictureSize surface, std::int32_t scale, PictureSize mode, bool viewporter);
// Whether a surface of `surface` logical pixels covers an output of `mode` device pixels at
// some factor above scale - 1 and at most `scale`: each side of the mode divided by it is the
// surface's side, truncated or rounded to whole logical pixels.
bool CoversMode(PictureSize surface, std::int32_t scale, PictureSize mode);

// Where a tick draws one output's picture: the caller's memory, 0x00RRGGBB per pixel, top row
// first (what wl_shm's XRGB8888 holds in a little-endian word), `stride` pixels a row, holding
// the picture as it stood before the tick, at least where the tick changes it.
struct PictureTarget {
  std::uint32_t* pixels = nullptr;
  std::size_t stride = 0;
};

// The 29 frames at the walkers' drawn size, through the recoloured shared colour table, as
// 0x00RRGGBB rows: the core's FrameImages, all decoded when the sheet is made.
class SpriteSheet {
 public:
  SpriteSheet(const FrameSet& frames, std::int32_t width, std::int32_t height);
  SpriteSheet(const SpriteSheet&) = delete;
  SpriteSheet& operator=(const SpriteSheet&) = delete;
  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  const std::uint32_t* Row(std::int32_t frame, std::int32_t row) const {
    return first_ + (static_cast<std::size_t>(frame) * static_cast<std::size_t>(height_) +
                     static_cast<std::size_t>(row)) *
                        static_cast<std::size_t>(width_);
  }

 private:
  std::int32_t width_;
  std::int32_t height_;
  FrameImages images_;
  const std::uint32_t* first_ = nullptr;  // frame 0 of images_, the others after it
};

// Adds `rect` (already cut to the picture) to a damage list, merged with a rectangle it
// overlaps or touches where their bounding box is no larger than the two together: a
// walker's erased strip and her new frame make one rectangle, and two walkers side by side
// at different heights stay two, so the damage is never more than what was drawn.
void AddDamage(std::vector<Rect>& damage, const Rect& rect);
// AddDamage, and a list grown past kMostDamageRects (changes piling up while the compositor
// wants no frame) becomes its bounding box, so that merging stays cheap and the requests of
// one commit few.
inline constexpr std::size_t kMostDamageRects = 32;
void AddCappedDamage(std::vector<Rect>& damage, const Rect& rect);

// The pixels of `from` outside every rectangle of `cut`: each rectangle of `from` cut into the
// pieces that lie outside them (pieces of different rectangles overlap where those do).
std::vector<Rect> Subtract(std::span<const Rect> from, std::span<const Rect> cut);

// The two buffers of a surface's drawn picture, as the ticks take turns in them. A tick draws
// into the buffer that holds the latest picture while it has not been shown, else into the
// other, which is then brought up to date from the latest around what the tick drew (only
// what changed since it last was the latest: consecutive ticks change nearly the same
// pixels, so little is copied). Whether the compositor holds a buffer is the caller's to say.
class BufferPair {
 public:
  // Two buffers of `size` in the caller's memory; the picture is black, and `black` says
  // whether both already are (new memory).
  void Reset(PictureSize size, std::array<std::uint32_t*, 2> pixels, bool black);
  // The buffer the next tick draws into, given which ones the compositor holds; -1: none.
  int Target(std::array<bool, 2> held) const;
  PictureTarget Pixels(int buffer) const {
    return {pixels_[buffer], static_cast<std::size_t>(size_.width)};
  }
  // A tick drew `changed` into buffer `target` (Target's): its other pixels are brought up to
  // date, and it holds the latest picture, not shown yet.
  void Drawn(int target, std::span<const Rect> changed);
  // The latest picture went to the compositor: the next tick draws into the other buffer.
  void Shown() { shown_ = true; }
  int latest() const { return latest_; }  // -1: none drawn since Reset
  bool shown() const { return shown_; }
  // What buffer `buffer` lacks of the latest picture.
  const std::vector<Rect>& stale(int buffer) const { return stale_[buffer]; }

 private:
  PictureSize size_;
  std::array<std::uint32_t*, 2> pixels_{};
  std::array<std::vector<Rect>, 2> stale_;
  int latest_ = -1;
  bool shown_ = false;
};

// What input does to a saver that ends on input: a key, a button, a wheel turn or a touch
// ends it; a pointer ends it once it has moved more than kPointerSlack surface pixels along
// either axis from where it entered a surface (a nudge does not).
inline constexpr double kPointerSlack = 4;
enum class InputKind { kKey, kButton, kAxis, kTouch, kPointerEnter, kPointerMotion };
struct InputEvent {
  InputKind kind;
  const void* surface = nullptr;  // kPointerEnter: the surface entered
  double x = 0, y = 0;            // kPointerEnter, kPointerMotion: surface coordinates
};

// A walker's sprite as a compositor shows it over a black surface: the sheet's frame `frame`
// with its top-left corner at x, y of its output's picture, of which only the `rows` rows
// from `firstRow` lie inside the picture (none: she is out of sight). A tick changes the
// picture exactly by moving the sprites it lists: the walkers' frames are opaque, lanes do not
// overlap, and what no sprite covers is black.
struct SpritePlace {
  std::uint32_t slot = 0;
  std::int32_t frame = 0;
  std::int32_t x = 0, y = 0;
  std::int32_t firstRow = 0, rows = 0;
  friend bool operator==(const SpritePlace&, const SpritePlace&) = default;
};

class SaverWindow {
 public:
  // init: the settings from `store` as the core's Saver reads them, the frames decoded at the
  // walkers' size. With a seed, every layout starts from that generator state; without, from
  // the calendar time given to Reshape. The Saver tracks its changes: they are the damage.
  SaverWindow(SettingsStore& store, std::optional<std::uint32_t> seed);

  // reshape: lays the fields out again for these outputs, in output order (an empty list
  // stops the ticking), each picture black. The first tick is due at once.
  void Reshape(std::span<const PictureSize> outputs, std::int64_t secondsSinceEpoch);

  // draw: runs the tick that is due at `nowNs`, if any, into `targets` (one per output, in
  // order; none needed with sprites) and returns when the next one is due (monotonic
  // nanoseconds; kNoDeadline with no outputs); a tick a period or more late skips the missed
  // ones, not made up.
  std::int64_t Draw(std::int64_t nowNs, std::span<const PictureTarget> targets);
  // One tick now, whatever the clock says: Tick draws the pictures, TickSprites draws
  // nothing and returns the sprites it moved for each output, Step does what UseSprites chose.
  void Tick(std::span<const PictureTarget> targets);
  void Step(std::span<const PictureTarget> targets);
  std::vector<std::vector<SpritePlace>> TickSprites();
  // What the last Draw, Tick or Step changed in output `output`'s picture: device pixels,
  // inside it, none empty; empty when nothing was drawn.
  const std::vector<Rect>& changed(std::size_t output) const { return changed_[output]; }

  // event: whether this input ends a saver that ends on input.
  bool Event(const InputEvent& event);

  std::size_t outputs() const { return sizes_.size(); }
  PictureSize size(std::size_t output) const { return sizes_[output]; }
  std::uint64_t ticks() const { return saver_.ticks(); }  // since the last layout
  std::int64_t periodNs() const { return saver_.periodNs(); }
  const SpriteSheet& sheet() const { return sheet_; }
  // With sprites, Draw ticks with TickSprites and leaves the sprites of every tick since the
  // last call here for that output, in order; the pictures stay black.
  void UseSprites(bool sprites) { sprites_ = sprites; }
  std::vector<SpritePlace> TakeSprites(std::size_t output) {
    return output < moved_.size() ? std::exchange(moved_[output], {}) : std::vector<SpritePlace>{};
  }
  const SaverState& state() const { return saver_.state(); }

 private:
  class DrawnFrames;
  // One call of `advance` (a Saver's Draw or Step) with the canvas of the path UseSprites chose,
  // and what it drew taken as the changes or the sprites moved.
  template <class Advance>
  void Run(std::span<const PictureTarget> targets, Advance&& advance);
  // The Saver's changed rectangles, cut to each output and moved to its pixels.
  void TakeChanges();
  // The sprites a tick's drawn frames moved, for each output; kept for TakeSprites.
  std::vector<std::vector<SpritePlace>> SpritesOf(const DrawnFrames& canvas) const;
  void KeepSprites(const std::vector<std::vector<SpritePlace>>& moved);

  Saver saver_;
  SpriteSheet sheet_;
  std::vector<PictureSize> sizes_;
  std::vector<Rect> places_;                // each output's rectangle in the plane
  std::vector<std::vector<Rect>> changed_;  // each output's, by the last tick
  bool sprites_ = false;
  std::vector<std::vector<SpritePlace>> moved_;  // each output's, in order, since TakeSprites
  // The surface the pointer last entered and where.
  const void* pointerSurface_ = nullptr;
  double pointerX_ = 0, pointerY_ = 0;
};

}  // namespace tovarin

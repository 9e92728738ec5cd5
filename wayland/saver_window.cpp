#include "wayland/saver_window.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/schedule.h"

namespace tovarin {
namespace {

// The tick's operations onto the outputs' pictures: the operations of field i go to target i,
// moved from the plane to the picture's own pixels and cut to it. The Saver tracks its changes,
// so each operation comes with the part of it that changes the picture (black before and after
// elsewhere), and only that part is drawn.
class PictureCanvas : public Canvas {
 public:
  PictureCanvas(std::span<const PictureTarget> targets, const std::vector<PictureSize>& sizes,
                const std::vector<Rect>& places, const SpriteSheet& sheet)
      : targets_(targets), sizes_(sizes), places_(places), sheet_(sheet) {}

  void BeginMonitor(std::uint32_t index, const Rect&) override { output_ = index; }

  void EraseStrip(const Rect& strip) override { EraseStripChanging(strip, strip); }
  void EraseStripChanging(const Rect&, const Rect& changed) override {
    const Rect area = Place(changed);
    if (Empty(area)) return;
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
      std::uint32_t* row = RowOf(y);
      std::fill(row + area.left, row + area.right, 0u);
    }
  }

  void DrawFrame(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height) override {
    DrawFrameChanging(frame, x, y, width, height, {x, y, x + width, y + height});
  }
  void DrawFrameChanging(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height, const Rect& changed) override {
    const Rect area = Place(Intersect(changed, {x, y, x + width, y + height}));
    if (Empty(area)) return;
    // The field draws every frame at the sheet's size.
    x -= places_[output_].left;
    y -= places_[output_].top;
    for (std::int32_t row = area.top; row < area.bottom; ++row) {
      const std::uint32_t* source = sheet_.Row(frame, row - y) + (area.left - x);
      std::copy(source, source + (area.right - area.left), RowOf(row) + area.left);
    }
  }

  void DrawPreviewIcon(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}

 private:
  std::uint32_t* RowOf(std::int32_t y) const {
    const PictureTarget& target = targets_[output_];
    return target.pixels + static_cast<std::size_t>(y) * target.stride;
  }
  // A rectangle of the plane in the current output's pixels, cut to its picture.
  Rect Place(const Rect& rect) const {
    const Rect& place = places_[output_];
    return Cut({rect.left - place.left, rect.top - place.top, rect.right - place.left,
                rect.bottom - place.top},
               {0, 0, sizes_[output_].width, sizes_[output_].height});
  }

  std::span<const PictureTarget> targets_;
  const std::vector<PictureSize>& sizes_;
  const std::vector<Rect>& places_;
  const SpriteSheet& sheet_;
  std::uint32_t output_ = 0;  // a single field is output 0's
};

}  // namespace

// The frames a tick draws, each with its output, in the plane's coordinates.
class SaverWindow::DrawnFrames : public Canvas {
 public:
  struct Drawn {
    std::uint32_t output;
    std::int32_t frame, x, y;
  };
  void BeginMonitor(std::uint32_t index, const Rect&) override { output_ = index; }
  void EraseStrip(const Rect&) override {}
  void DrawFrame(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t,
                 std::int32_t) override {
    drawn.push_back({output_, frame, x, y});
  }
  void DrawPreviewIcon(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  std::vector<Drawn> drawn;

 private:
  std::uint32_t output_ = 0;
};

SpriteSheet::SpriteSheet(const FrameSet& frames, std::int32_t width, std::int32_t height)
    : width_(width), height_(height), images_(frames) {
  // The sprites' pool takes every frame at once, and the drawn path may ask for any.
  for (int frame = kFrameCount - 1; frame >= 0; --frame)
    first_ = images_.Frame(frame, width, height);
}

bool CoversMode(PictureSize surface, std::int32_t scale, PictureSize mode) {
  if (surface.width <= 0 || surface.height <= 0 || mode.width <= 0 || mode.height <= 0 ||
      scale < 1) {
    return false;
  }
  // The factors f for which side / f lies in [logical - 1/2, logical + 1): rounded or truncated
  // to `logical`, as compositors do.
  double low = scale - 1, high = scale;
  const std::pair<std::int32_t, std::int32_t> sides[] = {{mode.width, surface.width},
                                                         {mode.height, surface.height}};
  for (const auto& [device, logical] : sides) {
    low = std::max(low, device / (logical + 1.0));
    high = std::min(high, device / (logical - 0.5));
  }
  return low < high;
}

SurfaceFit FitSurface(PictureSize surface, std::int32_t scale, PictureSize mode, bool viewporter) {
  scale = std::max(scale, 1);
  const PictureSize scaled{surface.width * scale, surface.height * scale};
  if (viewporter && scaled != mode && CoversMode(surface, scale, mode)) return {mode, 1, true};
  return {scaled, scale, false};
}

void AddDamage(std::vector<Rect>& damage, const Rect& rect) {
  Rect merged = rect;
  // Merging may make the rectangle touch one it did not touch before: look again until none
  // merges with it.
  for (bool again = true; again;) {
    again = false;
    for (auto it = damage.begin(); it != damage.end(); ++it) {
      const Rect both = Bound(*it, merged);
      if (Touch(*it, merged) && Area(both) <= Area(*it) + Area(merged)) {
        merged = both;
        damage.erase(it);
        again = true;
        break;
      }
    }
  }
  damage.push_back(merged);
}

void AddCappedDamage(std::vector<Rect>& damage, const Rect& rect) {
  AddDamage(damage, rect);
  if (damage.size() <= kMostDamageRects) return;
  Rect all;
  for (const Rect& r : damage) all = Bound(all, r);
  damage.assign(1, all);
}

std::vector<Rect> Subtract(std::span<const Rect> from, std::span<const Rect> cut) {
  std::vector<Rect> pieces(from.begin(), from.end()), next;
  std::erase_if(pieces, [](const Rect& r) { return Empty(r); });
  for (const Rect& c : cut) {
    next.clear();
    for (const Rect& p : pieces) {
      if (!Overlap(p, c)) {
        next.push_back(p);
        continue;
      }
      // The bands above and below `c`, then the parts left and right of it between them.
      const Rect middle = Intersect(p, c);
      const Rect parts[] = {{p.left, p.top, p.right, middle.top},
                            {p.left, middle.bottom, p.right, p.bottom},
                            {p.left, middle.top, middle.left, middle.bottom},
                            {middle.right, middle.top, p.right, middle.bottom}};
      for (const Rect& part : parts) {
        if (!Empty(part)) next.push_back(part);
      }
    }
    pieces.swap(next);
  }
  return pieces;
}

void BufferPair::Reset(PictureSize size, std::array<std::uint32_t*, 2> pixels, bool black) {
  size_ = size;
  pixels_ = pixels;
  for (std::vector<Rect>& stale : stale_) {
    stale.clear();
    if (!black && size.width > 0 && size.height > 0)
      stale.push_back({0, 0, size.width, size.height});
  }
  latest_ = -1;
  shown_ = false;
}

int BufferPair::Target(std::array<bool, 2> held) const {
  // The latest picture, not shown yet, is the compositor's in no way.
  if (latest_ >= 0 && !shown_) return latest_;
  const int other = latest_ >= 0 ? 1 - latest_ : (held[0] ? 1 : 0);
  return held[other] ? -1 : other;
}

void BufferPair::Drawn(int target, std::span<const Rect> changed) {
  if (target != latest_) {
    // What the tick drew is up to date; the rest of what this buffer lacks comes from the
    // latest picture, or is black before the first.
    const std::size_t stride = static_cast<std::size_t>(size_.width);
    for (const Rect& rect : Subtract(stale_[target], changed)) {
      for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        const std::size_t at =
            static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(rect.left);
        const std::size_t count = static_cast<std::size_t>(rect.right - rect.left);
        if (latest_ < 0) {
          std::fill(pixels_[target] + at, pixels_[target] + at + count, 0u);
        } else {
          std::copy(pixels_[latest_] + at, pixels_[latest_] + at + count, pixels_[target] + at);
        }
      }
    }
    stale_[target].clear();
    latest_ = target;
  }
  shown_ = false;
  for (const Rect& rect : changed) AddCappedDamage(stale_[1 - target], rect);
}

namespace {

// The walkers' drawn size: every frame is drawn at frame 0's size times the image scale.
std::int32_t SheetWidth(const Saver& saver) {
  return saver.state().frames.FrameTable[0].width * ImageScale(saver.settings());
}
std::int32_t SheetHeight(const Saver& saver) {
  return saver.state().frames.FrameTable[0].height * ImageScale(saver.settings());
}

}  // namespace

SaverWindow::SaverWindow(SettingsStore& store, std::optional<std::uint32_t> seed)
    : saver_(store, SaverOptions{.preview = false, .seed = seed}),
      sheet_(saver_.state().frames, SheetWidth(saver_), SheetHeight(saver_)) {
  saver_.TrackChanges();
}

void SaverWindow::Reshape(std::span<const PictureSize> outputs, std::int64_t secondsSinceEpoch) {
  sizes_.assign(outputs.begin(), outputs.end());
  places_.clear();
  moved_.assign(outputs.size(), {});
  changed_.assign(outputs.size(), {});
  std::int32_t left = 0, height = 0;
  for (const PictureSize& size : outputs) {
    places_.push_back({left, 0, left + size.width, size.height});
    left += size.width;
    height = std::max(height, size.height);
  }
  if (outputs.empty()) return;
  if (outputs.size() == 1) {
    saver_.Reshape(places_[0], {}, secondsSinceEpoch);
  } else {
    saver_.Reshape({0, 0, left, height}, places_, secondsSinceEpoch);
  }
}

void SaverWindow::TakeChanges() {
  for (std::vector<Rect>& changed : changed_) changed.clear();
  for (const Rect& changed : saver_.Changed()) {
    for (std::size_t i = 0; i < sizes_.size(); ++i) {
      const Rect& place = places_[i];
      const Rect part = Intersect(changed, place);
      if (Empty(part)) continue;
      AddDamage(changed_[i], {part.left - place.left, part.top - place.top, part.right - place.left,
                              part.bottom - place.top});
    }
  }
}

void SaverWindow::Tick(std::span<const PictureTarget> targets) {
  if (sizes_.empty()) return;
  PictureCanvas canvas(targets, sizes_, places_, sheet_);
  saver_.Step(canvas);
  TakeChanges();
}

std::vector<std::vector<SpritePlace>> SaverWindow::TickSprites() {
  if (sizes_.empty()) return {};
  for (std::vector<Rect>& changed : changed_) changed.clear();
  DrawnFrames canvas;
  saver_.Step(canvas);
  return SpritesOf(canvas);
}

std::vector<std::vector<SpritePlace>> SaverWindow::SpritesOf(const DrawnFrames& canvas) const {
  std::vector<std::vector<SpritePlace>> moved(sizes_.size());
  for (const DrawnFrames::Drawn& drawn : canvas.drawn) {
    // Each walker is drawn at most once a tick, at her place after the tick, and no two
    // walkers of a field share a place: their lanes do not overlap.
    const WalkerField& field = FieldAt(saver_.state(), drawn.output);
    for (std::uint32_t slot = 0; slot < field.count; ++slot) {
      const Walker& walker = field.Walkers[slot];
      if (walker.x != drawn.x || walker.y != drawn.y) continue;
      const Rect& place = places_[drawn.output];
      const PictureSize& size = sizes_[drawn.output];
      SpritePlace sprite{slot, drawn.frame, drawn.x - place.left, drawn.y - place.top, 0, 0};
      const std::int32_t top = std::max(sprite.y, 0);
      const std::int32_t bottom = std::min(sprite.y + sheet_.height(), size.height);
      sprite.firstRow = top - sprite.y;
      sprite.rows = std::max(bottom - top, 0);
      moved[drawn.output].push_back(sprite);
      break;
    }
  }
  return moved;
}

void SaverWindow::KeepSprites(const std::vector<std::vector<SpritePlace>>& moved) {
  moved_.resize(moved.size());
  for (std::size_t i = 0; i < moved.size(); ++i) {
    moved_[i].insert(moved_[i].end(), moved[i].begin(), moved[i].end());
  }
}

template <class Advance>
void SaverWindow::Run(std::span<const PictureTarget> targets, Advance&& advance) {
  if (!sprites_) {
    PictureCanvas canvas(targets, sizes_, places_, sheet_);
    advance(canvas);
    TakeChanges();
    return;
  }
  for (std::vector<Rect>& changed : changed_) changed.clear();
  DrawnFrames canvas;
  const std::uint64_t before = saver_.ticks();
  advance(canvas);
  if (saver_.ticks() != before) KeepSprites(SpritesOf(canvas));
}

void SaverWindow::Step(std::span<const PictureTarget> targets) {
  if (sizes_.empty()) return;
  Run(targets, [this](Canvas& canvas) { saver_.Step(canvas); });
}

std::int64_t SaverWindow::Draw(std::int64_t nowNs, std::span<const PictureTarget> targets) {
  if (sizes_.empty()) return kNoDeadline;
  std::int64_t next = kNoDeadline;
  Run(targets, [&](Canvas& canvas) { next = saver_.Draw(canvas, nowNs); });
  return next;
}

bool SaverWindow::Event(const InputEvent& event) {
  switch (event.kind) {
    case InputKind::kKey:
    case InputKind::kButton:
    case InputKind::kAxis:
    case InputKind::kTouch:
      return true;
    case InputKind::kPointerEnter:
      // The compositor also sends the pointer in when a surface appears under it or the
      // outputs change: where it enters is only the place a move is measured from.
      pointerSurface_ = event.surface;
      pointerX_ = event.x;
      pointerY_ = event.y;
      return false;
    case InputKind::kPointerMotion:
      if (pointerSurface_ == nullptr) return false;
      return std::fabs(event.x - pointerX_) > kPointerSlack ||
             std::fabs(event.y - pointerY_) > kPointerSlack;
  }
  return false;
}

}  // namespace tovarin

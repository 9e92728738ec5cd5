#include "wayland/saver.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>

#include "core/schedule.h"

namespace tovarin {
namespace {

bool Touch(const Rect& a, const Rect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

Rect Cut(const Rect& rect, const PictureSize& size) {
  return {std::clamp(rect.left, 0, size.width), std::clamp(rect.top, 0, size.height),
          std::clamp(rect.right, 0, size.width), std::clamp(rect.bottom, 0, size.height)};
}

std::int64_t Area(const Rect& rect) {
  return std::int64_t{rect.right - rect.left} * (rect.bottom - rect.top);
}

bool Empty(const Rect& rect) { return rect.left >= rect.right || rect.top >= rect.bottom; }

// The tick's operations onto the outputs' pictures: the operations of field i go to picture i,
// moved from the plane to the picture's own pixels and cut to it.
class PictureCanvas : public Canvas {
 public:
  PictureCanvas(std::vector<OutputPicture>& pictures, const std::vector<Rect>& places,
                const FrameSheet& sheet)
      : pictures_(pictures), places_(places), sheet_(sheet) {}

  void BeginMonitor(std::uint32_t index, const Rect&) override { output_ = index; }

  void EraseStrip(const Rect& strip) override {
    OutputPicture& picture = pictures_[output_];
    const Rect area = Place(strip);
    if (Empty(area)) return;
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
      std::uint32_t* row = RowOf(picture, y);
      std::fill(row + area.left, row + area.right, 0u);
    }
    AddDamage(picture.damage, area);
  }

  void DrawFrame(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height) override {
    OutputPicture& picture = pictures_[output_];
    const Rect& place = places_[output_];
    x -= place.left;
    y -= place.top;
    const Rect area = Cut({x, y, x + width, y + height}, picture.size);
    if (Empty(area)) return;
    // The field draws every frame at the sheet's size.
    for (std::int32_t row = area.top; row < area.bottom; ++row) {
      const std::uint32_t* source = sheet_.Row(frame, row - y) + (area.left - x);
      std::copy(source, source + (area.right - area.left), RowOf(picture, row) + area.left);
    }
    AddDamage(picture.damage, area);
  }

  void DrawPreviewIcon(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}

 private:
  static std::uint32_t* RowOf(OutputPicture& picture, std::int32_t y) {
    return picture.pixels.data() +
           static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.size.width);
  }
  Rect Place(const Rect& rect) const {
    const Rect& place = places_[output_];
    return Cut({rect.left - place.left, rect.top - place.top, rect.right - place.left,
                rect.bottom - place.top},
               pictures_[output_].size);
  }

  std::vector<OutputPicture>& pictures_;
  const std::vector<Rect>& places_;
  const FrameSheet& sheet_;
  std::uint32_t output_ = 0;  // a single field is output 0's
};

// The frames a tick draws, each with its output, in the plane's coordinates.
class DrawnFrames : public Canvas {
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

}  // namespace

FrameSheet::FrameSheet(const FrameSet& frames, std::int32_t width, std::int32_t height)
    : width_(width), height_(height), images_(frames) {
  // The sprites' pool takes every frame at once, and the drawn path may ask for any.
  for (int frame = kFrameCount - 1; frame >= 0; --frame)
    first_ = images_.Frame(frame, width, height);
}

void AddDamage(std::vector<Rect>& damage, const Rect& rect) {
  Rect merged = rect;
  // Merging may make the rectangle touch one it did not touch before: look again until none
  // merges with it.
  for (bool again = true; again;) {
    again = false;
    for (auto it = damage.begin(); it != damage.end(); ++it) {
      const Rect both{std::min(it->left, merged.left), std::min(it->top, merged.top),
                      std::max(it->right, merged.right), std::max(it->bottom, merged.bottom)};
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

WaylandSaver::WaylandSaver(SaverState state, std::optional<std::uint32_t> seed,
                           std::int64_t periodNs)
    : state_(std::move(state)),
      settings_(state_.settings),
      seed_(seed),
      period_(periodNs),
      sheet_(state_.frames, state_.frames.FrameTable[0].width * ImageScale(state_.settings),
             state_.frames.FrameTable[0].height * ImageScale(state_.settings)) {}

void WaylandSaver::Reshape(std::span<const PictureSize> outputs, std::int64_t nowNs) {
  pictures_.clear();
  places_.clear();
  moved_.assign(outputs.size(), {});
  ticks_ = 0;
  deadline_ = nowNs;
  std::int32_t left = 0, height = 0;
  for (const PictureSize& size : outputs) {
    OutputPicture picture;
    picture.size = size;
    picture.pixels.assign(
        static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height), 0u);
    if (size.width > 0 && size.height > 0)
      picture.damage.push_back({0, 0, size.width, size.height});
    pictures_.push_back(std::move(picture));
    places_.push_back({left, 0, left + size.width, size.height});
    left += size.width;
    height = std::max(height, size.height);
  }
  if (outputs.empty()) return;

  state_.settings = settings_;
  state_.field = {};
  state_.moreFields.clear();
  if (seed_) {
    state_.random.state = *seed_;
  } else {
    SeedRandom(state_.random, std::time(nullptr));
  }
  if (outputs.size() == 1) {
    LayOutSaver(state_, false, places_[0]);
  } else {
    LayOutSaver(state_, false, {0, 0, left, height}, places_);
  }
}

void WaylandSaver::Tick() {
  if (pictures_.empty()) return;
  PictureCanvas canvas(pictures_, places_, sheet_);
  TickWalkers(state_, canvas);
  ++ticks_;
}

std::vector<std::vector<SpritePlace>> WaylandSaver::TickSprites() {
  std::vector<std::vector<SpritePlace>> moved(pictures_.size());
  if (pictures_.empty()) return moved;
  DrawnFrames canvas;
  TickWalkers(state_, canvas);
  ++ticks_;
  for (const DrawnFrames::Drawn& drawn : canvas.drawn) {
    // Each walker is drawn at most once a tick, at her place after the tick, and no two
    // walkers of a field share a place: their lanes do not overlap.
    const WalkerField& field = FieldAt(state_, drawn.output);
    for (std::uint32_t slot = 0; slot < field.count; ++slot) {
      const Walker& walker = field.Walkers[slot];
      if (walker.x != drawn.x || walker.y != drawn.y) continue;
      const Rect& place = places_[drawn.output];
      const PictureSize& size = pictures_[drawn.output].size;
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

void WaylandSaver::Step() {
  if (!sprites_) {
    Tick();
    return;
  }
  std::vector<std::vector<SpritePlace>> moved = TickSprites();
  moved_.resize(moved.size());
  for (std::size_t i = 0; i < moved.size(); ++i) {
    moved_[i].insert(moved_[i].end(), moved[i].begin(), moved[i].end());
  }
}

std::int64_t WaylandSaver::Draw(std::int64_t nowNs) {
  if (pictures_.empty()) return nowNs + period_;
  if (nowNs >= deadline_) {
    Step();
    deadline_ = NextTickDeadline(deadline_, period_, nowNs);
  }
  return deadline_;
}

bool WaylandSaver::Event(const InputEvent& event) {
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

#include "wayland/saver.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/schedule.h"

namespace tovarin {
namespace {

// The tick's operations onto the outputs' pictures: the operations of field i go to picture i,
// moved from the plane to the picture's own pixels and cut to it. The Saver tracks its changes,
// so each operation comes with the part of it that changes the picture (black before and after
// elsewhere), and only that part is drawn.
class PictureCanvas : public Canvas {
 public:
  PictureCanvas(std::vector<OutputPicture>& pictures, const std::vector<Rect>& places,
                const SpriteSheet& sheet)
      : pictures_(pictures), places_(places), sheet_(sheet) {}

  void BeginMonitor(std::uint32_t index, const Rect&) override { output_ = index; }

  void EraseStrip(const Rect& strip) override { EraseStripChanging(strip, strip); }
  void EraseStripChanging(const Rect&, const Rect& changed) override {
    OutputPicture& picture = pictures_[output_];
    const Rect area = Place(changed);
    if (Empty(area)) return;
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
      std::uint32_t* row = RowOf(picture, y);
      std::fill(row + area.left, row + area.right, 0u);
    }
  }

  void DrawFrame(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height) override {
    DrawFrameChanging(frame, x, y, width, height, {x, y, x + width, y + height});
  }
  void DrawFrameChanging(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height, const Rect& changed) override {
    OutputPicture& picture = pictures_[output_];
    const Rect area = Place(Intersect(changed, {x, y, x + width, y + height}));
    if (Empty(area)) return;
    // The field draws every frame at the sheet's size.
    x -= places_[output_].left;
    y -= places_[output_].top;
    for (std::int32_t row = area.top; row < area.bottom; ++row) {
      const std::uint32_t* source = sheet_.Row(frame, row - y) + (area.left - x);
      std::copy(source, source + (area.right - area.left), RowOf(picture, row) + area.left);
    }
  }

  void DrawPreviewIcon(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}

 private:
  static std::uint32_t* RowOf(OutputPicture& picture, std::int32_t y) {
    return picture.pixels.data() +
           static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.size.width);
  }
  // A rectangle of the plane in the current output's pixels, cut to its picture.
  Rect Place(const Rect& rect) const {
    const Rect& place = places_[output_];
    return Cut({rect.left - place.left, rect.top - place.top, rect.right - place.left,
                rect.bottom - place.top},
               {0, 0, pictures_[output_].size.width, pictures_[output_].size.height});
  }

  std::vector<OutputPicture>& pictures_;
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
    : saver_(store, SaverOptions{.preview = false, .seed = seed, .trackChanges = true}),
      sheet_(saver_.state().frames, SheetWidth(saver_), SheetHeight(saver_)) {}

void SaverWindow::Reshape(std::span<const PictureSize> outputs, std::int64_t secondsSinceEpoch) {
  pictures_.clear();
  places_.clear();
  moved_.assign(outputs.size(), {});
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
  if (outputs.size() == 1) {
    saver_.Reshape(places_[0], {}, secondsSinceEpoch);
  } else {
    saver_.Reshape({0, 0, left, height}, places_, secondsSinceEpoch);
  }
}

void SaverWindow::TakeChanges() {
  for (const Rect& changed : saver_.Changed()) {
    for (std::size_t i = 0; i < pictures_.size(); ++i) {
      const Rect& place = places_[i];
      const Rect part = Intersect(changed, place);
      if (Empty(part)) continue;
      AddDamage(pictures_[i].damage, {part.left - place.left, part.top - place.top,
                                      part.right - place.left, part.bottom - place.top});
    }
  }
}

void SaverWindow::Tick() {
  if (pictures_.empty()) return;
  PictureCanvas canvas(pictures_, places_, sheet_);
  saver_.Step(canvas);
  TakeChanges();
}

std::vector<std::vector<SpritePlace>> SaverWindow::TickSprites() {
  if (pictures_.empty()) return {};
  DrawnFrames canvas;
  saver_.Step(canvas);
  return SpritesOf(canvas);
}

std::vector<std::vector<SpritePlace>> SaverWindow::SpritesOf(const DrawnFrames& canvas) const {
  std::vector<std::vector<SpritePlace>> moved(pictures_.size());
  for (const DrawnFrames::Drawn& drawn : canvas.drawn) {
    // Each walker is drawn at most once a tick, at her place after the tick, and no two
    // walkers of a field share a place: their lanes do not overlap.
    const WalkerField& field = FieldAt(saver_.state(), drawn.output);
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

void SaverWindow::KeepSprites(const std::vector<std::vector<SpritePlace>>& moved) {
  moved_.resize(moved.size());
  for (std::size_t i = 0; i < moved.size(); ++i) {
    moved_[i].insert(moved_[i].end(), moved[i].begin(), moved[i].end());
  }
}

void SaverWindow::Step() {
  if (sprites_) {
    KeepSprites(TickSprites());
  } else {
    Tick();
  }
}

std::int64_t SaverWindow::Draw(std::int64_t nowNs) {
  if (pictures_.empty()) return kNoDeadline;
  if (!sprites_) {
    PictureCanvas canvas(pictures_, places_, sheet_);
    const std::int64_t next = saver_.Draw(canvas, nowNs);
    TakeChanges();
    return next;
  }
  DrawnFrames canvas;
  const std::uint64_t before = saver_.ticks();
  const std::int64_t next = saver_.Draw(canvas, nowNs);
  if (saver_.ticks() != before) KeepSprites(SpritesOf(canvas));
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

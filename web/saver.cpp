#include "web/saver.h"

#include <algorithm>

namespace tovarin {
namespace {

std::int64_t Area(const Rect& rect) {
  return static_cast<std::int64_t>(rect.right - rect.left) * (rect.bottom - rect.top);
}

Rect Intersect(const Rect& a, const Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

bool Empty(const Rect& rect) { return rect.left >= rect.right || rect.top >= rect.bottom; }

// The bounding box of both; an empty one adds nothing.
Rect Bound(const Rect& a, const Rect& b) {
  if (Empty(a)) return Empty(b) ? Rect{} : b;
  if (Empty(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

void LayOut(WebSaver& saver, std::int32_t width, std::int32_t height,
            std::int64_t secondsSinceEpoch) {
  SaverState& state = saver.state;
  state.settings = saver.settings;
  state.field = {};
  state.moreFields.clear();
  state.preview = {};
  if (saver.seed) {
    state.random.state = *saver.seed;
  } else {
    SeedRandom(state.random, secondsSinceEpoch);
  }
  // The page is one window on one screen: one field over all of it.
  LayOutSaver(state, saver.preview, {0, 0, width, height});
  saver.canvas = std::make_unique<ChangeRecordingCanvas>(width, height, state.frames, saver.icons);
}

}  // namespace

ChangeRecordingCanvas::ChangeRecordingCanvas(std::int32_t width, std::int32_t height,
                                             const FrameSet& frames, const PreviewIconImages& icons)
    : picture_(width, height, frames, icons, PixelPacking::kRgbaBytes),
      clip_{0, 0, width, height} {}

void ChangeRecordingCanvas::BeginWalkerTick() {
  picture_.BeginWalkerTick();
  clip_ = {0, 0, picture_.width(), picture_.height()};
}

void ChangeRecordingCanvas::BeginMonitor(std::uint32_t index, const Rect& monitor) {
  picture_.BeginMonitor(index, monitor);
  clip_ = Intersect({0, 0, picture_.width(), picture_.height()}, monitor);
}

void ChangeRecordingCanvas::EndWalkerTick() {
  picture_.EndWalkerTick();
  clip_ = {0, 0, picture_.width(), picture_.height()};
}

// Outside the ink boxes the picture is already black, so only the ink under a strip is
// erased, and a frame is drawn only where the picture held colour before or the frame holds
// it: the rest of its box is black before and after. The picture is the same as drawing every
// box whole; the row copies are those of the changed rectangles.
void ChangeRecordingCanvas::EraseStrip(const Rect& strip) {
  const Rect area = Intersect(strip, clip_);
  if (Empty(area)) return;
  const Rect changed = InkUnder(area);
  if (!Empty(changed)) picture_.EraseStrip(changed);
  Note(changed);
  Cover(area);
}

void ChangeRecordingCanvas::DrawFrame(std::int32_t frame, std::int32_t x, std::int32_t y,
                                      std::int32_t width, std::int32_t height) {
  const Rect area = Intersect({x, y, x + width, y + height}, clip_);
  if (Empty(area)) return;
  const Rect before = InkUnder(area);
  const Rect after = Intersect(picture_.FrameInk(frame, x, y, width, height), area);
  const Rect changed = Bound(before, after);
  if (!Empty(changed)) picture_.DrawFramePart(frame, x, y, width, height, changed);
  Cover(area);
  if (!Empty(after)) ink_.push_back(after);
  Note(changed);
}

void ChangeRecordingCanvas::DrawPreviewIcon(std::int32_t icon, std::int32_t x, std::int32_t y,
                                            std::int32_t size) {
  picture_.DrawPreviewIcon(icon, x, y, size);
  const Rect area = Intersect({x, y, x + size, y + size}, clip_);
  if (Empty(area)) return;
  Cover(area);
  ink_.push_back(area);
  Note(area);
}

Rect ChangeRecordingCanvas::InkUnder(const Rect& area) const {
  Rect under;
  for (const Rect& ink : ink_) under = Bound(under, Intersect(ink, area));
  return under;
}

void ChangeRecordingCanvas::Cover(const Rect& area) {
  // Boxes only partly covered in a way that leaves no box stay as they are; so that they
  // cannot pile up, too many become their bounding box.
  constexpr std::size_t kMostInk = 256;
  std::erase_if(ink_, [&area](Rect& ink) {
    const bool across = area.left <= ink.left && ink.right <= area.right;
    const bool down = area.top <= ink.top && ink.bottom <= area.bottom;
    if (across && area.top <= ink.top && ink.top < area.bottom) ink.top = area.bottom;
    if (across && area.top < ink.bottom && ink.bottom <= area.bottom) ink.bottom = area.top;
    if (down && area.left <= ink.left && ink.left < area.right) ink.left = area.right;
    if (down && area.left < ink.right && ink.right <= area.right) ink.right = area.left;
    return Empty(ink);
  });
  if (ink_.size() > kMostInk) {
    Rect all;
    for (const Rect& ink : ink_) all = Bound(all, ink);
    ink_.assign(1, all);
  }
}

void ChangeRecordingCanvas::Note(const Rect& rect) {
  const Rect cut = Intersect(rect, clip_);
  if (Empty(cut)) return;
  if (!changes_.empty()) {
    Rect& last = changes_.back();
    const Rect both{std::min(last.left, cut.left), std::min(last.top, cut.top),
                    std::max(last.right, cut.right), std::max(last.bottom, cut.bottom)};
    const Rect overlap = Intersect(last, cut);
    const std::int64_t shared = Empty(overlap) ? 0 : Area(overlap);
    if (Area(both) <= Area(last) + Area(cut) - shared) {
      last = both;
      return;
    }
  }
  changes_.push_back(cut);
}

std::unique_ptr<WebSaver> InitSaver(std::int32_t width, std::int32_t height, SettingsStore& store,
                                    bool preview, std::optional<std::uint32_t> seed,
                                    std::int64_t secondsSinceEpoch) {
  auto saver = std::make_unique<WebSaver>();
  LoadSaverAssets(saver->state, store);
  saver->settings = saver->state.settings;
  saver->preview = preview;
  saver->seed = seed;
  LayOut(*saver, width, height, secondsSinceEpoch);
  return saver;
}

const std::vector<Rect>& DrawSaver(WebSaver& saver) {
  ChangeRecordingCanvas& canvas = *saver.canvas;
  canvas.ForgetChanges();
  TickSaver(saver.state, saver.preview, canvas);
  return canvas.changes();
}

void ReshapeSaver(WebSaver& saver, std::int32_t width, std::int32_t height,
                  std::int64_t secondsSinceEpoch) {
  LayOut(saver, width, height, secondsSinceEpoch);
}

}  // namespace tovarin

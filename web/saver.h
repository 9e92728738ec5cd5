// The web front end's saver, in the shape of an XScreenSaver hack: InitSaver, DrawSaver (one
// tick, returning what it changed), ReshapeSaver and the destructor, over the unchanged core.
// The page's script owns the clock, the canvas element and the settings panel; this part
// owns the animation and the picture.
//
// The picture is the core's SoftwareCanvas packed as the browser's ImageData holds pixels
// (bytes R, G, B, A), so that the page puts the rectangles a tick changed straight from the
// module's memory onto its canvas.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/saver_animation.h"
#include "core/software_canvas.h"

namespace tovarin {

// The software canvas, noting the rectangles each tick changes. A draw changes only pixels that
// were not black before or are not black after it, so what is noted is the draw's box cut to
// the boxes that may hold colour before (kept as the ink of earlier draws) and to where the
// new frame is not black: a walker's frame box is about half black, and most of it stays so.
// Rectangles are cut to the picture (and to the monitor being drawn on), and one that touches
// or overlaps the rectangle noted just before it without adding area outside both is merged
// into it. The picture is packed PixelPacking::kRgbaBytes.
class ChangeRecordingCanvas : public Canvas {
 public:
  ChangeRecordingCanvas(std::int32_t width, std::int32_t height, const FrameSet& frames,
                        const PreviewIconImages& icons);

  const SoftwareCanvas& picture() const { return picture_; }
  // What changed since the last ForgetChanges, in the order drawn.
  const std::vector<Rect>& changes() const { return changes_; }
  void ForgetChanges() { changes_.clear(); }

  void BeginWalkerTick() override;
  void BeginMonitor(std::uint32_t index, const Rect& monitor) override;
  void EndWalkerTick() override;
  void EraseStrip(const Rect& strip) override;
  void DrawFrame(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height) override;
  void DrawPreviewIcon(std::int32_t icon, std::int32_t x, std::int32_t y,
                       std::int32_t size) override;

 private:
  void Note(const Rect& rect);
  // The bounding box of the ink inside `area`.
  Rect InkUnder(const Rect& area) const;
  // `area` is painted over wholly: the ink boxes are cut where the result stays a box.
  void Cover(const Rect& area);

  SoftwareCanvas picture_;
  Rect clip_;
  std::vector<Rect> changes_;
  // Outside these boxes the picture is black (inside them it may be, too).
  std::vector<Rect> ink_;
};

struct WebSaver {
  SaverSettings settings;  // as read, before the walker field caps Girls in memory
  SaverState state;
  PreviewIconImages icons = LoadPreviewIconImages();
  bool preview = false;
  std::optional<std::uint32_t> seed;  // the generator state after seeding; none: the time
  std::unique_ptr<ChangeRecordingCanvas> canvas;  // its picture packed kRgbaBytes
};

// A new saver for a width by height picture (each at least 1): reads the settings from
// `store` as a new saver window does, seeds with `seed` when given (else from
// `secondsSinceEpoch`, as the saver seeds) and lays out the walker field, or the preview. The
// picture starts black, as the page's canvas does when the page clears it for a new layout.
std::unique_ptr<WebSaver> InitSaver(std::int32_t width, std::int32_t height, SettingsStore& store,
                                    bool preview, std::optional<std::uint32_t> seed,
                                    std::int64_t secondsSinceEpoch);

// One tick; returns the rectangles of the picture it changed.
const std::vector<Rect>& DrawSaver(WebSaver& saver);

// A new layout for a new size, as a saver window that is resized: the same settings, seeded
// again (with the same seed when one was given), on a black picture of the new size.
void ReshapeSaver(WebSaver& saver, std::int32_t width, std::int32_t height,
                  std::int64_t secondsSinceEpoch);

}  // namespace tovarin

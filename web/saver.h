// The web front end's saver window: the core's Saver and the picture it draws into. The page's
// script owns the clock, the canvas element and the settings panel; this part holds the
// animation and the picture, and tells the script when the next tick is due.
//
// The picture is the core's SoftwareCanvas packed as the browser's ImageData holds pixels
// (bytes R, G, B, A), so that the page puts the rectangles a tick changed straight from the
// module's memory onto its canvas.
#pragma once

#include <cstdint>
#include <memory>

#include "core/saver.h"
#include "core/software_canvas.h"

namespace tovarin {

// One Saver and its canvas. The Saver tracks its changes (Saver::TrackChanges), so the
// canvas draws only the rows and columns a tick changes and Changed() names the rectangles
// the page copies on.
struct SaverWindow {
  // Reads the settings from `store` as a new saver window does; nothing is drawn until
  // Reshape.
  SaverWindow(SettingsStore& store, const SaverOptions& options) : saver(store, options) {
    saver.TrackChanges();
  }

  // A new layout for a width by height picture (each at least 1), seeded as Saver::Reshape
  // seeds: the page is one window on one screen, so one field covers all of it. The picture
  // is black again, as the page's canvas is when the page clears it for a new layout.
  void Reshape(std::int32_t width, std::int32_t height, std::int64_t secondsSinceEpoch) {
    const Rect client{0, 0, width, height};
    saver.Reshape(client, {}, secondsSinceEpoch);
    canvas = std::make_unique<SoftwareCanvas>(width, height, saver.state().frames, icons,
                                              PixelPacking::kRgbaBytes);
  }

  Saver saver;
  PreviewIconImages icons = LoadPreviewIconImages();  // drawn by the preview
  std::unique_ptr<SoftwareCanvas> canvas;             // from the first Reshape; made anew by each
};

}  // namespace tovarin

// Saver animation: the shared random generator, the walker field, the walker tick and the
// preview, as integer state arithmetic over a narrow drawing seam (Canvas).
//
// Nothing here reads a clock, sleeps or touches a window system: the platform passes in the
// clock value to seed from and the client size, owns time (one tick per timer period), and
// turns the canvas operations into real drawing.
#pragma once

#include <array>
#include <cstdint>

#include "assets/sprite_assets.h"
#include "settings/settings.h"

namespace tovarin {

// The process-wide generator: state = state * 214013 + 2531011 (mod 2^32); each draw yields
// bits 16 to 30 of the new state, 0 to 32767.
struct RandomGenerator {
  std::uint32_t state = 1;
  std::int32_t Draw();
};

// Seeds with the low 16 bits of the calendar time, in whole seconds since 1970 UTC.
void SeedRandom(RandomGenerator& random, std::int64_t secondsSinceEpoch);

// A rectangle in client pixels; left and top included, right and bottom excluded.
struct Rect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

inline constexpr std::uint32_t kWalkerSlots = 16;
// Distance of one walk move and height of the strip it erases, in window pixels.
inline constexpr std::int32_t kStepPixels = 4;

struct Walker {
  std::int32_t x = 0;         // left edge of her sprite
  std::int32_t y = 0;         // top edge of her sprite; negative while above the field
  std::int32_t smileRow = 0;  // the smile starts when a walk move takes y to or past this
  std::int32_t slipRow = 0;
  std::int32_t windRow = 0;
  std::int16_t step = 0;     // current row of her motion's table
  std::int16_t tick = 0;     // ticks already spent on that row
  std::uint32_t motion = 0;  // a Motion: indexes AnimationTables::MotionTables
  friend bool operator==(const Walker&, const Walker&) = default;
};

// The walker field, set up once per saver window and changed afterwards only by respawns.
struct WalkerField {
  std::array<Walker, kWalkerSlots> Walkers{};
  std::uint32_t count = 0;       // walkers animated: Girls, bounded to the slots and capped to W
  std::int32_t ScaledWidth = 0;  // every walker's drawn size, frame 0's size times the scale
  std::int32_t ScaledHeight = 0;
  Rect FieldRect;
  std::int32_t SpawnY = 0;  // -ScaledHeight: the y of a walker brought back at the top
  std::int32_t ExitY = 0;   // the field height: a walker whose y reaches it is brought back
  // The row of an action that is off or has fired; y never reaches it.
  std::int32_t NeverRow() const { return ExitY + ScaledHeight; }
};

struct PreviewState {
  std::int32_t PreviewX = 0;  // top-left corner of the icon square, client pixels
  std::int32_t PreviewY = 0;
  Rect PreviewBox;  // 0, 0, s, s
  std::int32_t PreviewRow = 0;
  std::int16_t PreviewTickCount = 0;
};

// Everything one saver window's animation holds: one instance per process in the programs,
// a fresh one in each test.
struct SaverState {
  SaverSettings settings;
  AnimationTables tables;
  FrameSet frames;
  RandomGenerator random;
  WalkerField field;
  PreviewState preview;
};

// The drawing seam between the animation and a platform. A walker tick is bracketed by
// BeginWalkerTick and EndWalkerTick (also when nobody is drawn); a preview tick is one
// DrawPreviewIcon. Coordinates are client pixels and may lie partly or wholly outside the
// window, which clips.
class Canvas {
 public:
  virtual ~Canvas() = default;
  // Get the window's drawing surface and select and realize the saver's palette.
  virtual void BeginWalkerTick() {}
  // Fill `strip` black.
  virtual void EraseStrip(const Rect& strip) = 0;
  // Draw FrameTable entry `frame`, stretched to width by height, at x, y, through the
  // shared colour table, replacing what was there.
  virtual void DrawFrame(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height) = 0;
  virtual void EndWalkerTick() {}
  // Compose an s by s square off screen (black, then preview icon `icon` through its mask,
  // scaled to s by s) and copy it to x, y in one operation.
  virtual void DrawPreviewIcon(std::int32_t icon, std::int32_t x, std::int32_t y,
                               std::int32_t size) = 0;
  // Told when a walker is brought back at the top during a tick, after her strip is erased
  // and before she is drawn; not a drawing operation.
  virtual void WalkerPlaced(std::uint32_t /*slot*/, const Walker& /*walker*/) {}
};

// 2 when ImageSize is exactly 1, else 1.
std::int32_t ImageScale(const SaverSettings& settings);

// With respawn 0: sets the field up for a client area of `client` (its right and bottom edges
// are W and H), bounding Girls to the 16 slots and capping it to what fits W (the result
// replaces Girls in memory), then places slots at random heights. With respawn nonzero:
// brings the slots back at SpawnY; `client` is not read. count 0 means all 16 slots and
// ignores first; otherwise slots first to first + count - 1. With a walker count of 0 the
// field is set up and nobody is placed.
void PlaceWalkers(SaverState& state, const Rect& client, std::uint32_t first, std::uint32_t count,
                  int respawn);

// Places slot `slot` of a field that is set up and has a count of at least 1, taking its
// random numbers from `draw` (each 0 to 32767): her height (initial placement only), her
// offset in her lane, then the row of each enabled action, chained down the screen in the
// order smile, slip, wind. PlaceWalkers passes the shared generator.
template <class Draw>
void PlaceWalker(WalkerField& field, const SaverSettings& settings, std::uint32_t slot,
                 bool respawn, Draw&& draw) {
  Walker& walker = field.Walkers[slot];
  walker.step = 0;
  walker.tick = 0;
  walker.motion = kWalk;
  if (respawn) {
    walker.y = field.SpawnY;
  } else {
    // From wholly above the field to her sprite's bottom edge on the field's bottom edge.
    const std::int32_t heights = field.ExitY - field.SpawnY - field.ScaledHeight + 1;
    walker.y = field.SpawnY + draw() % heights;
  }
  // Lane `slot` begins at (W * slot) / n and is W / n wide (unsigned divisions); the width cap
  // keeps W / n at least ScaledWidth, so her sprite ends inside her lane.
  const auto width = static_cast<std::uint32_t>(field.FieldRect.right);
  const std::uint32_t laneLeft = (width * slot) / field.count;
  const auto offsets = static_cast<std::int32_t>(width / field.count) - field.ScaledWidth + 1;
  walker.x = static_cast<std::int32_t>(laneLeft) + draw() % offsets;

  // Each enabled row lies between the one before it (her y for the first) and the y at which
  // her sprite touches the bottom of the field.
  walker.smileRow = walker.slipRow = walker.windRow = field.NeverRow();
  std::int32_t base = walker.y;
  const auto rowFrom = [&](std::int32_t from) {
    return from + draw() % (field.ExitY - field.ScaledHeight - from + 1);
  };
  if (settings.ActionSmile != 0) base = walker.smileRow = rowFrom(base);
  if (settings.ActionSlip != 0) base = walker.slipRow = rowFrom(base);
  if (settings.ActionWind != 0) walker.windRow = rowFrom(base);
}

// One tick of the full-screen animation.
void TickWalkers(SaverState& state, Canvas& canvas);

// 64 when ImageSize is exactly 1, else 32.
std::int32_t PreviewIconSize(const SaverSettings& settings);

// Centres the preview square in a client area of `client`.
void PlacePreview(SaverState& state, const Rect& client);

// One tick of the preview: draws the current row's icon, then advances the sequence.
void TickPreview(SaverState& state, Canvas& canvas);

// The steps of a new saver window before the seed, in order: read the settings, load the
// tables and the frames, recolour the shared colour table. Returns the recoloured palette
// entries from which the platform makes its palette object.
SaverPaletteEntries LoadSaverAssets(SaverState& state, SettingsStore& store);

// The step after the seed: the preview in preview mode, else the whole walker field.
void LayOutSaver(SaverState& state, bool preview, const Rect& client);

}  // namespace tovarin

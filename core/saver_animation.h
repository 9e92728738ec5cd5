// Saver animation: the shared random generator, the walker field, the walker tick and the
// preview, as integer state arithmetic over a narrow drawing seam (Canvas).
//
// Nothing here reads a clock, sleeps or touches a window system: the platform passes in the
// clock value to seed from, the client size and, full screen, the list of monitors; it owns
// time (one tick per timer period) and turns the canvas operations into real drawing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/animation_tables.h"
#include "core/frame_set.h"
#include "core/icon_image.h"
#include "core/palette.h"
#include "core/rect.h"
#include "core/settings_store.h"

namespace tovarin {

// The process-wide generator: state = state * 214013 + 2531011 (mod 2^32); each draw yields
// bits 16 to 30 of the new state, 0 to 32767.
struct RandomGenerator {
  std::uint32_t state = 1;
  std::int32_t Draw();
};

// Seeds with the low 16 bits of the calendar time, in whole seconds since 1970 UTC.
void SeedRandom(RandomGenerator& random, std::int64_t secondsSinceEpoch);

inline constexpr std::uint32_t kWalkerSlots = 16;
// Distance of one walk move and height of the strip it erases, in window pixels.
inline constexpr std::int32_t kStepPixels = 4;

// Walker and field coordinates are client pixels of the saver window, whichever monitor the
// field lies on.
struct Walker {
  std::int32_t x = 0;         // left edge of her sprite
  std::int32_t y = 0;         // top edge of her sprite; above FieldRect.top while above the field
  std::int32_t smileRow = 0;  // the smile starts when a walk move takes y to or past this
  std::int32_t slipRow = 0;
  std::int32_t windRow = 0;
  std::int16_t step = 0;     // current row of her motion's table
  std::int16_t tick = 0;     // ticks already spent on that row
  std::uint32_t motion = 0;  // a Motion: indexes AnimationTables::MotionTables
  friend bool operator==(const Walker&, const Walker&) = default;
};

// A walker field, set up once per saver window and changed afterwards only by respawns. Its
// lanes cut FieldRect, which is the whole client area or one monitor's rectangle; W and H are
// that rectangle's width and height.
struct WalkerField {
  std::array<Walker, kWalkerSlots> Walkers{};
  std::uint32_t count = 0;       // walkers animated: Girls, bounded to the slots and capped to W
  std::int32_t ScaledWidth = 0;  // every walker's drawn size, frame 0's size times the scale
  std::int32_t ScaledHeight = 0;
  Rect FieldRect;
  std::int32_t SpawnY = 0;  // FieldRect.top - ScaledHeight: the y of a walker brought back
  std::int32_t ExitY = 0;   // FieldRect.bottom: a walker whose y reaches it is brought back
  // The row of an action that is off or has fired; y never reaches it.
  std::int32_t NeverRow() const { return ExitY + ScaledHeight; }
};

struct PreviewState {
  std::int32_t x = 0;  // top-left corner of the icon square, client pixels
  std::int32_t y = 0;
  Rect box;                    // 0, 0, s, s
  std::int32_t row = 0;        // the preview table's row being shown
  std::int16_t tickCount = 0;  // ticks already spent on that row
};

// Everything one saver window's animation holds: one instance per process in the programs,
// a fresh one in each test.
struct SaverState {
  SaverSettings settings;
  AnimationTables tables;
  FrameSet frames;
  RandomGenerator random;
  // The walker fields, one per monitor in the order of the monitor list: `field` is the first
  // and `moreFields` holds the others. Laid out with no monitor list, `field` is the only one
  // and covers the whole client area.
  WalkerField field;
  std::vector<WalkerField> moreFields;
  bool perMonitor = false;  // laid out from a monitor list
  PreviewState preview;
};

// The number of walker fields, and field `index` of them (0 is `field`).
inline std::size_t FieldCount(const SaverState& state) { return 1 + state.moreFields.size(); }
inline WalkerField& FieldAt(SaverState& state, std::size_t index) {
  return index == 0 ? state.field : state.moreFields[index - 1];
}
inline const WalkerField& FieldAt(const SaverState& state, std::size_t index) {
  return index == 0 ? state.field : state.moreFields[index - 1];
}

// The drawing seam between the animation and a platform. A walker tick is bracketed by
// BeginWalkerTick and EndWalkerTick (also when nobody is drawn), once for all monitors; a
// preview tick is one DrawPreviewIcon. Coordinates are client pixels and may lie partly or
// wholly outside the window, which clips.
class Canvas {
 public:
  virtual ~Canvas() = default;
  // A walker tick begins: a platform canvas gets ready to draw (its drawing surface, its
  // colours) and draws on the whole client area until a BeginMonitor.
  virtual void BeginWalkerTick() {}
  // Only in a tick of a field laid out from a monitor list: the operations of monitor `index`
  // (client pixels `monitor`) come next. From here until the next BeginMonitor or
  // EndWalkerTick, every erase and draw must change pixels only inside `monitor`: a walker
  // entering at the top or leaving at the bottom lies partly outside her monitor, and what
  // lies there belongs to another monitor or to no monitor, which stays black.
  virtual void BeginMonitor(std::uint32_t /*index*/, const Rect& /*monitor*/) {}
  // Fill `strip` black.
  virtual void EraseStrip(const Rect& strip) = 0;
  // Draw FrameTable entry `frame`, stretched to width by height, at x, y, through the
  // shared colour table, replacing what was there.
  virtual void DrawFrame(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height) = 0;
  virtual void EndWalkerTick() {}
  // EraseStrip and DrawFrame as a saver that tracks its changes makes them
  // (Saver::TrackChanges): outside `changed` (possibly empty) the operation leaves every pixel as
  // it was, black before and after, so a canvas may limit its work to it. By default the whole
  // operation is carried out.
  virtual void EraseStripChanging(const Rect& strip, const Rect& /*changed*/) { EraseStrip(strip); }
  virtual void DrawFrameChanging(std::int32_t frame, std::int32_t x, std::int32_t y,
                                 std::int32_t width, std::int32_t height, const Rect& /*changed*/) {
    DrawFrame(frame, x, y, width, height);
  }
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

// The single field of a window, `state.field`: drops any monitors' fields, sets it up for a
// client area of `client` (its right and bottom edges are W and H), bounding Girls to the 16
// slots and capping it to what fits W (the field's count; the settings keep Girls as read), then
// places all 16 slots at random heights. With a walker count of 0 the field is set up and nobody
// placed.
void PlaceWalkers(SaverState& state, const Rect& client);

// Brings slot `slot` of `field` (one of state's) back at SpawnY in its lane, walking, with new
// action rows from the shared generator; nothing when the field's count is 0.
void RespawnWalker(SaverState& state, WalkerField& field, std::uint32_t slot);

// One field per monitor of `monitors` (at least one; the rectangles must not overlap), in that
// order: each is set up as PlaceWalkers sets up a client area of that monitor's size, offset to
// the monitor's position, and all 16 of its slots placed, with all of their random draws,
// before the next monitor's. Every monitor's count is capped from the Girls read from the
// settings ("up to Girls on every monitor"), which keep it as read.
void PlaceMonitorWalkers(SaverState& state, std::span<const Rect> monitors);

// The monitors a window's fields go on, from the platform's list in its order: each monitor
// cut to the client area, leaving out those with nothing inside it and those that overlap one
// kept before them (a mirrored display). Empty when no monitor shows any of the window.
std::vector<Rect> FieldMonitors(std::span<const Rect> monitors, const Rect& client);

// One display monitor as a platform reports it, in client pixels of the saver window.
struct DisplayMonitor {
  Rect rect;
  bool primary = false;
};

// The monitor list a saver window's fields go on, from a platform's monitors in the order the
// system enumerates them: the primary first, then the others in that order, through
// FieldMonitors. Empty, for the window's single field, when one monitor shows the whole client
// area (as on a desktop of one monitor, or XScreenSaver's window on each monitor) or none
// shows any of it.
std::vector<Rect> SaverWindowMonitors(std::span<const DisplayMonitor> monitors, const Rect& client);

// Places slot `slot` of a field that is set up and has a count of at least 1, taking its
// random numbers from `draw` (each 0 to 32767): her height (initial placement only), her
// offset in her lane, then the row of each enabled action, chained down the screen in the
// order smile, slip, wind. PlaceWalkers and RespawnWalker pass the shared generator.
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
  // Lane `slot` begins (W * slot) / n right of the field's left edge and is W / n wide
  // (unsigned divisions); the width cap keeps W / n at least ScaledWidth, so her sprite ends
  // inside her lane.
  const auto width = static_cast<std::uint32_t>(field.FieldRect.right - field.FieldRect.left);
  const std::uint32_t laneLeft = (width * slot) / field.count;
  const auto offsets = static_cast<std::int32_t>(width / field.count) - field.ScaledWidth + 1;
  walker.x = field.FieldRect.left + static_cast<std::int32_t>(laneLeft) + draw() % offsets;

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

// One tick of the full-screen animation: every field in order (for a monitor list each
// announced by Canvas::BeginMonitor), all inside one BeginWalkerTick/EndWalkerTick bracket.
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

// The step after the seed: the preview in preview mode (always one square centred in
// `client`), else the walker fields.
//
// How a platform hands in its monitors: `monitors` lists their rectangles in client pixels of
// the saver window (relative to its top-left corner, which full screen is the virtual screen's
// top-left), the primary monitor first, then the others in the order the system enumerates
// them. They go through FieldMonitors, and each one kept gets a field (PlaceMonitorWalkers).
// An empty list, or one of which no monitor shows the window, lays out the single field of
// `client` exactly as PlaceWalkers does: the same random draws, the same operations. A single
// monitor covering the whole client area gives that same field and the same operations too
// (each tick then also calls BeginMonitor(0, client)).
void LayOutSaver(SaverState& state, bool preview, const Rect& client,
                 std::span<const Rect> monitors = {});

// One tick of the mode LayOutSaver laid out: TickPreview in preview, else TickWalkers.
void TickSaver(SaverState& state, bool preview, Canvas& canvas);

}  // namespace tovarin

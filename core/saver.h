// The saver: one saver window's whole animation life, in the shape of an XScreenSaver hack.
// A front end makes one from a settings store, reshapes it for its window and monitors, and
// calls Draw with its canvas and the time whenever it wakes; Draw answers when to wake next.
// The front end keeps only what is its own: the window, the clock, the canvas that turns the
// operations into real drawing, input, signals and errors.
//
// Nothing here reads a clock or sleeps: times come in as monotonic nanoseconds (for the
// schedule) and calendar seconds (for the seed).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/saver_animation.h"
#include "core/schedule.h"

namespace tovarin {

struct SaverOptions {
  bool preview = false;  // one face in the middle instead of the walkers
  // The generator state right after seeding, for every layout; none: seeded from the
  // calendar time given to each Reshape, as the saver is.
  std::optional<std::uint32_t> seed;
};

// What a saver that tracks its changes does at each tick (Saver::TrackChanges).
class ChangeRecording {
 public:
  virtual ~ChangeRecording() = default;
  // A black picture of `picture`, nothing noted.
  virtual void Reset(const Rect& picture) = 0;
  // One tick of `state` into `canvas`, noting only what it changes.
  virtual void Tick(SaverState& state, bool preview, Canvas& canvas) = 0;
  virtual void Forget() = 0;
  virtual const std::vector<Rect>& changes() const = 0;
};

class Saver {
 public:
  // A new saver window's creation: reads the settings from `store` (repairing what is missing
  // there), loads the tables and the frames and recolours the shared colour table. Nothing is
  // laid out until Reshape.
  Saver(SettingsStore& store, const SaverOptions& options);
  Saver(const Saver&) = delete;
  Saver& operator=(const Saver&) = delete;

  // A new window, size or monitor layout: seeds (SaverOptions::seed, else
  // `secondsSinceEpoch`) and lays out as a new saver window does, for a client area of
  // `client` and the monitor rectangles `monitors` in client pixels (see LayOutSaver; empty
  // for the single field; the preview ignores them). The picture counts as black again, and
  // the next Draw draws the first tick at once.
  void Reshape(const Rect& client, std::span<const Rect> monitors, std::int64_t secondsSinceEpoch);

  // Runs the tick due at `nowNs` (monotonic nanoseconds), if one is, into `canvas`, and
  // returns the time the next one is due; a tick that runs a period or more late skips the
  // missed ones (NextTickDeadline). The first after a Reshape is due at once and sets the
  // phase. kNoDeadline before the first Reshape.
  std::int64_t Draw(Canvas& canvas, std::int64_t nowNs);
  // One tick now, whatever the schedule, for a front end whose timer is the system's or that
  // counts ticks rather than time; the schedule is left as it was.
  void Step(Canvas& canvas);

  // From now on, keep what each draw changes (Changed) and tell the canvas which part of each
  // erase and draw changes the picture (Canvas::EraseStripChanging, DrawFrameChanging): for
  // front ends that present damage. It lives with the change tracking (saver_tracking.cpp),
  // so that a front end that never calls it does not carry the tracking. Call it before the
  // first Reshape.
  void TrackChanges();

  // After TrackChanges, the rectangles the last Draw or Step changed (client
  // pixels, none empty): outside them no pixel differs from before it. Empty when it drew
  // nothing, and always without tracking.
  const std::vector<Rect>& Changed() const;

  bool laidOut() const { return laidOut_; }
  std::uint64_t ticks() const { return ticks_; }  // since the last Reshape
  std::int64_t periodNs() const { return period_; }
  bool preview() const { return options_.preview; }
  const Rect& client() const { return client_; }
  // The settings as read: the field's count holds Girls as capped for the window.
  const SaverSettings& settings() const { return state_.settings; }
  // The recoloured palette entries, from which a platform makes its palette object.
  const SaverPaletteEntries& palette() const { return palette_; }
  // The frames, tables, fields and generator, for canvases, traces and tests.
  const SaverState& state() const { return state_; }

 private:
  void Tick(Canvas& canvas);

  SaverOptions options_;
  SaverState state_;
  SaverPaletteEntries palette_;
  std::unique_ptr<ChangeRecording> recording_;  // after TrackChanges
  Rect client_;
  std::int64_t period_;
  std::int64_t deadline_ = 0;
  bool laidOut_ = false;
  bool firstDue_ = false;  // the next Draw ticks at once and sets the phase
  std::uint64_t ticks_ = 0;
};

}  // namespace tovarin

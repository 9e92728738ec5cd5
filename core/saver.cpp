/*
 * Loads the saver's settings and assets once, then lays out and ticks either the preview or the
 * walkers. Reshape must come before Draw or Step has any effect, and can be called again to start
 * over. Draw ticks when the deadline has come, and Step ticks at once; both go through Tick, which
 * records changes if recording is on.
 */
#include "core/saver.h"

namespace tovarin {
namespace {

// Changed returns a reference, so the empty list has to outlive the call.
const std::vector<Rect> kNoChanges;

}  // namespace

SaverPaletteEntries LoadSaverAssets(SaverState& state, SettingsStore& store) {
  ReadSettings(state.settings, store);
  LoadMotionTables(state.tables);
  LoadFrameSet(state.frames);
  // Comes last because it needs both the settings read and the colour table loaded above.
  return RecolorSharedColorTable(state.frames, state.settings);
}

void LayOutSaver(SaverState& state, bool preview, const Rect& client,
                 std::span<const Rect> monitors) {
  if (preview) {
    PlacePreview(state, client);
    return;
  }
  const std::vector<Rect> kept = FieldMonitors(monitors, client);
  // With no monitor kept, the whole client area becomes one field.
  if (kept.empty()) {
    PlaceWalkers(state, client);
  } else {
    PlaceMonitorWalkers(state, kept);
  }
}

void TickSaver(SaverState& state, bool preview, Canvas& canvas) {
  if (preview) {
    TickPreview(state, canvas);
  } else {
    TickWalkers(state, canvas);
  }
}

// The period depends on the speed that LoadSaverAssets reads, so state_, palette_ and period_ must
// be declared in that order, the order members are initialised in.
Saver::Saver(SettingsStore& store, const SaverOptions& options)
    : options_(options),
      palette_(LoadSaverAssets(state_, store)),
      period_(TickPeriodNs(state_.settings.Speed)) {}

void Saver::Reshape(const Rect& client, std::span<const Rect> monitors,
                    std::int64_t secondsSinceEpoch) {
  // Everything a layout sets is started afresh, so that a reshaped window is a new one.
  state_.field = {};
  state_.moreFields.clear();
  state_.perMonitor = false;
  state_.preview = {};
  if (options_.seed) {
    state_.random.state = *options_.seed;
  } else {
    SeedRandom(state_.random, secondsSinceEpoch);
  }
  LayOutSaver(state_, options_.preview, client, monitors);
  client_ = client;
  if (recording_) recording_->Reset(client);
  laidOut_ = true;
  firstDue_ = true;
  ticks_ = 0;
}

void Saver::Tick(Canvas& canvas) {
  if (recording_) {
    recording_->Tick(state_, options_.preview, canvas);
  } else {
    TickSaver(state_, options_.preview, canvas);
  }
  ++ticks_;
}

std::int64_t Saver::Draw(Canvas& canvas, std::int64_t nowNs) {
  if (!laidOut_) return kNoDeadline;
  // The first draw after a layout ticks at once and starts the schedule at the current time.
  if (firstDue_) {
    firstDue_ = false;
    deadline_ = nowNs;
  } else if (nowNs < deadline_) {
    // Nothing is drawn this time, so the last tick's changes must not be reported again.
    if (recording_) recording_->Forget();
    return deadline_;
  }
  Tick(canvas);
  deadline_ = NextTickDeadline(deadline_, period_, nowNs);
  return deadline_;
}

void Saver::Step(Canvas& canvas) {
  // Leaves the deadline alone, so stepping does not shift Draw's schedule.
  if (laidOut_) Tick(canvas);
}

const std::vector<Rect>& Saver::Changed() const {
  return recording_ ? recording_->changes() : kNoChanges;
}

}  // namespace tovarin

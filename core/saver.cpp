#include "core/saver.h"

namespace tovarin {
namespace {

// The shell's canvas, with every operation also measured by the change tracker: the shell's
// canvas gets the same operations, and the changing part of each erase and draw.
class TrackingCanvas : public Canvas {
 public:
  TrackingCanvas(Canvas& canvas, ChangeTracker& tracker) : canvas_(canvas), tracker_(tracker) {}

  void BeginWalkerTick() override {
    tracker_.BeginWalkerTick();
    canvas_.BeginWalkerTick();
  }
  void BeginMonitor(std::uint32_t index, const Rect& monitor) override {
    tracker_.BeginMonitor(monitor);
    canvas_.BeginMonitor(index, monitor);
  }
  void EndWalkerTick() override {
    tracker_.EndWalkerTick();
    canvas_.EndWalkerTick();
  }
  void EraseStrip(const Rect& strip) override {
    canvas_.EraseStripChanging(strip, tracker_.EraseStrip(strip));
  }
  void DrawFrame(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height) override {
    canvas_.DrawFrameChanging(frame, x, y, width, height,
                              tracker_.DrawFrame(frame, x, y, width, height));
  }
  void DrawPreviewIcon(std::int32_t icon, std::int32_t x, std::int32_t y,
                       std::int32_t size) override {
    tracker_.DrawPreviewIcon(x, y, size);
    canvas_.DrawPreviewIcon(icon, x, y, size);
  }
  void WalkerPlaced(std::uint32_t slot, const Walker& walker) override {
    canvas_.WalkerPlaced(slot, walker);
  }

 private:
  Canvas& canvas_;
  ChangeTracker& tracker_;
};

const std::vector<Rect> kNoChanges;

}  // namespace

SaverPaletteEntries LoadSaverAssets(SaverState& state, SettingsStore& store) {
  ReadSettings(state.settings, store);
  LoadMotionTables(state.tables);
  LoadFrameSet(state.frames);
  return RecolorSharedColorTable(state.frames, state.settings);
}

void LayOutSaver(SaverState& state, bool preview, const Rect& client,
                 std::span<const Rect> monitors) {
  if (preview) {
    PlacePreview(state, client);
    return;
  }
  const std::vector<Rect> kept = FieldMonitors(monitors, client);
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

Saver::Saver(SettingsStore& store, const SaverOptions& options)
    : options_(options),
      palette_(LoadSaverAssets(state_, store)),
      period_(TickPeriodNs(state_.settings.Speed)) {
  if (options_.trackChanges) tracker_ = std::make_unique<ChangeTracker>(state_.frames);
}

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
  if (tracker_) tracker_->Reset(client);
  laidOut_ = true;
  firstDue_ = true;
  ticks_ = 0;
}

void Saver::Tick(Canvas& canvas) {
  if (tracker_) {
    tracker_->ForgetChanges();
    TrackingCanvas tracking(canvas, *tracker_);
    TickSaver(state_, options_.preview, tracking);
  } else {
    TickSaver(state_, options_.preview, canvas);
  }
  ++ticks_;
}

std::int64_t Saver::Draw(Canvas& canvas, std::int64_t nowNs) {
  if (!laidOut_) return kNoDeadline;
  if (firstDue_) {
    firstDue_ = false;
    deadline_ = nowNs;
  } else if (nowNs < deadline_) {
    if (tracker_) tracker_->ForgetChanges();
    return deadline_;
  }
  Tick(canvas);
  deadline_ = NextTickDeadline(deadline_, period_, nowNs);
  return deadline_;
}

void Saver::Step(Canvas& canvas) {
  if (laidOut_) Tick(canvas);
}

const std::vector<Rect>& Saver::Changed() const {
  return tracker_ ? tracker_->changes() : kNoChanges;
}

}  // namespace tovarin

// The saver's change tracking, apart from the saver so that only the front ends that ask for
// it (Saver::TrackChanges) link it.
#include <memory>

#include "core/change_tracker.h"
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

class TrackedTicks : public ChangeRecording {
 public:
  explicit TrackedTicks(const FrameSet& frames) : tracker_(frames) {}
  void Reset(const Rect& picture) override { tracker_.Reset(picture); }
  void Tick(SaverState& state, bool preview, Canvas& canvas) override {
    tracker_.ForgetChanges();
    TrackingCanvas tracking(canvas, tracker_);
    TickSaver(state, preview, tracking);
  }
  void Forget() override { tracker_.ForgetChanges(); }
  const std::vector<Rect>& changes() const override { return tracker_.changes(); }

 private:
  ChangeTracker tracker_;
};

}  // namespace

void Saver::TrackChanges() {
  if (recording_) return;
  recording_ = std::make_unique<TrackedTicks>(state_.frames);
  recording_->Reset(client_);
}

}  // namespace tovarin

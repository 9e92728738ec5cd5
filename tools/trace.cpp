// tovarin-trace: the animation as text, one event a line, for tests and for reading what the
// saver does without a display.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/run_options.h"

namespace tovarin {
namespace {

class TraceCanvas : public Canvas {
 public:
  void EraseStrip(const Rect& strip) override {
    std::printf("erase %d %d %d %d\n", strip.left, strip.top, strip.right, strip.bottom);
  }
  void DrawFrame(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height) override {
    std::printf("draw %d %d %d %d %d\n", frame, x, y, width, height);
  }
  void DrawPreviewIcon(std::int32_t icon, std::int32_t x, std::int32_t y,
                       std::int32_t size) override {
    std::printf("icon %d %d %d %d\n", icon, x, y, size);
  }
  void WalkerPlaced(std::uint32_t slot, const Walker& walker) override { PrintPlace(slot, walker); }
  void BeginMonitor(std::uint32_t index, const Rect&) override {
    std::printf("monitor %u\n", index);
  }

  static void PrintPlace(std::uint32_t slot, const Walker& walker) {
    std::printf("place %u %d %d %d %d %d\n", slot, walker.x, walker.y, walker.smileRow,
                walker.slipRow, walker.windRow);
  }
};

int Trace(const std::vector<std::string_view>& args) {
  RunOptions options = ParseRunOptions(args, nullptr);
  const std::unique_ptr<Saver> saver = CreateSaver(options);
  const SaverState& state = saver->state();

  for (int i = 0; i < kColorTableSize; ++i) {
    const Rgb color = SharedColor(state.frames, i);
    std::printf("color %d %d %d %d\n", i, color.red, color.green, color.blue);
  }
  TraceCanvas canvas;
  if (options.preview) {
    std::printf("preview %d %d %d\n", state.preview.x, state.preview.y,
                PreviewIconSize(state.settings));
  } else {
    // Each monitor's field (or the one field of the picture) with its walkers as placed, all
    // in the picture's coordinates.
    for (std::size_t i = 0; i < FieldCount(state); ++i) {
      const WalkerField& field = FieldAt(state, i);
      const Rect& area = field.FieldRect;
      if (state.perMonitor) {
        std::printf("monitor %zu %d %d %d %d\n", i, area.left, area.top, area.right - area.left,
                    area.bottom - area.top);
      }
      std::printf("field %d %d %u %d %d\n", area.right - area.left, area.bottom - area.top,
                  field.count, field.ScaledWidth, field.ScaledHeight);
      if (field.count > 0) {
        for (std::uint32_t slot = 0; slot < kWalkerSlots; ++slot) {
          TraceCanvas::PrintPlace(slot, field.Walkers[slot]);
        }
      }
    }
  }
  for (std::uint64_t tick = 1; tick <= options.ticks && !std::ferror(stdout); ++tick) {
    std::printf("tick %llu\n", static_cast<unsigned long long>(tick));
    saver->Step(canvas);
  }
  // A trace that did not all reach its output (a full disk, say) is a failure, said in one line.
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "tovarin-trace: cannot write the trace: %s\n",
                 errno != 0 ? std::strerror(errno) : "write error");
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace tovarin

int main(int argc, char** argv) {
  return tovarin::RunTool("tovarin-trace", argc, argv, tovarin::Trace);
}

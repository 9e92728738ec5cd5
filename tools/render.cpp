// tovarin-render: the animation drawn by the software canvas, the reference picture, as PNG.
//   --out FILE.png      the picture after the last tick
//   --sequence PREFIX   also PREFIX0000.png (the laid-out field) to PREFIXnnnn.png, one a tick
//   --gif FILE.gif      the same pictures as one looping animated GIF
//   --scale N           each picture pixel written as an N by N square (the page on a dense
//                       screen), 1 to kMaxScale
//   --from TICK         --sequence and --gif start with the picture after that tick
#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "core/software_canvas.h"
#include "posix/atomic_file.h"
#include "tools/gif_animation.h"
#include "tools/gif_writer.h"
#include "tools/png_writer.h"
#include "tools/run_options.h"

namespace tovarin {
namespace {

// Pictures larger than this would take more memory than a renderer should ask for.
constexpr std::uint64_t kMaxPixels = 64ull * 1024 * 1024;
// Past the device pixel ratios of screens (about 4), with room to spare.
constexpr std::uint32_t kMaxScale = 16;

int Render(const std::vector<std::string_view>& args) {
  std::string out, sequence, gif;
  std::uint32_t scale = 1, from = 0;
  RunOptions options =
      ParseRunOptions(args, [&](std::string_view option, std::optional<std::string_view> value) {
        if (option == "--from") {
          if (value)
            from = ParseNumber("--from", *value, 0, std::numeric_limits<std::uint32_t>::max());
          return true;
        }
        std::string* target = option == "--out"        ? &out
                              : option == "--sequence" ? &sequence
                              : option == "--gif"      ? &gif
                                                       : nullptr;
        if (option == "--scale") {
          if (value) scale = ParseNumber("--scale", *value, 1, kMaxScale);
          return true;
        }
        if (target != nullptr && value) *target = *value;
        return target != nullptr;
      });
  options.scale = scale;
  if (from > options.ticks) {
    throw UsageError{"--from " + std::to_string(from) + " is after the last tick, " +
                     std::to_string(options.ticks)};
  }
  options.from = from;
  if (out.empty() && sequence.empty() && gif.empty()) {
    throw UsageError{"missing --out, --sequence or --gif"};
  }
  if (static_cast<std::uint64_t>(options.width) * static_cast<std::uint64_t>(options.height) *
          scale * scale >
      kMaxPixels) {
    throw UsageError{"picture too large: at most " + std::to_string(kMaxPixels) + " pixels"};
  }
  if (options.width == 0 || options.height == 0) throw UsageError{"picture has no pixels"};
  if (!gif.empty() && (static_cast<std::uint64_t>(options.width) * scale > kMaxGifSide ||
                       static_cast<std::uint64_t>(options.height) * scale > kMaxGifSide)) {
    throw UsageError{"--gif: a GIF picture is at most " + std::to_string(kMaxGifSide) + " by " +
                     std::to_string(kMaxGifSide) + " pixels"};
  }

  std::string error;
  if (!gif.empty() && !WriteGifAnimation(gif, options, error)) {
    std::fprintf(stderr, "tovarin-render: %s: %s\n", ShowArgument(gif).c_str(), error.c_str());
    return 1;
  }
  if (out.empty() && sequence.empty()) return 0;

  const std::unique_ptr<Saver> saver = CreateSaver(options);
  const PreviewIconImages icons = LoadPreviewIconImages();
  SoftwareCanvas canvas(options.width, options.height, saver->state().frames, icons);

  // The pictures of a sequence, PREFIX and at least four digits: a killed run may have left a
  // temporary file of any of them, whichever this run writes.
  const std::string stem = sequence.substr(sequence.rfind('/') + 1);
  const SiblingName inSequence = [&stem](std::string_view name) {
    if (name.size() < stem.size() + 8 || name.substr(0, stem.size()) != stem ||
        !name.ends_with(".png")) {
      return false;
    }
    const std::string_view digits = name.substr(stem.size(), name.size() - stem.size() - 4);
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  std::vector<std::uint32_t> scaled;
  const std::int32_t side = static_cast<std::int32_t>(scale);
  const auto write = [&](const std::string& path, const SiblingName& sibling = {}) {
    if (!WritePng(path, canvas.width() * side, canvas.height() * side,
                  ScalePicture(canvas.pixels(), canvas.width(), canvas.height(), scale, scaled),
                  error, sibling)) {
      std::fprintf(stderr, "tovarin-render: %s: %s\n", ShowArgument(path).c_str(), error.c_str());
      return false;
    }
    return true;
  };
  // Every number as wide as the last one, at least four digits, so that the names sort in
  // frame order.
  const std::size_t digits = std::max<std::size_t>(4, std::to_string(options.ticks).size());
  const auto numbered = [&](std::uint64_t tick) {
    const std::string number = std::to_string(tick);
    return sequence + std::string(digits - number.size(), '0') + number + ".png";
  };
  if (!sequence.empty() && options.from == 0 && !write(numbered(0), inSequence)) return 1;
  for (std::uint64_t tick = 1; tick <= options.ticks; ++tick) {
    saver->Step(canvas);
    if (!sequence.empty() && tick >= options.from && !write(numbered(tick), inSequence)) return 1;
  }
  if (!out.empty() && !write(out)) return 1;
  return 0;
}

}  // namespace
}  // namespace tovarin

int main(int argc, char** argv) {
  tovarin::RemoveTempFilesOnSignals();
  return tovarin::RunTool("tovarin-render", argc, argv, tovarin::Render);
}

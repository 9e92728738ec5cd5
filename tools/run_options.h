// The command line shared by tovarin-trace and tovarin-render, and the set-up of a saver
// animation from it, as a new saver window would do it but with the seed given.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/arguments.h"
#include "core/memory_store.h"
#include "core/saver.h"

namespace tovarin {

inline constexpr std::int32_t kMaxFieldSide = 100000;

struct RunOptions {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t seed = 0;  // the generator state right after seeding
  std::uint32_t ticks = 0;
  bool preview = false;
  MemorySettingsStore store;  // starts empty, so unset values read as their defaults
  // --monitor rectangles in the order given, in the picture's pixels: inside the picture and
  // not overlapping. Empty: one field over the whole picture.
  std::vector<Rect> monitors;
  // tovarin-render's --scale, which that tool parses: each pixel of the width by height picture
  // is written as a scale by scale square, as the web page shows it on a dense screen.
  std::uint32_t scale = 1;
  // tovarin-render's --from, which that tool parses too: the tick whose picture is the first
  // that --sequence and --gif write, at most `ticks`; 0 is the laid-out field, which a saver
  // shows for no time at all, since it draws the first tick at once.
  std::uint32_t from = 0;
};

// Options a tool adds to the shared ones: given the option and its value, takes the value and
// returns true, or returns false when the option is not one of them. Given no value, it only
// says whether it knows the option. Values it rejects are reported by throwing UsageError.
using ExtraOption =
    std::function<bool(std::string_view option, std::optional<std::string_view> value)>;

// Parses --width W --height H --seed S --ticks N [--preview] [--set Name=Value]...
// [--monitor X,Y,W,H]...; width, height, seed and ticks are required. Throws UsageError naming
// the problem.
RunOptions ParseRunOptions(const std::vector<std::string_view>& args, const ExtraOption& extra);

// An unsigned decimal number from `minimum` to `maximum`; throws UsageError naming `what`,
// worded as the tools word it.
std::uint32_t ParseNumber(std::string_view what, std::string_view text, std::uint64_t minimum,
                          std::uint64_t maximum);

// The saver the options describe, as a new saver window of that size makes it but seeded with
// options.seed: laid out, one field per monitor when there are --monitor rectangles, and ticked
// with Saver::Step, one tick a step, as the tools count ticks rather than time.
std::unique_ptr<Saver> CreateSaver(RunOptions& options);

// The width by height `pixels` with each pixel made a `scale` by `scale` square, in `scaled`
// (kept from call to call, so that a run of pictures allocates once); at scale 1, `pixels`.
const std::vector<std::uint32_t>& ScalePicture(const std::vector<std::uint32_t>& pixels,
                                               std::int32_t width, std::int32_t height,
                                               std::uint32_t scale,
                                               std::vector<std::uint32_t>& scaled);

// Runs `main`, turning a UsageError into one line on stderr and exit status 2. `tool --version`
// alone prints the tool's name and version instead.
int RunTool(const char* tool, int argc, char** argv,
            const std::function<int(const std::vector<std::string_view>&)>& main);

}  // namespace tovarin

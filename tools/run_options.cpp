#include "tools/run_options.h"

#include <algorithm>
#include <iostream>
#include <limits>

#include "core/version.h"

namespace tovarin {

std::uint32_t ParseNumber(std::string_view what, std::string_view text, std::uint64_t minimum,
                          std::uint64_t maximum) {
  const NumberArgument number =
      ReadNumberArgument(NumberWording::kTool, what, text, minimum, maximum);
  if (number.error) throw *number.error;
  return number.value;
}

namespace {

// X,Y,W,H: four decimal numbers, W and H at least 1, as a rectangle; throws on anything else.
Rect ParseMonitor(std::string_view text) {
  std::uint64_t values[4] = {};
  std::string_view rest = text;
  bool good = true;
  for (int i = 0; i < 4 && good; ++i) {
    const std::size_t comma = i < 3 ? rest.find(',') : rest.size();
    const std::optional<std::uint64_t> value =
        comma == std::string_view::npos ? std::nullopt : ParseDecimal(rest.substr(0, comma));
    good = value && *value <= static_cast<std::uint64_t>(kMaxFieldSide) && (i < 2 || *value >= 1);
    if (good) values[i] = *value;
    if (good && i < 3) rest.remove_prefix(comma + 1);
  }
  if (!good) {
    throw UsageError{"--monitor needs X,Y,W,H (W and H at least 1): '" + ShowArgument(text) + "'"};
  }
  const auto at = [&](int i) { return static_cast<std::int32_t>(values[i]); };
  return {at(0), at(1), at(0) + at(2), at(1) + at(3)};
}

std::string MonitorText(const Rect& m) {
  return "--monitor " + std::to_string(m.left) + "," + std::to_string(m.top) + "," +
         std::to_string(m.right - m.left) + "," + std::to_string(m.bottom - m.top);
}

// Every monitor inside the width by height picture, and no two sharing a pixel.
void CheckMonitors(const std::vector<Rect>& monitors, std::int32_t width, std::int32_t height) {
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const Rect& m = monitors[i];
    if (m.right > width || m.bottom > height) {
      throw UsageError{MonitorText(m) + " lies outside the " + std::to_string(width) + "x" +
                       std::to_string(height) + " picture"};
    }
    for (std::size_t j = 0; j < i; ++j) {
      const Rect& o = monitors[j];
      if (m.left < o.right && o.left < m.right && m.top < o.bottom && o.top < m.bottom) {
        throw UsageError{MonitorText(m) + " overlaps " + MonitorText(o)};
      }
    }
  }
}

}  // namespace

RunOptions ParseRunOptions(const std::vector<std::string_view>& args, const ExtraOption& extra) {
  RunOptions options;
  constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
  bool width = false, height = false, seed = false, ticks = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view option = args[i];
    if (option == "--preview") {
      options.preview = true;
      continue;
    }
    if (option.substr(0, 2) != "--")
      throw UsageError{"unexpected argument '" + ShowArgument(option) + "'"};
    if (i + 1 == args.size()) {
      const bool known = option == "--width" || option == "--height" || option == "--seed" ||
                         option == "--ticks" || option == "--set" || option == "--monitor" ||
                         (extra && extra(option, std::nullopt));
      throw UsageError{(known ? "missing value for " : "unknown option ") + ShowArgument(option)};
    }
    const std::string_view value = args[++i];
    if (option == "--width") {
      options.width = static_cast<std::int32_t>(ParseNumber("--width", value, 0, kMaxFieldSide));
      width = true;
    } else if (option == "--height") {
      options.height = static_cast<std::int32_t>(ParseNumber("--height", value, 0, kMaxFieldSide));
      height = true;
    } else if (option == "--seed") {
      options.seed = ParseNumber("--seed", value, 0, kMax32);
      seed = true;
    } else if (option == "--ticks") {
      options.ticks = ParseNumber("--ticks", value, 0, kMax32);
      ticks = true;
    } else if (option == "--set") {
      const auto equals = value.find('=');
      const std::string_view name = value.substr(0, equals);
      if (equals == std::string_view::npos) {
        throw UsageError{"--set needs Name=Value: '" + ShowArgument(value) + "'"};
      }
      if (FindOptionSetting(name) == nullptr) {
        throw UsageError{"unknown setting '" + ShowArgument(name) + "'"};
      }
      options.store.Set(name, ParseNumber(name, value.substr(equals + 1), 0, kMax32));
    } else if (option == "--monitor") {
      options.monitors.push_back(ParseMonitor(value));
    } else if (!extra || !extra(option, value)) {
      throw UsageError{"unknown option " + ShowArgument(option)};
    }
  }
  if (!width) throw UsageError{"missing --width"};
  if (!height) throw UsageError{"missing --height"};
  if (!seed) throw UsageError{"missing --seed"};
  if (!ticks) throw UsageError{"missing --ticks"};
  CheckMonitors(options.monitors, options.width, options.height);
  return options;
}

std::unique_ptr<Saver> CreateSaver(RunOptions& options) {
  auto saver = std::make_unique<Saver>(
      options.store, SaverOptions{.preview = options.preview, .seed = options.seed});
  saver->Reshape({0, 0, options.width, options.height}, options.monitors, 0);
  return saver;
}

const std::vector<std::uint32_t>& ScalePicture(const std::vector<std::uint32_t>& pixels,
                                               std::int32_t width, std::int32_t height,
                                               std::uint32_t scale,
                                               std::vector<std::uint32_t>& scaled) {
  if (scale == 1) return pixels;
  const std::size_t side = scale;
  const std::size_t columns = static_cast<std::size_t>(width);
  const std::size_t outColumns = columns * side;
  scaled.resize(outColumns * static_cast<std::size_t>(height) * side);
  auto out = scaled.begin();
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    const auto row = out;
    for (std::size_t x = 0; x < columns; ++x) out = std::fill_n(out, side, pixels[y * columns + x]);
    for (std::size_t copy = 1; copy < side; ++copy) {
      out = std::copy(row, row + static_cast<std::ptrdiff_t>(outColumns), out);
    }
  }
  return scaled;
}

int RunTool(const char* tool, int argc, char** argv,
            const std::function<int(const std::vector<std::string_view>&)>& main) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << tool << ' ' << TOVARIN_VERSION << '\n';
    return std::cout.flush() ? 0 : 1;
  }
  try {
    return main(args);
  } catch (const UsageError& error) {
    std::cerr << tool << ": " << error.message << '\n';
    return 2;
  }
}

}  // namespace tovarin

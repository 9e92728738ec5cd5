#include "tools/run_options.h"

#include <iostream>
#include <limits>

namespace tovarin {

std::uint32_t ParseNumber(std::string_view what, std::string_view text, std::uint64_t minimum,
                          std::uint64_t maximum) {
  const std::optional<std::uint64_t> parsed = ParseDecimal(text);
  if (!parsed) {
    throw UsageError{std::string(what) + " is not a number: '" + std::string(text) + "'"};
  }
  const std::uint64_t value = *parsed;
  if (value < minimum || value > maximum) {
    throw UsageError{std::string(what) + " is out of range (" + std::to_string(minimum) + " to " +
                     std::to_string(maximum) + "): " + std::string(text)};
  }
  return static_cast<std::uint32_t>(value);
}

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
      throw UsageError{"unexpected argument '" + std::string(option) + "'"};
    if (i + 1 == args.size()) {
      const bool known = option == "--width" || option == "--height" || option == "--seed" ||
                         option == "--ticks" || option == "--set" ||
                         (extra && extra(option, std::nullopt));
      throw UsageError{(known ? "missing value for " : "unknown option ") + std::string(option)};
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
        throw UsageError{"--set needs Name=Value: '" + std::string(value) + "'"};
      }
      if (FindOptionSetting(name) == nullptr) {
        throw UsageError{"unknown setting '" + std::string(name) + "'"};
      }
      options.store.Set(name, ParseNumber(name, value.substr(equals + 1), 0, kMax32));
    } else if (!extra || !extra(option, value)) {
      throw UsageError{"unknown option " + std::string(option)};
    }
  }
  if (!width) throw UsageError{"missing --width"};
  if (!height) throw UsageError{"missing --height"};
  if (!seed) throw UsageError{"missing --seed"};
  if (!ticks) throw UsageError{"missing --ticks"};
  return options;
}

void CreateAnimation(SaverState& state, RunOptions& options) {
  LoadSaverAssets(state, options.store);
  state.random.state = options.seed;
  LayOutSaver(state, options.preview, {0, 0, options.width, options.height});
}

int RunTool(const char* tool, int argc, char** argv,
            const std::function<int(const std::vector<std::string_view>&)>& main) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  try {
    return main(args);
  } catch (const UsageError& error) {
    std::cerr << tool << ": " << error.message << '\n';
    return 2;
  }
}

}  // namespace tovarin

// What the command lines of the Linux programs share, in XScreenSaver's style (-name and
// --name alike): the options that stand for settings, the run's own options, and the pieces
// of their usage texts. Each program adds its own options (x11/options.h, wayland/options.h).
//
// The options that stand for settings are those of the core's schema (kSettingOptions of
// core/settings_schema.h): the parser and the usage texts take them from there.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/arguments.h"
#include "core/override_store.h"
#include "core/schedule.h"
#include "core/settings_schema.h"

namespace tovarin {

// The options every Linux front end takes: those of kSettingOptions and the run's own.
struct CommonOptions {
  std::optional<std::uint32_t> seed;  // the generator state right after seeding
  std::string color;                  // -color as given, resolved by the caller (an unknown
                                      // colour is a warning and the default: see kColor)
  // Setting name -> value, from the options that stand for settings.
  std::map<std::string, std::uint32_t, std::less<>> overrides;
  bool help = false;
  bool version = false;  // -version: print the program's name and version
  // For tests and measurements:
  std::optional<std::uint64_t> ticks;  // stop ticking N ticks after each layout and report
  bool noThrottle = false;             // tick back to back instead of once a period
};

// The options a front end adds to the common ones: given an option's name without its dashes
// and a way to take the value that follows (which throws UsageError when there is none),
// takes what it needs and returns true, or returns false when the option is not its own.
// Values it rejects are reported by throwing UsageError.
using OwnOptions =
    std::function<bool(std::string_view name, const std::function<std::string_view()>& value)>;

// Parses argv[1..] into `options`, a later option overriding an earlier one: -name and --name
// alike, the front end's own options first. Throws UsageError naming the option or value;
// `dash` ("-" or "--") is how those messages spell an option's name.
void ParseCommonOptions(const std::vector<std::string_view>& args, std::string_view dash,
                        CommonOptions& options, const OwnOptions& own);

// The decimal value of a number option, from `low` to `high`; throws UsageError naming the
// option as `dash` + `option`, worded as the Linux programs word it.
inline std::uint32_t OptionNumber(std::string_view dash, std::string_view option,
                                  std::string_view text, std::uint64_t low, std::uint64_t high) {
  const NumberArgument number = ReadNumberArgument(
      NumberWording::kOption, std::string(dash) + std::string(option), text, low, high);
  if (number.error) throw *number.error;
  return number.value;
}

// "#RRGGBB" as 0xRRGGBB, or nothing for any other text.
std::optional<std::uint32_t> ParseHexColor(std::string_view text);

// Adds the uniform colour 0xRRGGBB to the overrides as its three stored components.
void SetColorOverride(CommonOptions& options, std::uint32_t rgb);

// Appends the words of `what` to `usage` in lines under 80 columns, the first line starting
// with `line` and the others with as many spaces.
void AppendWrapped(std::string& usage, std::string line, std::string_view what);

// How a usage text shows a setting option, its name after `dash` ("-" or "--"): the form
// ("-speed N", "-color COLOUR", "-hosiery, -no-hosiery") and what it does, ending with its
// range and "(default ...)".
struct SettingOptionUsage {
  std::string form;
  std::string what;
};
SettingOptionUsage UsageOf(const SettingOption& option, std::string_view dash);

}  // namespace tovarin

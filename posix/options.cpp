/*
 * Turns command-line arguments into a CommonOptions record and builds the usage text for the same
 * options. ParseCommonOptions walks the arguments once, offering each name to the front end's
 * callback, then to the run's own options, then to the settings schema. Bad input leaves by a
 * thrown UsageError, so `options` may then be partly filled. UsageOf reads the same schema entries
 * as the parser, which keeps the help and the accepted options in step.
 */
#include "posix/options.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace tovarin {
namespace {

// "-name" or "--name" as "name"; nothing for text that is not an option.
std::optional<std::string_view> OptionName(std::string_view arg) {
  if (arg.size() < 2 || arg[0] != '-') return std::nullopt;
  // "--" alone becomes empty and "---x" becomes "-x"; the next check turns both away.
  arg.remove_prefix(arg[1] == '-' ? 2 : 1);
  if (arg.empty() || arg[0] == '-') return std::nullopt;
  return arg;
}

}  // namespace

void AppendWrapped(std::string& usage, std::string line, std::string_view what) {
  constexpr std::size_t kWidth = 79;
  const std::size_t indent = line.size();
  bool empty = true;
  while (!what.empty()) {
    const std::size_t end = what.find(' ');
    const std::string_view word = what.substr(0, end);
    what = end == std::string_view::npos ? std::string_view() : what.substr(end + 1);
    // The 1 is the joining space: after 70 columns an 8-letter word still fits (79), a 9-letter
    // one wraps. A word too long for any line is not split, since the first word of a line is
    // never wrapped.
    if (!empty && line.size() + 1 + word.size() > kWidth) {
      usage += line + "\n";
      line = std::string(indent, ' ');
      empty = true;
    }
    if (!empty) line += ' ';
    line += word;
    empty = false;
  }
  usage += line + "\n";
}

std::optional<std::uint32_t> ParseHexColor(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data() + 1, text.data() + 7, value, 16);
  // The end check rejects a partial parse: "#12G456" stops at G after reading 0x12.
  if (error != std::errc() || end != text.data() + 7) return std::nullopt;
  return value;
}

void SetColorOverride(CommonOptions& options, std::uint32_t rgb) {
  // For example, 0x102030 is stored as 16, 32 and 48.
  options.overrides["ColorSkirtR"] = (rgb >> 16) & 0xFF;
  options.overrides["ColorSkirtG"] = (rgb >> 8) & 0xFF;
  options.overrides["ColorSkirtB"] = rgb & 0xFF;
}

void ParseCommonOptions(const std::vector<std::string_view>& args, std::string_view dash,
                        CommonOptions& options, const OwnOptions& own) {
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const std::optional<std::string_view> name = OptionName(arg);
    if (!name) throw UsageError{"unexpected argument '" + ShowArgument(arg) + "'"};
    const std::function<std::string_view()> value = [&]() -> std::string_view {
      if (i + 1 == args.size()) throw UsageError{ShowArgument(arg) + " needs a value"};
      // Advancing the loop's own index keeps the value from being parsed as an option next. It is
      // taken as it stands, even with a leading dash, so call this once per value.
      return args[++i];
    };

    if (own(*name, value)) {
    } else if (*name == "seed") {
      options.seed = OptionNumber(dash, *name, value(), 0, kMax);
    } else if (*name == "ticks") {
      options.ticks = OptionNumber(dash, *name, value(), 0, kMax);
    } else if (*name == "no-throttle") {
      options.noThrottle = true;
    } else if (*name == "help" || *name == "h") {
      options.help = true;
    } else if (*name == "version") {
      options.version = true;
    } else if (const SettingOption* option = FindSettingOption(*name)) {
      switch (option->kind) {
        case OptionKind::kNumber:
          options.overrides[option->setting] =
              OptionNumber(dash, *name, value(), option->low, option->high);
          break;
        case OptionKind::kColor: {
          const std::string_view text = value();
          if (text.empty()) throw UsageError{std::string(dash) + "color needs a colour"};
          options.color = text;
          break;
        }
        case OptionKind::kFlag:
          options.overrides[option->setting] = 1;
          break;
      }
    } else if (const SettingOption* negated =
                   name->starts_with("no-") ? FindSettingOption(name->substr(3)) : nullptr;
               negated != nullptr && negated->kind == OptionKind::kFlag) {
      // Reached only when the full name matched nothing; "no-" before a number or colour option
      // falls through to the unknown-option error.
      options.overrides[negated->setting] = 0;
    } else {
      throw UsageError{"unknown option '" + ShowArgument(arg) + "'"};
    }
  }
}

SettingOptionUsage UsageOf(const SettingOption& option, std::string_view dash) {
  SettingOptionUsage usage{std::string(dash) + option.name, option.help};
  switch (option.kind) {
    case OptionKind::kNumber:
      usage.form += " N";
      // These are the bounds ParseCommonOptions enforces.
      usage.what += ", " + std::to_string(option.low) + " to " + std::to_string(option.high);
      break;
    case OptionKind::kColor:
      usage.form += " COLOUR";
      break;
    case OptionKind::kFlag:
      usage.form += ", " + std::string(dash) + "no-" + option.name;
      break;
  }
  usage.what += " (default " + SettingOptionDefaultText(option) + ")";
  return usage;
}

}  // namespace tovarin

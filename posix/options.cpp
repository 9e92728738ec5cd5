#include "posix/options.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

namespace tovarin {
namespace {

constexpr std::int32_t kMaxWindowSide = 32767;  // X coordinates are 16-bit

// "-name" or "--name" as "name"; nothing for text that is not an option.
std::optional<std::string_view> OptionName(std::string_view arg) {
  if (arg.size() < 2 || arg[0] != '-') return std::nullopt;
  arg.remove_prefix(arg[1] == '-' ? 2 : 1);
  if (arg.empty() || arg[0] == '-') return std::nullopt;
  return arg;
}

std::uint32_t NumberValue(std::string_view option, std::string_view text, std::uint64_t low,
                          std::uint64_t high) {
  const std::optional<std::uint64_t> value = ParseDecimal(text);
  if (!value) {
    throw UsageError{"-" + std::string(option) + " needs a number, not '" + ShowArgument(text) +
                     "'"};
  }
  if (*value < low || *value > high) {
    throw UsageError{"-" + std::string(option) + " must be " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not " + ShowArgument(text)};
  }
  return static_cast<std::uint32_t>(*value);
}

const SettingOption* FindSettingOption(std::string_view name) {
  for (const SettingOption& option : kSettingOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

}  // namespace

std::uint32_t SettingOptionDefault(const SettingOption& option) {
  if (option.kind == OptionKind::kColor) {
    const SaverSettings defaults = DefaultSettings();
    return ((defaults.ColorSkirtR & 0xFF) << 16) | ((defaults.ColorSkirtG & 0xFF) << 8) |
           (defaults.ColorSkirtB & 0xFF);
  }
  return FindOptionSetting(option.setting)->defaultValue;
}

std::optional<std::uint32_t> ParseHexColor(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data() + 1, text.data() + 7, value, 16);
  if (error != std::errc() || end != text.data() + 7) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> ParseWindowId(std::string_view text) {
  std::optional<std::uint64_t> value;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    const std::string_view digits = text.substr(2);
    std::uint64_t hex = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), hex, 16);
    if (error == std::errc() && end == digits.data() + digits.size() && digits[0] != '-' &&
        digits[0] != '+') {
      value = hex;
    }
  } else {
    value = ParseDecimal(text);
  }
  if (!value || *value == 0 || *value > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  return value;
}

void SetColorOverride(HackOptions& options, std::uint32_t rgb) {
  options.overrides["ColorSkirtR"] = (rgb >> 16) & 0xFF;
  options.overrides["ColorSkirtG"] = (rgb >> 8) & 0xFF;
  options.overrides["ColorSkirtB"] = rgb & 0xFF;
}

HackOptions ParseHackOptions(const std::vector<std::string_view>& args) {
  HackOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const std::optional<std::string_view> name = OptionName(arg);
    if (!name) throw UsageError{"unexpected argument '" + ShowArgument(arg) + "'"};
    const auto value = [&]() -> std::string_view {
      if (i + 1 == args.size()) throw UsageError{ShowArgument(arg) + " needs a value"};
      return args[++i];
    };

    if (*name == "root") {
      options.mode = HackMode::kRoot;
    } else if (*name == "window") {
      options.mode = HackMode::kWindow;
    } else if (*name == "window-id") {
      const std::string_view text = value();
      const std::optional<std::uint64_t> id = ParseWindowId(text);
      if (!id) throw UsageError{"-window-id needs a window id, not '" + ShowArgument(text) + "'"};
      options.mode = HackMode::kWindowId;
      options.windowId = *id;
    } else if (*name == "preview") {
      options.preview = true;
    } else if (*name == "display") {
      options.display = value();
    } else if (*name == "geometry") {
      const std::string_view text = value();
      const auto x = text.find('x');
      const auto width = ParseDecimal(text.substr(0, x));
      const auto height =
          x == std::string_view::npos ? std::nullopt : ParseDecimal(text.substr(x + 1));
      if (!width || !height || *width == 0 || *height == 0 || *width > kMaxWindowSide ||
          *height > kMaxWindowSide) {
        throw UsageError{"-geometry needs WIDTHxHEIGHT, each 1 to 32767, not '" +
                         ShowArgument(text) + "'"};
      }
      options.windowWidth = static_cast<std::int32_t>(*width);
      options.windowHeight = static_cast<std::int32_t>(*height);
    } else if (*name == "seed") {
      options.seed = NumberValue(*name, value(), 0, std::numeric_limits<std::uint32_t>::max());
    } else if (*name == "ticks") {
      options.ticks = NumberValue(*name, value(), 0, std::numeric_limits<std::uint32_t>::max());
    } else if (*name == "no-throttle") {
      options.noThrottle = true;
    } else if (*name == "fps") {
      options.fps = true;
    } else if (*name == "no-fps") {
      options.fps = false;
    } else if (*name == "no-shm") {
      options.noShm = true;
    } else if (*name == "help" || *name == "h") {
      options.help = true;
    } else if (const SettingOption* option = FindSettingOption(*name)) {
      switch (option->kind) {
        case OptionKind::kNumber:
          options.overrides[option->setting] =
              NumberValue(*name, value(), option->low, option->high);
          break;
        case OptionKind::kColor: {
          const std::string_view text = value();
          if (text.empty()) throw UsageError{"-color needs a colour"};
          options.color = text;
          break;
        }
        case OptionKind::kFlag:
          options.overrides[option->setting] = 1;
          break;
      }
    } else if (name->starts_with("no-") && FindSettingOption(name->substr(3)) != nullptr &&
               FindSettingOption(name->substr(3))->kind == OptionKind::kFlag) {
      options.overrides[FindSettingOption(name->substr(3))->setting] = 0;
    } else {
      throw UsageError{"unknown option '" + ShowArgument(arg) + "'"};
    }
  }
  return options;
}

std::string SettingOptionDefaultText(const SettingOption& option) {
  const std::uint32_t value = SettingOptionDefault(option);
  switch (option.kind) {
    case OptionKind::kNumber:
      return std::to_string(value);
    case OptionKind::kColor: {
      char text[8];
      std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(value & 0xFFFFFF));
      return text;
    }
    case OptionKind::kFlag:
      break;
  }
  return value != 0 ? "on" : "off";
}

bool UsesSettingsFile(const HackOptions& options, const char* screenSaverWindow) {
  switch (options.mode) {
    case HackMode::kWindow:
      return true;
    case HackMode::kRoot:
      return screenSaverWindow == nullptr || *screenSaverWindow == '\0';
    case HackMode::kWindowId:
      break;
  }
  return false;
}

std::string HackUsage() {
  std::string text =
      "usage: tovarin [-window | -root | -window-id ID] [-preview] [options]\n"
      "  -window              draw in a window of its own (the default); a key closes it\n"
      "  -root                draw on the virtual root ($XSCREENSAVER_WINDOW or the root)\n"
      "  -window-id ID        draw on window ID (decimal or 0x hex)\n"
      "  -preview             play the preview face instead of the walkers\n"
      "  -display NAME        the X display to use\n"
      "  -geometry WxH        the size of the own window (default: 1024x768, or smaller to fit "
      "the screen)\n"
      "  -seed S              the random state right after seeding, 0 to 4294967295 (default: "
      "from the clock)\n"
      "  -fps, -no-fps        show the frame rate and CPU load in a corner (default off)\n"
      "  -help                print this text\n";
  for (const SettingOption& option : kSettingOptions) {
    std::string form = std::string("  -") + option.name;
    std::string what = option.help;
    switch (option.kind) {
      case OptionKind::kNumber:
        form += " N";
        what += ", " + std::to_string(option.low) + " to " + std::to_string(option.high);
        break;
      case OptionKind::kColor:
        form += " COLOUR";
        break;
      case OptionKind::kFlag:
        form += ", -no-" + std::string(option.name);
        break;
    }
    what += " (default " + SettingOptionDefaultText(option) + ")";
    form.resize(std::max<std::size_t>(form.size() + 1, 23), ' ');
    text += form + what + "\n";
  }
  text +=
      "In a window of its own the settings file ($XDG_CONFIG_HOME/tovarin/settings) holds the\n"
      "settings and options override it for the run, leaving it as it is. Under XScreenSaver\n"
      "(-window-id, or -root with XSCREENSAVER_WINDOW set) the options over the defaults are\n"
      "the whole configuration and the file is neither read nor written.\n"
      "Every option may also be spelled with two dashes.\n"
      "For tests and measurements:\n"
      "  -ticks N             after N ticks from each layout, stop ticking, keep the picture "
      "and print a status line\n"
      "  -no-throttle         tick back to back instead of once a period\n"
      "  -no-shm              draw with XPutImage even where XShm is offered\n";
  return text;
}

std::optional<std::uint32_t> OverrideSettingsStore::QueryValue(std::string_view name) {
  const std::optional<std::uint32_t> stored = base_.QueryValue(name);
  const auto given = overrides_.find(name);
  if (given == overrides_.end()) return stored;
  if (!stored) {
    for (int i = 0; i < kStoredValueCount; ++i) {
      const StoredValue value = StoredValueAt(i);
      if (value.name == name) base_.WriteValue(name, value.defaultValue);
    }
  }
  return given->second;
}

}  // namespace tovarin

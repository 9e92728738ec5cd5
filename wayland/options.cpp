#include "wayland/options.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <limits>
#include <sstream>

#include "core/settings_schema.h"
#include "posix/options.h"

namespace tovarin {
namespace {

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

WaylandOptions ParseWaylandOptions(const std::vector<std::string_view>& args) {
  WaylandOptions options;
  // The mode given first, spelled as the messages spell options; one mode may come twice.
  std::string modeGiven;
  const auto setMode = [&](std::string_view name, WaylandMode mode) {
    const std::string spelled = "--" + std::string(name);
    if (!modeGiven.empty() && options.mode != mode) {
      throw UsageError{modeGiven + " and " + spelled + " cannot be used together"};
    }
    if (modeGiven.empty()) modeGiven = spelled;
    options.mode = mode;
  };
  ParseCommonOptions(args, "--", options, [&](std::string_view name, const auto&) {
    if (name == "full-screen") {
      setMode(name, WaylandMode::kFullScreen);
    } else if (name == "window") {
      setMode(name, WaylandMode::kWindow);
    } else if (name == "background") {
      setMode(name, WaylandMode::kBackground);
    } else if (name == "overlay") {
      setMode(name, WaylandMode::kOverlay);
    } else if (name == "sprites" || name == "no-sprites") {
      options.sprites = name == "sprites";
    } else {
      return false;
    }
    return true;
  });
  return options;
}

std::optional<std::uint32_t> ResolveColor(std::string_view text, const char* databasePath) {
  if (const std::optional<std::uint32_t> rgb = ParseHexColor(text)) return rgb;
  std::ifstream database(databasePath);
  std::string line;
  while (std::getline(database, line)) {
    if (line.empty() || line[0] == '!') continue;
    std::istringstream fields(line);
    unsigned red = 256, green = 256, blue = 256;
    fields >> red >> green >> blue >> std::ws;
    std::string colorName;
    std::getline(fields, colorName);
    while (!colorName.empty() && std::isspace(static_cast<unsigned char>(colorName.back()))) {
      colorName.pop_back();
    }
    if (!fields.fail() && red < 256 && green < 256 && blue < 256 && SameLetters(colorName, text)) {
      return (red << 16) | (green << 8) | blue;
    }
  }
  return std::nullopt;
}

std::string ApplyColorOption(WaylandOptions& options, const char* databasePath) {
  if (options.color.empty()) return "";
  std::string warning;
  std::optional<std::uint32_t> rgb = ResolveColor(options.color, databasePath);
  if (!rgb) {
    const SettingOption& option =
        *std::find_if(kSettingOptions.begin(), kSettingOptions.end(),
                      [](const SettingOption& o) { return o.kind == OptionKind::kColor; });
    warning = "--color: unknown colour '" + ShowArgument(options.color) + "': using the default " +
              SettingOptionDefaultText(option);
    rgb = SettingOptionDefault(option);
  }
  SetColorOverride(options, *rgb);
  return warning;
}

WaylandSession SessionOf(const char* display, const char* runtimeDir) {
  return {display != nullptr ? display : "", runtimeDir != nullptr ? runtimeDir : ""};
}

std::string WaylandSession::Problem() const {
  if (display.empty()) return "no Wayland compositor: WAYLAND_DISPLAY is not set";
  if (display.front() != '/' && runtimeDir.empty()) {
    return "XDG_RUNTIME_DIR is not set, so the socket of WAYLAND_DISPLAY='" +
           ShowArgument(display) + "' cannot be found (it is in that folder)";
  }
  return "";
}

std::string WaylandSession::SocketPath() const {
  if (!Problem().empty()) return "";
  return display.front() == '/' ? display : runtimeDir + "/" + display;
}

std::string WaylandSession::LockPath() const {
  const std::string socket = SocketPath();
  if (socket.empty()) return "";
  const std::size_t slash = socket.rfind('/');
  return socket.substr(0, slash + 1) + "tovarin-wayland." + socket.substr(slash + 1) + ".lock";
}

std::string WaylandUsage() {
  std::string text =
      "usage: tovarin-wayland [--full-screen | --window | --background | --overlay]\n"
      "                       [options]\n"
      "  --full-screen     full screen on every output (the default); input ends it\n"
      "  --window          in a window of its own; a key closes it\n"
      "  --background      as the wallpaper of every output (wlr-layer-shell)\n"
      "  --overlay         above all windows on every output (wlr-layer-shell);\n"
      "                    input ends it\n"
      "  --seed S          the random state right after seeding, 0 to 4294967295\n"
      "                    (default: from the clock)\n"
      "  --help            print this text\n"
      "  --version         print the version\n";
  for (const SettingOption& option : kSettingOptions) {
    const SettingOptionUsage usage = UsageOf(option, "--");
    std::string form = "  " + usage.form;
    const std::string& what = usage.what;
    // The text beside its option where there is room, else on the lines below.
    if (form.size() < 19) {
      form.resize(20, ' ');
      AppendWrapped(text, form, what);
    } else {
      text += form + "\n";
      AppendWrapped(text, std::string(20, ' '), what);
    }
  }
  text +=
      "The settings file ($XDG_CONFIG_HOME/tovarin/settings) holds the settings, as\n"
      "for tovarin -window; options override it for the run and leave it as it is.\n"
      "Every option may also be spelled with one dash.\n"
      "For tests and measurements:\n"
      "  --ticks N         after N steps from each layout, stop and print a status\n"
      "                    line\n"
      "  --no-throttle     step back to back instead of once a period\n"
      "  --sprites         show the walkers as subsurfaces where the compositor can\n"
      "  --no-sprites      draw the pictures in the program (the default)\n";
  return text;
}

}  // namespace tovarin

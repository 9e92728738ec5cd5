/*
 * Turns the argument list into one HackOptions, prints the help text and decides which settings
 * store a run uses. ParseHackOptions hands ParseCommonOptions a callback that matches the hack's
 * own names and fills the same options object. ParseGeometry and ParseWindowId report bad text
 * through their return value, and the callback turns that into a UsageError quoting what was
 * typed. The usage text is put together separately from the parsing, so the two must be kept in
 * step by hand.
 */
#include "x11/options.h"

#include <charconv>
#include <limits>

namespace tovarin {
namespace {

constexpr std::int32_t kMaxWindowSide = 32767;  // X coordinates are 16-bit

// An X geometry as X programs take it: WIDTHxHEIGHT, then or alone {+-}X{+-}Y.
bool ParseGeometry(std::string_view text, HackOptions& options) {
  // With no sign, substr(0, npos) takes the whole text as the size. "800x600+10-20" splits into
  // "800x600" and "+10-20".
  const std::size_t sign = text.find_first_of("+-");
  const std::string_view size = text.substr(0, sign);
  if (!size.empty()) {
    const auto x = size.find_first_of("xX");
    if (x == std::string_view::npos) return false;
    const auto width = ParseDecimal(size.substr(0, x));
    const auto height = ParseDecimal(size.substr(x + 1));
    // Zero is refused because a stored width of 0 means the default size.
    if (!width || !height || *width == 0 || *height == 0 || *width > kMaxWindowSide ||
        *height > kMaxWindowSide) {
      return false;
    }
    // Stored before the place is checked, so a false return can leave the size already changed;
    // the caller throws in that case.
    options.windowWidth = static_cast<std::int32_t>(*width);
    options.windowHeight = static_cast<std::int32_t>(*height);
  }
  // A size alone is complete, but empty text is not a geometry.
  if (sign == std::string_view::npos) return !size.empty();
  std::string_view place = text.substr(sign);
  // The search starts at 1 to step over X's own sign. In "+10-20" it finds 3, so X is the two
  // characters "10" and Y is "20"; "+10" alone has no second sign and fails.
  const std::size_t second = place.find_first_of("+-", 1);
  if (second == std::string_view::npos) return false;
  const auto x = ParseDecimal(place.substr(1, second - 1));
  const auto y = ParseDecimal(place.substr(second + 1));
  if (!x || !y || *x > kMaxWindowSide || *y > kMaxWindowSide) return false;
  options.windowPlaced = true;
  options.windowX = static_cast<std::int32_t>(*x);
  options.windowY = static_cast<std::int32_t>(*y);
  // The sign is kept apart from the number because -0 and +0 differ: -0 puts the window against
  // the right edge.
  options.windowXFromRight = place[0] == '-';
  options.windowYFromBottom = place[second] == '-';
  return true;
}

// Appends "  FORM  TEXT" to `usage`, TEXT starting at one column for every option and
// wrapped there; a form too long for the column puts its text on the next line.
void AppendUsage(std::string& usage, std::string form, std::string_view what) {
  constexpr std::size_t kColumn = 22;
  form = "  " + form;
  // The indent is already counted here, and two blanks must remain before the text, so a form of
  // up to 18 characters shares its line.
  if (form.size() + 2 > kColumn) {
    usage += form + "\n";
    form.clear();
  }
  // Pads a short form to the column, or makes a blank prefix of 22 after a long one was cleared.
  form.resize(kColumn, ' ');
  AppendWrapped(usage, form, what);
}

}  // namespace

std::optional<std::uint64_t> ParseWindowId(std::string_view text) {
  std::optional<std::uint64_t> value;
  // More than two characters are required, so digits[0] below exists; a bare "0x" goes to the
  // decimal branch.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    const std::string_view digits = text.substr(2);
    std::uint64_t hex = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), hex, 16);
    // The end test refuses trailing text, as in "0x1fz", where from_chars stops at the z without
    // an error.
    if (error == std::errc() && end == digits.data() + digits.size() && digits[0] != '-' &&
        digits[0] != '+') {
      value = hex;
    }
  } else {
    value = ParseDecimal(text);
  }
  // Both bases share this range check: 0xffffffff passes, 0x100000000 does not.
  if (!value || *value == 0 || *value > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  return value;
}

HackOptions ParseHackOptions(const std::vector<std::string_view>& args) {
  HackOptions options;
  ParseCommonOptions(args, "-", options, [&](std::string_view name, const auto& value) {
    if (name == "root") {
      options.mode = HackMode::kRoot;
    } else if (name == "window") {
      options.mode = HackMode::kWindow;
    } else if (name == "window-id") {
      const std::string_view text = value();
      const std::optional<std::uint64_t> id = ParseWindowId(text);
      if (!id) throw UsageError{"-window-id needs a window id, not '" + ShowArgument(text) + "'"};
      // A later -root changes the mode but leaves the id and its text behind, so read those only
      // when the mode is kWindowId.
      options.mode = HackMode::kWindowId;
      options.windowId = *id;
      options.windowIdText = text;
    } else if (name == "preview") {
      options.preview = true;
    } else if (name == "display") {
      options.display = value();
    } else if (name == "geometry") {
      const std::string_view text = value();
      if (!ParseGeometry(text, options)) {
        throw UsageError{"-geometry needs WIDTHxHEIGHT (each 1 to 32767), +X+Y or both, not '" +
                         ShowArgument(text) + "'"};
      }
    } else if (name == "fps") {
      options.fps = true;
    } else if (name == "no-fps") {
      options.fps = false;
    } else if (name == "no-shm") {
      options.noShm = true;
    } else {
      return false;
    }
    return true;
  });
  return options;
}

bool UsesSettingsFile(const HackOptions& options, const char* screenSaverWindow) {
  switch (options.mode) {
    case HackMode::kWindow:
      return true;
    case HackMode::kRoot:
      // An empty variable counts as unset, matching how the shell picks the window for -root.
      return screenSaverWindow == nullptr || *screenSaverWindow == '\0';
    case HackMode::kWindowId:
      break;
  }
  return false;
}

std::string HackUsage() {
  std::string text = "usage: tovarin [-window | -root | -window-id ID] [-preview] [options]\n";
  AppendUsage(text, "-window", "draw in a window of its own (the default); a key closes it");
  AppendUsage(text, "-root", "draw on the virtual root ($XSCREENSAVER_WINDOW or the root)");
  AppendUsage(text, "-window-id ID", "draw on window ID (decimal or 0x hex)");
  AppendUsage(text, "-preview", "play the preview face instead of the walkers");
  AppendUsage(text, "-display NAME", "the X display to use");
  AppendUsage(text, "-geometry WxH+X+Y",
              "the size and place of the own window, either part may be left out (default: "
              "1024x768, or smaller to fit the screen)");
  AppendUsage(text, "-seed S",
              "the random state right after seeding, 0 to 4294967295 (default: from the clock)");
  AppendUsage(text, "-fps, -no-fps", "show the frame rate and CPU load in a corner (default off)");
  AppendUsage(text, "-help", "print this text");
  AppendUsage(text, "-version", "print the version");
  for (const SettingOption& option : kSettingOptions) {
    const SettingOptionUsage usage = UsageOf(option, "-");
    AppendUsage(text, usage.form, usage.what);
  }
  AppendWrapped(text, "",
                "In a window of its own the settings file ($XDG_CONFIG_HOME/tovarin/settings) "
                "holds the settings and options override it for the run, leaving it as it is. "
                "Under XScreenSaver (-window-id, or -root with XSCREENSAVER_WINDOW set) the "
                "options over the defaults are the whole configuration and the file is neither "
                "read nor written.");
  // Appended without wrapping, so these lines need their own breaks and must be kept under 80
  // columns by hand.
  text +=
      "Every option may also be spelled with two dashes.\n"
      "For tests and measurements:\n";
  AppendUsage(text, "-ticks N",
              "after N steps from each layout, stop stepping, keep the picture and print a "
              "status line");
  AppendUsage(text, "-no-throttle", "step back to back instead of once a period");
  AppendUsage(text, "-no-shm", "draw with XPutImage even where XShm is offered");
  return text;
}

}  // namespace tovarin

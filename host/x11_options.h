// The command line of the X11 front end, in XScreenSaver's style, and the settings it
// overrides. Kept free of X headers so that it builds and is tested without a display.
//
// One table, kX11Options, lists every option that stands for a setting: the parser, the
// usage text and the XScreenSaver settings file (resources/tovarin.xml, checked against this
// table by a test) all come from it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"

namespace tovarin {

enum class X11OptionKind {
  kNumber,  // -name VALUE, a decimal number from low to high
  kColor,   // -name #RRGGBB or an X colour name; sets the three uniform components
  kFlag,    // -name sets the setting to 1, -no-name to 0
};

struct X11Option {
  const char* name;     // without dashes: -name and --name both work
  const char* setting;  // the stored setting's name in kOptionSettings
  X11OptionKind kind;
  std::uint32_t low;  // kNumber: the range the command line accepts
  std::uint32_t high;
  // kNumber: the settings panel's slider, a range a person picks from by dragging; with
  // `inverted` its right end is `sliderLow` (for a period: right is faster).
  std::uint32_t sliderLow;
  std::uint32_t sliderHigh;
  bool inverted;
  const char* label;      // the settings panel's text for it
  const char* lowLabel;   // the slider's left end
  const char* highLabel;  // the slider's right end
  const char* help;       // what --help and the manual say it does
};

inline constexpr std::array<X11Option, 8> kX11Options{{
    {"speed", "Speed", X11OptionKind::kNumber, 0, 30000, 10, 1000, true, "Walking speed", "Slow",
     "Fast", "the step period in milliseconds: smaller is faster"},
    {"count", "Girls", X11OptionKind::kNumber, 1, 16, 1, 16, false, "Number of walkers", "One",
     "Sixteen", "how many walk at once (fewer when the screen is too narrow)"},
    {"color", "ColorSkirtR", X11OptionKind::kColor, 0, 0, 0, 0, false, "Uniform colour", nullptr,
     nullptr, "the uniform colour: #RRGGBB or an X colour name"},
    {"hosiery", "ColorMode", X11OptionKind::kFlag, 0, 0, 0, 0, false, "Hosiery", nullptr, nullptr,
     "dark stockings and socks"},
    {"large", "ImageSize", X11OptionKind::kFlag, 0, 0, 0, 0, false, "Large images", nullptr,
     nullptr, "draw the walkers at twice their size"},
    {"smile", "ActionSmile", X11OptionKind::kFlag, 0, 0, 0, 0, false, "Smile", nullptr, nullptr,
     "a walker may stop and smile"},
    {"slip", "ActionSlip", X11OptionKind::kFlag, 0, 0, 0, 0, false, "Slip and sit down", nullptr,
     nullptr, "a walker may slip and sit down"},
    {"wind", "ActionWind", X11OptionKind::kFlag, 0, 0, 0, 0, false, "Wind", nullptr, nullptr,
     "the wind may catch a skirt, which she holds down"},
}};

// The stored default of an option's setting (for the colour, the composed default uniform
// colour as 0xRRGGBB).
std::uint32_t X11OptionDefault(const X11Option& option);

// The shortest period the front end asks of its timer, in milliseconds: a Speed below it
// (0 included) ticks at this period, as the Windows timer does, so the saver never spins.
inline constexpr std::uint32_t kMinimumTickPeriodMs = 10;

enum class X11Mode { kWindow, kRoot, kWindowId };

struct X11Options {
  X11Mode mode = X11Mode::kWindow;
  std::uint64_t windowId = 0;  // kWindowId
  bool preview = false;
  std::string display;                // -display NAME; empty: $DISPLAY
  std::int32_t windowWidth = 0;       // -geometry WxH of the own window; 0: the default size
  std::int32_t windowHeight = 0;      //
  std::optional<std::uint32_t> seed;  // the generator state right after seeding
  bool fps = false;                   // -fps: frame rate and CPU load in a corner
  std::string color;                  // -color as given, resolved by the caller
  // Setting name -> value, from the options that stand for settings.
  std::map<std::string, std::uint32_t, std::less<>> overrides;
  bool help = false;
  // For tests and measurements:
  std::optional<std::uint64_t> ticks;  // stop ticking N ticks after each layout and report
  bool noThrottle = false;             // tick back to back instead of once a period
  bool noShm = false;                  // draw with plain XPutImage even where XShm is offered
};

struct X11UsageError {
  std::string message;  // one line naming the option or value
};

// Parses argv[1..]; throws X11UsageError. A later option overrides an earlier one.
X11Options ParseX11Options(const std::vector<std::string_view>& args);

// "#RRGGBB" as 0xRRGGBB, or nothing for any other text.
std::optional<std::uint32_t> ParseHexColor(std::string_view text);

// A window id in decimal or 0x hexadecimal (as XSCREENSAVER_WINDOW and -window-id carry it);
// nothing for other text, zero or a value beyond 32 bits.
std::optional<std::uint64_t> ParseWindowId(std::string_view text);

// Adds the uniform colour 0xRRGGBB to the overrides as its three stored components.
void SetColorOverride(X11Options& options, std::uint32_t rgb);

// The usage text, one option a line; every option that stands for a setting ends its line
// with its range and "(default ...)".
std::string X11Usage();

// "(default ...)" text of an option: the number, "on"/"off", or #RRGGBB.
std::string X11OptionDefaultText(const X11Option& option);

// Under XScreenSaver (-window-id, or -root with XSCREENSAVER_WINDOW set, the value of which
// is `screenSaverWindow`, null when unset) the command line over the defaults is the whole
// configuration and the settings file is not used; in a window of its own, or on a root
// that XScreenSaver did not hand over, the settings file is the store.
bool UsesSettingsFile(const X11Options& options, const char* screenSaverWindow);

// The settings file seen through the command line: a value given as an option is read as
// that value, every other value as stored. A missing or unreadable stored value is still
// repaired with its default, overridden or not, so the file comes out whole.
class OverrideSettingsStore : public SettingsStore {
 public:
  OverrideSettingsStore(SettingsStore& base,
                        const std::map<std::string, std::uint32_t, std::less<>>& overrides)
      : base_(base), overrides_(overrides) {}

  std::optional<std::uint32_t> QueryValue(std::string_view name) override;
  std::int32_t WriteRegistryDword(std::string_view name, std::uint32_t value) override {
    return base_.WriteRegistryDword(name, value);
  }

 private:
  SettingsStore& base_;
  const std::map<std::string, std::uint32_t, std::less<>>& overrides_;
};

// When a tick is due, in nanoseconds of a monotonic clock: `deadline` is the one that just
// fell due and `now` is the time the tick ran. The schedule keeps its phase (no drift); when
// the tick ran a period or more late, the missed deadlines are skipped, not made up.
inline std::int64_t NextTickDeadline(std::int64_t deadline, std::int64_t period, std::int64_t now) {
  deadline += period;
  if (deadline <= now) deadline += ((now - deadline) / period + 1) * period;
  return deadline;
}

// The timer period for a Speed, in nanoseconds.
inline std::int64_t TickPeriodNs(std::uint32_t speed) {
  const std::uint32_t ms = speed < kMinimumTickPeriodMs ? kMinimumTickPeriodMs : speed;
  return static_cast<std::int64_t>(ms) * 1000000;
}

}  // namespace tovarin

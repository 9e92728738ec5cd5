// The command line of the X11 front end, in XScreenSaver's style: the common options of the
// Linux programs (posix/options.h) and the hack's own, its usage text, and which store it
// reads. Kept free of X headers so that it builds and is tested without a display.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "posix/options.h"

namespace tovarin {

enum class HackMode { kWindow, kRoot, kWindowId };

struct HackOptions : CommonOptions {
  HackMode mode = HackMode::kWindow;
  std::uint64_t windowId = 0;  // kWindowId
  std::string windowIdText;    // kWindowId: the id as typed, for messages
  bool preview = false;
  std::string display;            // -display NAME; empty: $DISPLAY
  std::int32_t windowWidth = 0;   // -geometry WxH of the own window; 0: the default size
  std::int32_t windowHeight = 0;  //
  // -geometry ...+X+Y: the own window's place, as X programs take it: +X from the screen's
  // left edge to the window's, -X from the window's right edge to the screen's (Y likewise).
  bool windowPlaced = false;
  std::int32_t windowX = 0;
  std::int32_t windowY = 0;
  bool windowXFromRight = false;
  bool windowYFromBottom = false;
  bool fps = false;    // -fps: frame rate and CPU load in a corner
  bool noShm = false;  // for tests and measurements: draw with plain XPutImage even where
                       // XShm is offered
};

// Parses argv[1..]; throws UsageError naming the option or value. A later option overrides an
// earlier one.
HackOptions ParseHackOptions(const std::vector<std::string_view>& args);

// A window id in decimal or 0x hexadecimal (as XSCREENSAVER_WINDOW and -window-id carry it);
// nothing for other text, zero or a value beyond 32 bits.
std::optional<std::uint64_t> ParseWindowId(std::string_view text);

// The usage text, under 80 columns: each option starts a line, its text at one column and
// wrapped there; every option that stands for a setting ends its text with its range and
// "(default ...)".
std::string HackUsage();

// Under XScreenSaver (-window-id, or -root with XSCREENSAVER_WINDOW set, the value of which
// is `screenSaverWindow`, null when unset) the command line over the defaults is the whole
// configuration and the settings file is not used; in a window of its own, or on a root
// that XScreenSaver did not hand over, the settings file is the store.
bool UsesSettingsFile(const HackOptions& options, const char* screenSaverWindow);

}  // namespace tovarin

// The command line of tovarin-wayland: its mode, and the setting options of the shared table
// with the X11 hack's names and ranges (-name and --name alike), over the settings file.
// Kept free of Wayland headers so that it is tested without a compositor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "posix/options.h"

namespace tovarin {

enum class WaylandMode {
  kFullScreen,  // a full-screen toplevel on every output; ends on input
  kWindow,      // one ordinary toplevel; a key closes it
  kBackground,  // a layer-shell wallpaper on every output; input does not end it
  kOverlay,     // a layer-shell overlay above all windows on every output; ends on input
};

struct WaylandOptions : CommonOptions {
  WaylandMode mode = WaylandMode::kFullScreen;
  bool sprites = false;  // for tests and measurements: show the walkers as subsurfaces where
                         // the compositor can, instead of drawing every picture here
};

// Parses argv[1..]; throws UsageError (one line naming the option or value). A later option
// overrides an earlier one.
WaylandOptions ParseWaylandOptions(const std::vector<std::string_view>& args);

// "#RRGGBB", or a colour name of the X colour database (`databasePath`, rgb.txt: "R G B name"
// lines; case is ignored), as 0xRRGGBB; nothing for an unknown colour or without the database.
std::optional<std::uint32_t> ResolveColor(std::string_view text, const char* databasePath);
inline constexpr const char* kColorDatabase = "/usr/share/X11/rgb.txt";

// The usage text, under 80 columns.
std::string WaylandUsage();

}  // namespace tovarin

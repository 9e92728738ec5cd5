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
// overrides an earlier one, except that two different modes are refused.
WaylandOptions ParseWaylandOptions(const std::vector<std::string_view>& args);

// "#RRGGBB", or a colour name of the X colour database (`databasePath`, rgb.txt: "R G B name"
// lines; case is ignored), as 0xRRGGBB; nothing for an unknown colour or without the database.
std::optional<std::uint32_t> ResolveColor(std::string_view text, const char* databasePath);
inline constexpr const char* kColorDatabase = "/usr/share/X11/rgb.txt";

// --color into the overrides, before anything is connected. An unknown colour is a typo that
// must not stop the saver, as for the X11 hack: the default colour is used, and the returned
// warning (one line, without the program's name) says so; empty when there is nothing to say.
std::string ApplyColorOption(WaylandOptions& options, const char* databasePath);

// The session as the environment names it: WAYLAND_DISPLAY, a socket's name in
// XDG_RUNTIME_DIR or an absolute path. Null or empty values are unset.
struct WaylandSession {
  std::string display;     // WAYLAND_DISPLAY
  std::string runtimeDir;  // XDG_RUNTIME_DIR
  // Why no compositor can be reached without trying (one line), or empty: WAYLAND_DISPLAY
  // unset, or a socket name with XDG_RUNTIME_DIR unset.
  std::string Problem() const;
  // The compositor's socket, and the lock file that keeps one full-screen saver to it, in the
  // socket's folder (XDG_RUNTIME_DIR for a socket name); both empty while Problem() is not.
  std::string SocketPath() const;
  std::string LockPath() const;
};
WaylandSession SessionOf(const char* display, const char* runtimeDir);

// The usage text, under 80 columns.
std::string WaylandUsage();

}  // namespace tovarin

// The screen saver's command line, as the Display control panel and the system pass it:
// "/s" full screen; "/c", "/c:HWND" or "/c HWND" configure; "/p HWND" or "/p:HWND" preview;
// "/a" or "/a HWND" change the password. "-" may stand for "/", letters are in either case,
// HWND is a window handle in decimal, and an empty line configures with no owner.
//
// Portable: the host checks afterwards that a given handle is a window.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tovarin {

enum class SaverMode {
  kFullScreen,
  kConfigure,
  kPreview,
  kChangePassword,
};

enum class DialogOwner {
  kNone,        // no arguments at all
  kForeground,  // "/c" alone: owned by the foreground window
  kGiven,       // owned by `window`
};

struct CommandLine {
  SaverMode mode = SaverMode::kConfigure;
  DialogOwner owner = DialogOwner::kNone;  // configure only
  // The handle given on the line, or 0 when none was (the preview always has one).
  std::uint32_t window = 0;
  friend bool operator==(const CommandLine&, const CommandLine&) = default;
};

// The handle value `window` as a pointer-sized integer, ready to become a window handle.
// Window handles carry 32 significant bits on every Windows; a 64-bit program widens one it
// got from a 32-bit value by sign extension, as the system does.
constexpr std::intptr_t HandleBits(std::uint32_t window) {
  return static_cast<std::intptr_t>(static_cast<std::int32_t>(window));
}

// Nothing for a malformed line: an unknown switch, a missing or extra argument, or a handle
// that is not a nonzero decimal number of at most 32 bits.
std::optional<CommandLine> ParseCommandLine(std::string_view line);

}  // namespace tovarin

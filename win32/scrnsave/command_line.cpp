#include "win32/scrnsave/command_line.h"

namespace tovarin {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view Trim(std::string_view text) {
  text = TrimLeft(text);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// A whole decimal window handle: digits only, nonzero, within 32 bits (window handles are
// 32-bit values on every Windows, also for 64-bit programs).
std::optional<std::uint32_t> ParseHandle(std::string_view text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value == 0 || value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<CommandLine> ParseCommandLine(std::string_view line) {
  line = Trim(line);
  if (line.empty()) return CommandLine{SaverMode::kConfigure, DialogOwner::kNone, 0};
  if (line.size() < 2 || (line[0] != '/' && line[0] != '-')) return std::nullopt;

  // What follows the switch letter: nothing, or ":HWND", or white space and then HWND.
  std::string_view rest = line.substr(2);
  std::optional<std::uint32_t> handle;
  if (!rest.empty()) {
    if (rest.front() == ':') {
      handle = ParseHandle(rest.substr(1));
    } else if (IsSpace(rest.front())) {
      handle = ParseHandle(TrimLeft(rest));
    }
    if (!handle) return std::nullopt;
  }

  switch (line[1]) {
    case 's':
    case 'S':
      if (handle) return std::nullopt;
      return CommandLine{SaverMode::kFullScreen, DialogOwner::kNone, 0};
    case 'c':
    case 'C':
      if (!handle) return CommandLine{SaverMode::kConfigure, DialogOwner::kForeground, 0};
      return CommandLine{SaverMode::kConfigure, DialogOwner::kGiven, *handle};
    case 'p':
    case 'P':
      if (!handle) return std::nullopt;
      return CommandLine{SaverMode::kPreview, DialogOwner::kNone, *handle};
    case 'a':
    case 'A':
      return CommandLine{SaverMode::kChangePassword, DialogOwner::kNone, handle.value_or(0)};
    default:
      return std::nullopt;
  }
}

}  // namespace tovarin

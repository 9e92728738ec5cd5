// What every program's command line shares: the usage error, an argument as error messages
// show it, and the one reader of number arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/numbers.h"

namespace tovarin {

// A bad command line: one line naming the option or value, for the program to print before it
// exits with status 2.
struct UsageError {
  std::string message;
};

// An argument as every error message shows it, so that the message stays one readable line:
// backslashes and control characters as escapes (\n, \t, \r, \\, \xNN), the C1 controls, the
// line separators and the bidirectional controls such as U+202E as \uNNNN, each byte that is
// not part of well-formed UTF-8 as \xNN, and at most `limit` bytes, followed by "...[cut]" when
// there was more. A path is shown whole (SIZE_MAX).
inline constexpr std::size_t kShownArgumentLength = 80;
std::string ShowArgument(std::string_view text, std::size_t limit = kShownArgumentLength);

// How a program words a number argument it cannot take, `what` being the argument's name.
enum class NumberWording {
  kOption,  // the Linux programs: "-speed needs a number, not 'x'",
            // "-speed must be 0 to 30000, not 30001"
  kTool,    // the tools: "--width is not a number: 'x'",
            // "--width is out of range (0 to 100000): 100001"
};

// A number argument read: a plain decimal number (ParseDecimal) from `low` to `high` (`high`
// at most 4294967295), or the error that names it, worded as `wording` says. The programs
// throw the error; the core itself throws nothing, as the Windows build has no exceptions.
struct NumberArgument {
  std::uint32_t value = 0;
  std::optional<UsageError> error;
};
NumberArgument ReadNumberArgument(NumberWording wording, std::string_view what,
                                  std::string_view text, std::uint64_t low, std::uint64_t high);

}  // namespace tovarin

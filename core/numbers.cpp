#include "core/numbers.h"

#include <charconv>

namespace tovarin {

std::optional<std::uint64_t> ParseDecimal(std::string_view text) {
  std::uint64_t value = 0;
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

namespace {

// The separator that `text` starts with: the locale's (unless it holds a digit), or one of
// the usual ones; empty for none.
std::wstring_view GroupSeparatorAt(std::wstring_view text, std::wstring_view localeSeparator) {
  if (!localeSeparator.empty() && text.starts_with(localeSeparator) &&
      localeSeparator.find_first_of(L"0123456789") == std::wstring_view::npos) {
    return text.substr(0, localeSeparator.size());
  }
  constexpr std::wstring_view kUsual = L",. \u00a0\u202f'";
  if (!text.empty() && kUsual.find(text[0]) != std::wstring_view::npos) return text.substr(0, 1);
  return {};
}

}  // namespace

std::optional<std::uint32_t> ParseGroupedNumber(std::wstring_view text,
                                                std::wstring_view localeSeparator) {
  const std::size_t begin = text.find_first_not_of(L' ');
  if (begin == std::wstring_view::npos) return std::nullopt;
  text = text.substr(begin, text.find_last_not_of(L' ') + 1 - begin);
  std::uint64_t value = 0;
  std::wstring_view separator;  // the first one met; an empty one while the digits are plain
  std::size_t digits = 0;       // digits since the last separator
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] >= L'0' && text[i] <= L'9') {
      value = value * 10 + static_cast<std::uint64_t>(text[i] - L'0');
      if (value > 0xFFFFFFFFu) return std::nullopt;
      ++digits;
      ++i;
      continue;
    }
    const std::wstring_view found = GroupSeparatorAt(text.substr(i), localeSeparator);
    if (found.empty()) return std::nullopt;
    const bool fits =
        separator.empty() ? digits >= 1 && digits <= 3 : digits == 3 && found == separator;
    if (!fits) return std::nullopt;
    separator = found;
    digits = 0;
    i += found.size();
  }
  if (!separator.empty() && digits != 3) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace tovarin

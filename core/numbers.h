// Numbers read from text: the plain decimal numbers of settings files, command lines and
// links, and the grouped numbers of a settings dialog's number boxes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tovarin {

// A plain unsigned decimal number (digits only, no sign or blanks) that fits in 64 bits, as
// settings are written in files and on command lines; nothing for any other text.
std::optional<std::uint64_t> ParseDecimal(std::string_view text);

// A number as a settings dialog's number box holds it: unsigned decimal digits with blanks
// (spaces) around them, plain or grouped in threes after a first group of one to three digits,
// every group after the same separator: `localeSeparator` (the user locale's, which may be
// several characters), a comma, a period, a space, U+00A0, U+202F or an apostrophe. A box's
// up-down control writes a grouping of its own, which need not be the locale's. Nothing for
// empty text, any other character or a value beyond 32 bits.
std::optional<std::uint32_t> ParseGroupedNumber(std::wstring_view text,
                                                std::wstring_view localeSeparator);

}  // namespace tovarin

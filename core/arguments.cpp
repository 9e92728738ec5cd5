#include "core/arguments.h"

namespace tovarin {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// The length of the well-formed UTF-8 sequence at the start of `text` and its code point, or
// 0 when it does not start with one (a stray continuation byte, an overlong form, a surrogate,
// a sequence cut short or past U+10FFFF).
std::size_t DecodeUtf8(std::string_view text, char32_t& code) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || at(1) < low || at(1) > high) return 0;
  code = lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    if ((at(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (at(i) & 0x3F);
  }
  return length;
}

// Characters that would break the line or reorder the text around them on a terminal: the C1
// controls (U+0085 ends a line, U+009B starts a control sequence), the line and paragraph
// separators, and the bidirectional marks, embeddings, overrides and isolates.
bool Disruptive(char32_t code) {
  return (code >= 0x80 && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F ||
         (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

std::string ShowArgument(std::string_view text, std::size_t limit) {
  std::string shown;
  for (std::size_t i = 0; i < text.size();) {
    // One character, shown as itself or as an escape: an ASCII byte, a whole UTF-8 sequence
    // (so that a cut never splits one), or a byte that is no part of one.
    std::string piece;
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    char32_t code = 0;
    if (byte >= 0x80) {
      length = DecodeUtf8(text.substr(i), code);
      if (length == 0) {
        length = 1;
        piece = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
      } else if (Disruptive(code)) {
        piece = {'\\',
                 'u',
                 kHex[(code >> 12) & 0xF],
                 kHex[(code >> 8) & 0xF],
                 kHex[(code >> 4) & 0xF],
                 kHex[code & 0xF]};
      } else {
        piece = text.substr(i, length);
      }
    } else if (byte == '\\') {
      piece = "\\\\";
    } else if (byte == '\n') {
      piece = "\\n";
    } else if (byte == '\t') {
      piece = "\\t";
    } else if (byte == '\r') {
      piece = "\\r";
    } else if (byte < 0x20 || byte == 0x7F) {
      piece = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
    } else {
      piece = text.substr(i, 1);
    }
    if (shown.size() + piece.size() > limit) return shown + "...[cut]";
    shown += piece;
    i += length;
  }
  return shown;
}

NumberArgument ReadNumberArgument(NumberWording wording, std::string_view what,
                                  std::string_view text, std::uint64_t low, std::uint64_t high) {
  const std::optional<std::uint64_t> value = ParseDecimal(text);
  const std::string name(what);
  if (!value) {
    return {0, UsageError{wording == NumberWording::kOption
                              ? name + " needs a number, not '" + ShowArgument(text) + "'"
                              : name + " is not a number: '" + ShowArgument(text) + "'"}};
  }
  if (*value < low || *value > high) {
    const std::string range = std::to_string(low) + " to " + std::to_string(high);
    return {0, UsageError{wording == NumberWording::kOption
                              ? name + " must be " + range + ", not " + ShowArgument(text)
                              : name + " is out of range (" + range + "): " + ShowArgument(text)}};
  }
  return {static_cast<std::uint32_t>(*value), std::nullopt};
}

}  // namespace tovarin

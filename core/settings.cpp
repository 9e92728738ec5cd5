#include "core/settings.h"

#include <charconv>

namespace tovarin {

std::string CustomColorName(int index) { return "UserColor" + std::to_string(index); }

const OptionSetting* FindOptionSetting(std::string_view name) {
  for (const OptionSetting& option : kOptionSettings) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

StoredValue StoredValueAt(int index) {
  if (index < kOptionCount) {
    return {kOptionSettings[index].name, kOptionSettings[index].defaultValue};
  }
  return {CustomColorName(index - kOptionCount), kDefaultCustomColors[index - kOptionCount]};
}

SaverSettings DefaultSettings() {
  SaverSettings settings;
  for (const OptionSetting& option : kOptionSettings) settings.*option.field = option.defaultValue;
  settings.CustomColors = kDefaultCustomColors;
  ComposeSkirtColor(settings);
  return settings;
}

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

void ComposeSkirtColor(SaverSettings& settings) {
  settings.SkirtColor =
      MakeColorRef(settings.ColorSkirtR, settings.ColorSkirtG, settings.ColorSkirtB);
}

void SplitSkirtColor(SaverSettings& settings) {
  settings.ColorSkirtR = settings.SkirtColor & 0xFF;
  settings.ColorSkirtG = (settings.SkirtColor >> 8) & 0xFF;
  settings.ColorSkirtB = (settings.SkirtColor >> 16) & 0xFF;
}

std::uint32_t SettingsStore::ReadOrWriteDefault(std::string_view name, std::uint32_t defaultValue) {
  if (std::optional<std::uint32_t> value = QueryValue(name)) return *value;
  WriteValue(name, defaultValue);
  return defaultValue;
}

void ReadSettings(SaverSettings& settings, SettingsStore& store) {
  for (const OptionSetting& option : kOptionSettings) {
    settings.*option.field = store.ReadOrWriteDefault(option.name, option.defaultValue);
  }
  ComposeSkirtColor(settings);
  for (int i = 0; i < kCustomColorCount; ++i) {
    settings.CustomColors[i] =
        store.ReadOrWriteDefault(CustomColorName(i), kDefaultCustomColors[i]);
  }
}

void WriteSettings(const SaverSettings& settings, SettingsStore& store) {
  for (const OptionSetting& option : kOptionSettings) {
    store.WriteValue(option.name, settings.*option.field);
  }
  for (int i = 0; i < kCustomColorCount; ++i) {
    store.WriteValue(CustomColorName(i), settings.CustomColors[i]);
  }
}

}  // namespace tovarin

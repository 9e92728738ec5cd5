// Settings: the one settings record of a process, its schema (names, order, defaults), and
// the logic that reads and writes it through two storage primitives.
//
// Every setting is a 32-bit value stored under its own name. Reading never fails: a value
// that cannot be read takes its default, which is written back at once, so the first run
// creates all 26 values. No range is enforced here; readers bound what they use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovarin {

inline constexpr int kCustomColorCount = 16;

struct SaverSettings {
  std::uint32_t Speed = 0;        // animation timer period, milliseconds
  std::uint32_t Girls = 0;        // walker count (the field bounds and caps it in memory)
  std::uint32_t ColorMode = 0;    // hosiery colouring: nonzero is on
  std::uint32_t ImageSize = 0;    // exactly 1 draws doubled images
  std::uint32_t ActionSmile = 0;  // nonzero: the smile may happen
  std::uint32_t ActionSlip = 0;   // nonzero: the slip may happen
  std::uint32_t ActionWind = 0;   // nonzero: the wind may happen
  std::uint32_t ColorSkirtR = 0;  // uniform colour components; only the low 8 bits count
  std::uint32_t ColorSkirtG = 0;
  std::uint32_t ColorSkirtB = 0;
  // The uniform colour as a COLORREF (red in bits 0-7, green 8-15, blue 16-23); derived from
  // the three components and never stored under a name of its own.
  std::uint32_t SkirtColor = 0;
  // The colour chooser's custom colours, COLORREF layout, stored as UserColor0..UserColor15.
  std::array<std::uint32_t, kCustomColorCount> CustomColors{};
};

// One of the ten option values, in the order they are read and written.
struct OptionSetting {
  const char* name;  // the stored value name
  std::uint32_t defaultValue;
  std::uint32_t SaverSettings::*field;
};

inline constexpr int kOptionCount = 10;
inline constexpr int kStoredValueCount = kOptionCount + kCustomColorCount;

inline constexpr std::array<OptionSetting, kOptionCount> kOptionSettings{{
    {"Speed", 120, &SaverSettings::Speed},
    {"Girls", 4, &SaverSettings::Girls},
    {"ColorMode", 0, &SaverSettings::ColorMode},
    {"ImageSize", 0, &SaverSettings::ImageSize},
    {"ActionSmile", 1, &SaverSettings::ActionSmile},
    {"ActionSlip", 1, &SaverSettings::ActionSlip},
    {"ActionWind", 1, &SaverSettings::ActionWind},
    {"ColorSkirtR", 0, &SaverSettings::ColorSkirtR},
    {"ColorSkirtG", 0, &SaverSettings::ColorSkirtG},
    {"ColorSkirtB", 255, &SaverSettings::ColorSkirtB},
}};

inline constexpr std::uint32_t MakeColorRef(std::uint32_t red, std::uint32_t green,
                                            std::uint32_t blue) {
  return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}

inline constexpr std::array<std::uint32_t, kCustomColorCount> kDefaultCustomColors{
    MakeColorRef(255, 255, 255), MakeColorRef(255, 255, 255), MakeColorRef(255, 255, 255),
    MakeColorRef(255, 255, 255), MakeColorRef(128, 128, 128), MakeColorRef(128, 128, 192),
    MakeColorRef(128, 128, 255), MakeColorRef(115, 155, 111), MakeColorRef(140, 159, 121),
    MakeColorRef(80, 165, 129),  MakeColorRef(199, 202, 70),  MakeColorRef(255, 255, 147),
    MakeColorRef(168, 132, 118), MakeColorRef(193, 130, 102), MakeColorRef(218, 146, 192),
    MakeColorRef(252, 192, 231),
};

// "UserColor" followed by the index in decimal, no leading zeros.
std::string CustomColorName(int index);

// The option named `name` (exact, case-sensitive), or nullptr.
const OptionSetting* FindOptionSetting(std::string_view name);

// The stored name and default of value `index` in stored order (0-9 options, 10-25 colours).
struct StoredValue {
  std::string name;
  std::uint32_t defaultValue;
};
StoredValue StoredValueAt(int index);

// SaverSettings with every stored value at its default and SkirtColor composed.
SaverSettings DefaultSettings();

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

// An argument as every error message shows it, so that the message stays one readable line:
// backslashes and control characters as escapes (\n, \t, \r, \\, \xNN), the C1 controls, the
// line separators and the bidirectional controls such as U+202E as \uNNNN, each byte that is
// not part of well-formed UTF-8 as \xNN, and at most `limit` bytes, followed by "...[cut]" when
// there was more. A path is shown whole (SIZE_MAX).
inline constexpr std::size_t kShownArgumentLength = 80;
std::string ShowArgument(std::string_view text, std::size_t limit = kShownArgumentLength);

// A bad command line: one line naming the option or value, for the program to print before it
// exits with status 2.
struct UsageError {
  std::string message;
};

// SkirtColor from the low 8 bits of ColorSkirtR, ColorSkirtG and ColorSkirtB.
void ComposeSkirtColor(SaverSettings& settings);
// ColorSkirtR, ColorSkirtG and ColorSkirtB (each 0 to 255) from SkirtColor.
void SplitSkirtColor(SaverSettings& settings);

// The two primitives the settings logic stands on, over one platform store (the registry
// key on Windows, a settings file elsewhere, memory in tests).
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // The stored value, or nothing when it is missing or unreadable. Data shorter than 4
  // bytes is zero-extended; longer data is unreadable.
  virtual std::optional<std::uint32_t> QueryValue(std::string_view name) = 0;

  // Stores one value, creating the store when it is missing; 0 on success, otherwise the
  // platform's status for the first step that failed.
  virtual std::int32_t WriteValue(std::string_view name, std::uint32_t value) = 0;

  // The stored value; when it cannot be read, `defaultValue`, which is written back at once
  // (the status of that write is not looked at).
  std::uint32_t ReadOrWriteDefault(std::string_view name, std::uint32_t defaultValue);
};

// Fills every stored field of `settings` from the store, composes SkirtColor, and fills
// CustomColors.
void ReadSettings(SaverSettings& settings, SettingsStore& store);

// Writes the ten option values and the 16 custom colours, in stored order. SkirtColor is not
// split here: the settings dialog splits it before calling this.
void WriteSettings(const SaverSettings& settings, SettingsStore& store);

}  // namespace tovarin

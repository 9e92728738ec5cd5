// The settings schema: the one settings record of a process, and the one table of its stored
// values (names, stored order, defaults, the ranges every front end takes, and the option that
// stands for each on a command line and in a settings panel). The Linux options, the usage
// texts, the Windows dialog's ranges, the web page's panel, the XScreenSaver settings file and
// the manual pages all follow this table; tests hold the files to it.
//
// Every setting is a 32-bit value stored under its own name; 26 in all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

enum class OptionKind {
  kNumber,  // -name VALUE, a decimal number from low to high
  kColor,   // -name #RRGGBB or an X colour name; sets the three uniform components. A name
            // the server does not know gives one line and the default, as XScreenSaver's
            // hacks do, so that a typo in its settings panel does not stop the saver.
  kFlag,    // -name sets the setting to 1, -no-name to 0
};

// How the command lines and the settings panels offer a stored value.
struct OptionSpelling {
  const char* name = nullptr;  // without dashes (-name and --name both work); null: the value
                               // has no option of its own (-color sets green and blue too)
  OptionKind kind = OptionKind::kNumber;
  // kNumber: the settings panel's slider, a range a person picks from by dragging; with
  // `inverted` its right end is `sliderLow` (for a period: right is faster).
  std::uint32_t sliderLow = 0;
  std::uint32_t sliderHigh = 0;
  bool inverted = false;
  const char* label = nullptr;      // the settings panel's text for it
  const char* lowLabel = nullptr;   // the slider's left end
  const char* highLabel = nullptr;  // the slider's right end
  const char* help = nullptr;       // what --help and the manual say it does
};

// One of the ten option values, in the order they are read and written.
struct OptionSetting {
  const char* name;  // the stored value name
  std::uint32_t defaultValue;
  std::uint32_t SaverSettings::*field;
  // The range the options, the Windows dialog and the web panel take. The stores enforce
  // none: a stored value outside it is read as it is, and readers bound what they use.
  std::uint32_t low;
  std::uint32_t high;
  OptionSpelling option;
};

inline constexpr int kOptionCount = 10;
inline constexpr int kStoredValueCount = kOptionCount + kCustomColorCount;

inline constexpr std::array<OptionSetting, kOptionCount> kOptionSettings{{
    {"Speed",
     120,
     &SaverSettings::Speed,
     0,
     30000,
     {"speed", OptionKind::kNumber, 10, 230, true, "Walking speed", "Slow", "Fast",
      "the step period in milliseconds: smaller is faster"}},
    {"Girls",
     4,
     &SaverSettings::Girls,
     1,
     16,
     {"count", OptionKind::kNumber, 1, 16, false, "Number of walkers", "One", "Sixteen",
      "how many walk at once (fewer when the screen is too narrow)"}},
    {"ColorMode",
     0,
     &SaverSettings::ColorMode,
     0,
     1,
     {"hosiery", OptionKind::kFlag, 0, 0, false, "Hosiery", nullptr, nullptr,
      "dark stockings and socks"}},
    {"ImageSize",
     0,
     &SaverSettings::ImageSize,
     0,
     1,
     {"large", OptionKind::kFlag, 0, 0, false, "Large images", nullptr, nullptr,
      "draw the walkers at twice their size"}},
    {"ActionSmile",
     1,
     &SaverSettings::ActionSmile,
     0,
     1,
     {"smile", OptionKind::kFlag, 0, 0, false, "Smile", nullptr, nullptr,
      "a walker may stop and smile"}},
    {"ActionSlip",
     1,
     &SaverSettings::ActionSlip,
     0,
     1,
     {"slip", OptionKind::kFlag, 0, 0, false, "Slip and sit down", nullptr, nullptr,
      "a walker may slip and sit down"}},
    {"ActionWind",
     1,
     &SaverSettings::ActionWind,
     0,
     1,
     {"wind", OptionKind::kFlag, 0, 0, false, "Wind", nullptr, nullptr,
      "the wind may catch a skirt, which she holds down"}},
    // The colour option names the first of the three components, which follow it in order.
    {"ColorSkirtR",
     0,
     &SaverSettings::ColorSkirtR,
     0,
     255,
     {"color", OptionKind::kColor, 0, 0, false, "Uniform colour", nullptr, nullptr,
      "the uniform colour: #RRGGBB or an X colour name"}},
    {"ColorSkirtG", 0, &SaverSettings::ColorSkirtG, 0, 255, {}},
    {"ColorSkirtB", 255, &SaverSettings::ColorSkirtB, 0, 255, {}},
}};

// The stored values' names, defaults and fields alone, in stored order: what the stores' loops
// read, so that a program with no command line or panel (the Windows saver) carries none of
// the options' texts.
struct StoredOption {
  const char* name;
  std::uint32_t defaultValue;
  std::uint32_t SaverSettings::*field;
};

inline constexpr std::array<StoredOption, kOptionCount> kStoredOptions = [] {
  std::array<StoredOption, kOptionCount> stored{};
  for (int i = 0; i < kOptionCount; ++i) {
    stored[i] = {kOptionSettings[i].name, kOptionSettings[i].defaultValue,
                 kOptionSettings[i].field};
  }
  return stored;
}();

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

// The option named `name` (exact, case-sensitive), or nullptr. Usable in constant expressions,
// where a name that is not in the table does not compile.
constexpr const OptionSetting* FindOptionSetting(std::string_view name) {
  for (const OptionSetting& option : kOptionSettings) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

// The stored name and default of value `index` in stored order (0-9 options, 10-25 colours).
struct StoredValue {
  std::string name;
  std::uint32_t defaultValue;
};
StoredValue StoredValueAt(int index);

// SaverSettings with every stored value at its default and SkirtColor composed.
SaverSettings DefaultSettings();

// SkirtColor from the low 8 bits of ColorSkirtR, ColorSkirtG and ColorSkirtB.
void ComposeSkirtColor(SaverSettings& settings);
// ColorSkirtR, ColorSkirtG and ColorSkirtB (each 0 to 255) from SkirtColor.
void SplitSkirtColor(SaverSettings& settings);

// An option of the table as the command lines and panels list it.
struct SettingOption {
  const char* name;     // without dashes: -name and --name both work
  const char* setting;  // the stored setting's name in kOptionSettings
  OptionKind kind;
  std::uint32_t low;  // the stored value's range (kNumber: what the command line accepts)
  std::uint32_t high;
  std::uint32_t sliderLow;  // as in OptionSpelling
  std::uint32_t sliderHigh;
  bool inverted;
  const char* label;
  const char* lowLabel;
  const char* highLabel;
  const char* help;
};

namespace schema_detail {

constexpr std::size_t CountSettingOptions() {
  std::size_t count = 0;
  for (const OptionSetting& setting : kOptionSettings) count += setting.option.name != nullptr;
  return count;
}

}  // namespace schema_detail

inline constexpr std::size_t kSettingOptionCount = schema_detail::CountSettingOptions();

namespace schema_detail {

// The options in the order the usage texts and panels list them: by kind as OptionKind lists
// the kinds (the numbers, the colour, the switches), each kind in stored order.
consteval std::array<SettingOption, kSettingOptionCount> MakeSettingOptions() {
  std::array<SettingOption, kSettingOptionCount> options{};
  std::size_t next = 0;
  for (const OptionKind kind : {OptionKind::kNumber, OptionKind::kColor, OptionKind::kFlag}) {
    for (const OptionSetting& setting : kOptionSettings) {
      const OptionSpelling& option = setting.option;
      if (option.name == nullptr || option.kind != kind) continue;
      options[next++] = {option.name,       setting.name,     kind,
                         setting.low,       setting.high,     option.sliderLow,
                         option.sliderHigh, option.inverted,  option.label,
                         option.lowLabel,   option.highLabel, option.help};
    }
  }
  return options;
}

}  // namespace schema_detail

inline constexpr std::array<SettingOption, kSettingOptionCount> kSettingOptions =
    schema_detail::MakeSettingOptions();

// The option spelled `name` (without dashes), or nullptr.
const SettingOption* FindSettingOption(std::string_view name);

// The stored default of an option's setting (for the colour, the composed default uniform
// colour as 0xRRGGBB).
std::uint32_t SettingOptionDefault(const SettingOption& option);

// "(default ...)" text of an option: the number, "on"/"off", or #RRGGBB.
std::string SettingOptionDefaultText(const SettingOption& option);

}  // namespace tovarin

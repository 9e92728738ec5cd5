/*
 * Builds default records, stored names and option texts from the schema's constant tables. A
 * record holds the uniform colour twice, as three components and as SkirtColor, so code that
 * changes one form must call ComposeSkirtColor or SplitSkirtColor to update the other. Option
 * defaults come from the same tables, so their texts follow a changed default.
 */
#include "core/settings_schema.h"

namespace tovarin {

std::string CustomColorName(int index) { return "UserColor" + std::to_string(index); }

// `index` must lie in 0 to 25; 12 is two past the ten options and gives UserColor2 with its
// default.
StoredValue StoredValueAt(int index) {
  if (index < kOptionCount) {
    return {kStoredOptions[index].name, kStoredOptions[index].defaultValue};
  }
  return {CustomColorName(index - kOptionCount), kDefaultCustomColors[index - kOptionCount]};
}

SaverSettings DefaultSettings() {
  SaverSettings settings;
  for (const StoredOption& option : kStoredOptions) settings.*option.field = option.defaultValue;
  settings.CustomColors = kDefaultCustomColors;
  ComposeSkirtColor(settings);
  return settings;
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

const SettingOption* FindSettingOption(std::string_view name) {
  for (const SettingOption& option : kSettingOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

std::uint32_t SettingOptionDefault(const SettingOption& option) {
  // The option's own setting is only the red component, so all three are combined, red highest,
  // the reverse of SkirtColor: 0, 0, 255 gives 0x0000FF.
  if (option.kind == OptionKind::kColor) {
    const SaverSettings defaults = DefaultSettings();
    return ((defaults.ColorSkirtR & 0xFF) << 16) | ((defaults.ColorSkirtG & 0xFF) << 8) |
           (defaults.ColorSkirtB & 0xFF);
  }
  // Not null for an entry of kSettingOptions, whose setting name is copied from kOptionSettings.
  return FindOptionSetting(option.setting)->defaultValue;
}

std::string SettingOptionDefaultText(const SettingOption& option) {
  const std::uint32_t value = SettingOptionDefault(option);
  switch (option.kind) {
    case OptionKind::kNumber:
      return std::to_string(value);
    case OptionKind::kColor: {
      // #RRGGBB in capitals, by hand: a printf would bring the C library's whole formatter
      // into the Windows program for these seven characters.
      std::string text = "#";
      // Six digits from the top down, leading zeros kept: 0x0000FF gives #0000FF.
      for (int shift = 20; shift >= 0; shift -= 4)
        text += "0123456789ABCDEF"[(value >> shift) & 0xF];
      return text;
    }
    case OptionKind::kFlag:
      break;
  }
  return value != 0 ? "on" : "off";
}

}  // namespace tovarin

/*
 * Moves a whole settings record to or from a store through its two virtual primitives, walking the
 * same tables both ways, options before custom colours, so that what is written is read back under
 * the same names.
 */
#include "core/settings_store.h"

namespace tovarin {

std::uint32_t SettingsStore::ReadOrWriteDefault(std::string_view name, std::uint32_t defaultValue) {
  // Tests presence, not value: a stored 0 is returned and not replaced by the default.
  if (std::optional<std::uint32_t> value = QueryValue(name)) return *value;
  WriteValue(name, defaultValue);
  return defaultValue;
}

void ReadSettings(SaverSettings& settings, SettingsStore& store) {
  for (const StoredOption& option : kStoredOptions) {
    settings.*option.field = store.ReadOrWriteDefault(option.name, option.defaultValue);
  }
  // Must follow the loop, which has just read the three components.
  ComposeSkirtColor(settings);
  for (int i = 0; i < kCustomColorCount; ++i) {
    settings.CustomColors[i] =
        store.ReadOrWriteDefault(CustomColorName(i), kDefaultCustomColors[i]);
  }
}

void WriteSettings(const SaverSettings& settings, SettingsStore& store) {
  for (const StoredOption& option : kStoredOptions) {
    store.WriteValue(option.name, settings.*option.field);
  }
  for (int i = 0; i < kCustomColorCount; ++i) {
    store.WriteValue(CustomColorName(i), settings.CustomColors[i]);
  }
}

}  // namespace tovarin

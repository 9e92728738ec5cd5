// The settings logic over a platform store: the two storage primitives every store gives, and
// reading and writing the whole settings record through them in stored order.
//
// Reading never fails: a value that cannot be read takes its default, which is written back at
// once, so the first run creates all 26 values. No range is enforced here; readers bound what
// they use.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/settings_schema.h"

namespace tovarin {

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

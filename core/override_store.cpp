/*
 * Answers with the override if there is one, but queries the base store first, so that a missing
 * value is repaired there with its default, not the override.
 */
#include "core/override_store.h"

namespace tovarin {

std::optional<std::uint32_t> OverrideSettingsStore::QueryValue(std::string_view name) {
  const std::optional<std::uint32_t> stored = base_.QueryValue(name);
  const auto given = overrides_.find(name);
  if (given == overrides_.end()) return stored;
  if (!stored) {
    for (int i = 0; i < kStoredValueCount; ++i) {
      const StoredValue value = StoredValueAt(i);
      if (value.name == name) base_.WriteValue(name, value.defaultValue);
    }
  }
  return given->second;
}

}  // namespace tovarin

// A settings store held in memory, with the registry's failure modes, for tests and tools.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/settings_store.h"

namespace tovarin {

class MemorySettingsStore : public SettingsStore {
 public:
  // Stored bytes by name, least significant first, of any length.
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> values;
  // False acts like a key that exists but cannot be opened with full access: every query
  // and every write fails.
  bool fullAccess = true;
  // Every name passed to WriteValue, in call order, successful or not.
  std::vector<std::string> writeLog;

  void Set(std::string_view name, std::uint32_t value);

  std::optional<std::uint32_t> QueryValue(std::string_view name) override;
  std::int32_t WriteValue(std::string_view name, std::uint32_t value) override;
};

}  // namespace tovarin

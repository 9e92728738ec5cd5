// A settings store seen through overrides (a command line's or a link's): a value given there
// is read as that value, every other value as stored.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings_store.h"

namespace tovarin {

// A missing or unreadable stored value is still repaired with its default, overridden or not,
// so the store comes out whole. The base store and the overrides are the caller's and outlive
// this one.
class OverrideSettingsStore : public SettingsStore {
 public:
  OverrideSettingsStore(SettingsStore& base,
                        const std::map<std::string, std::uint32_t, std::less<>>& overrides)
      : base_(base), overrides_(overrides) {}

  std::optional<std::uint32_t> QueryValue(std::string_view name) override;
  std::int32_t WriteValue(std::string_view name, std::uint32_t value) override {
    return base_.WriteValue(name, value);
  }

 private:
  SettingsStore& base_;
  const std::map<std::string, std::uint32_t, std::less<>>& overrides_;
};

}  // namespace tovarin

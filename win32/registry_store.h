// The settings store over the Windows registry: one REG_DWORD per setting under
// HKEY_CURRENT_USER\Software\Kelvo\Tovarin. Each call opens (or creates) the key, does its one
// read or write, and closes it again; no handle is kept between values.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/settings_store.h"

namespace tovarin {

inline constexpr const char* kSettingsSubKey = "Software\\Kelvo\\Tovarin";

// Reads one value under root\subKey, opening the key with full access (KEY_ALL_ACCESS) even
// though it only reads. The stored type is not examined: data of up to 4 bytes is taken as
// the value, least significant byte first, zero-extended when shorter. Nothing when the key
// cannot be opened with full access, the value is missing or its data is longer than 4 bytes.
std::optional<DWORD> QueryRegistryDword(HKEY root, const char* subKey, const char* valueName);

// The value, or `defaultValue` when it cannot be read; the default is then written back at
// once and the status of that write ignored. Never fails.
DWORD ReadRegistryDword(HKEY root, const char* subKey, const char* valueName, DWORD defaultValue);

// Creates root\subKey and every missing key on its path, then stores `value` as a REG_DWORD.
// Returns 0 on success, otherwise the status of the first call that failed.
LONG WriteRegistryDword(HKEY root, const char* subKey, const char* valueName, DWORD value);

// The store that ReadSettings and WriteSettings use on Windows. The root and sub-key are
// HKEY_CURRENT_USER and Software\Kelvo\Tovarin unless a test points it elsewhere.
class RegistrySettingsStore : public SettingsStore {
 public:
  RegistrySettingsStore() = default;
  RegistrySettingsStore(HKEY root, std::string subKey) : root_(root), subKey_(std::move(subKey)) {}

  std::optional<std::uint32_t> QueryValue(std::string_view name) override;
  std::int32_t WriteValue(std::string_view name, std::uint32_t value) override;

 private:
  HKEY root_ = HKEY_CURRENT_USER;
  std::string subKey_ = kSettingsSubKey;
};

}  // namespace tovarin

#include "win32/registry_store.h"

namespace tovarin {

std::optional<DWORD> QueryRegistryDword(HKEY root, const char* subKey, const char* valueName) {
  HKEY key = nullptr;
  LONG status = RegOpenKeyExA(root, subKey, 0, KEY_ALL_ACCESS, &key);
  // Zero before the query: data shorter than 4 bytes fills only its own bytes, so the rest of
  // the value reads as zero.
  DWORD value = 0;
  if (status == ERROR_SUCCESS) {
    DWORD type = 0;  // received and not examined
    DWORD size = sizeof value;
    status =
        RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
  }
  if (status != ERROR_SUCCESS) return std::nullopt;
  return value;
}

DWORD ReadRegistryDword(HKEY root, const char* subKey, const char* valueName, DWORD defaultValue) {
  if (std::optional<DWORD> value = QueryRegistryDword(root, subKey, valueName)) return *value;
  WriteRegistryDword(root, subKey, valueName, defaultValue);
  return defaultValue;
}

LONG WriteRegistryDword(HKEY root, const char* subKey, const char* valueName, DWORD value) {
  HKEY key = nullptr;
  DWORD disposition = 0;  // received and not examined
  char emptyClass[] = "";
  LONG status = RegCreateKeyExA(root, subKey, 0, emptyClass, REG_OPTION_NON_VOLATILE,
                                KEY_ALL_ACCESS, nullptr, &key, &disposition);
  if (status != ERROR_SUCCESS) return status;
  status = RegSetValueExA(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value);
  RegCloseKey(key);
  return status;
}

std::optional<std::uint32_t> RegistrySettingsStore::QueryValue(std::string_view name) {
  const std::string valueName(name);
  return QueryRegistryDword(root_, subKey_.c_str(), valueName.c_str());
}

std::int32_t RegistrySettingsStore::WriteValue(std::string_view name, std::uint32_t value) {
  const std::string valueName(name);
  return tovarin::WriteRegistryDword(root_, subKey_.c_str(), valueName.c_str(), value);
}

}  // namespace tovarin

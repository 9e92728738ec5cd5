#include "core/memory_store.h"

namespace tovarin {
namespace {

// The status the registry gives for a key opened without the access asked for.
constexpr std::int32_t kAccessDenied = 5;

}  // namespace

void MemorySettingsStore::Set(std::string_view name, std::uint32_t value) {
  values[std::string(name)] = {
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

std::optional<std::uint32_t> MemorySettingsStore::QueryValue(std::string_view name) {
  if (!fullAccess) return std::nullopt;
  auto found = values.find(name);
  if (found == values.end() || found->second.size() > 4) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < found->second.size(); ++i) value |= found->second[i] << (8 * i);
  return value;
}

std::int32_t MemorySettingsStore::WriteValue(std::string_view name, std::uint32_t value) {
  writeLog.emplace_back(name);
  if (!fullAccess) return kAccessDenied;
  Set(name, value);
  return 0;
}

}  // namespace tovarin

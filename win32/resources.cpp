// The built-in resources of the Windows program: its own resource section, reached through
// hMainInstance. The data is used in place and lives as long as the module.
#include <windows.h>

#include "core/builtin_resources.h"
#include "win32/scrnsave/host.h"

namespace tovarin {

std::span<const std::uint8_t> FindBuiltinResource(ResourceType type, int id) {
  LPCSTR resourceType = nullptr;
  switch (type) {
    case ResourceType::kRawData:
      resourceType = MAKEINTRESOURCEA(10);  // RT_RCDATA
      break;
    case ResourceType::kBitmap:
      resourceType = MAKEINTRESOURCEA(2);  // RT_BITMAP
      break;
    case ResourceType::kIcon:
      // The icons are loaded with LoadIconA; no .ico image set is kept in the module.
      return {};
  }
  HRSRC found = FindResourceA(hMainInstance, MAKEINTRESOURCEA(id), resourceType);
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(hMainInstance, found);
  const auto* data = static_cast<const std::uint8_t*>(LockResource(loaded));
  if (data == nullptr) return {};
  return {data, SizeofResource(hMainInstance, found)};
}

}  // namespace tovarin

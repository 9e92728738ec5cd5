#include "tests/win32/gdi_count.h"

#include <psapi.h>

#include <cstdint>

namespace tovarin_test {
namespace {

// One entry of the handle table that Wine keeps in shared memory and points to from the
// process environment block, laid out as Wine lays it out for 32- and 64-bit processes.
struct GdiHandleEntry {
  std::uint64_t object;
  std::uint32_t owner;
  std::uint16_t unique;
  std::uint8_t type;  // 0 for a free entry
  std::uint8_t flags;
  std::uint64_t userPointer;
};
static_assert(sizeof(GdiHandleEntry) == 24);
constexpr std::size_t kGdiHandleCount = 0x10000;

const GdiHandleEntry* GdiHandleTable() {
  // The process environment block's GdiSharedHandleTable field.
#ifdef _WIN64
  const std::uint8_t* peb = nullptr;
  asm("movq %%gs:0x60, %0" : "=r"(peb));
  return *reinterpret_cast<const GdiHandleEntry* const*>(peb + 0xF8);
#else
  const std::uint8_t* peb = nullptr;
  asm("movl %%fs:0x30, %0" : "=r"(peb));
  return *reinterpret_cast<const GdiHandleEntry* const*>(peb + 0x94);
#endif
}

}  // namespace

std::size_t LiveGdiObjects() {
  if (const DWORD count = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) return count;
  const GdiHandleEntry* table = GdiHandleTable();
  if (table == nullptr) return 0;
  std::size_t used = 0;
  for (std::size_t i = 0; i < kGdiHandleCount; ++i) {
    if (table[i].type != 0) ++used;
  }
  return used;
}

std::size_t PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                       sizeof counters);
  return counters.PrivateUsage;
}

}  // namespace tovarin_test

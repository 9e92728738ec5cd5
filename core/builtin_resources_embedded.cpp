// The built-in resources of builds without resource sections: the tables compiled from the
// same word lists as the Windows resource script, and the artwork embedded from the files the
// generator writes.
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/builtin_resources.h"
#include "core/motion_tables.h"

// Generated: the artwork files as byte arrays, after the declarations it needs.
#include "builtin_art_data.inc"

namespace tovarin {
namespace {

// An RC word list as the bytes of an RCDATA block: each word little-endian.
template <std::size_t N>
constexpr std::array<std::uint8_t, 2 * N> LittleEndianWords(const std::int16_t (&words)[N]) {
  std::array<std::uint8_t, 2 * N> bytes{};
  for (std::size_t i = 0; i < N; ++i) {
    const auto word = static_cast<std::uint16_t>(words[i]);
    bytes[2 * i] = static_cast<std::uint8_t>(word & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(word >> 8);
  }
  return bytes;
}

constexpr std::int16_t kWalkWords[] = {TOVARIN_WALK_ROWS};
constexpr std::int16_t kSmileWords[] = {TOVARIN_SMILE_ROWS};
constexpr std::int16_t kSlipWords[] = {TOVARIN_SLIP_ROWS};
constexpr std::int16_t kWindWords[] = {TOVARIN_WIND_ROWS};
constexpr std::int16_t kPreviewWords[] = {TOVARIN_PREVIEW_ROWS};

alignas(4) constexpr auto kWalkTable = LittleEndianWords(kWalkWords);
alignas(4) constexpr auto kSmileTable = LittleEndianWords(kSmileWords);
alignas(4) constexpr auto kSlipTable = LittleEndianWords(kSlipWords);
alignas(4) constexpr auto kWindTable = LittleEndianWords(kWindWords);
alignas(4) constexpr auto kPreviewTable = LittleEndianWords(kPreviewWords);

struct Entry {
  ResourceType type;
  int id;
  const std::uint8_t* data;
  std::size_t size;
};

const Entry kEntries[] = {
    {ResourceType::kRawData, TOVARIN_ID_WALK_TABLE, kWalkTable.data(), kWalkTable.size()},
    {ResourceType::kRawData, TOVARIN_ID_SMILE_TABLE, kSmileTable.data(), kSmileTable.size()},
    {ResourceType::kRawData, TOVARIN_ID_SLIP_TABLE, kSlipTable.data(), kSlipTable.size()},
    {ResourceType::kRawData, TOVARIN_ID_WIND_TABLE, kWindTable.data(), kWindTable.size()},
    {ResourceType::kRawData, TOVARIN_ID_PREVIEW_TABLE, kPreviewTable.data(), kPreviewTable.size()},
    TOVARIN_ART_ENTRIES};

}  // namespace

std::span<const std::uint8_t> FindBuiltinResource(ResourceType type, int id) {
  for (const Entry& entry : kEntries) {
    if (entry.type == type && entry.id == id) return {entry.data, entry.size};
  }
  return {};
}

}  // namespace tovarin

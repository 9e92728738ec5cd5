/*
 * Serves animation rows straight from built-in resource bytes: loading hands each table its data,
 * and indexing decodes one row on demand, so loading must come first.
 */
#include "resources/motion_tables.h"

#include "assets/builtin_resources.h"
#include "assets/sprite_assets.h"

namespace tovarin {
namespace {

std::int16_t ReadLe16(const std::uint8_t* bytes) {
  // The bytes FE FF form 0xFFFE, which becomes -2.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)));
}

}  // namespace

MotionStep MotionTable::operator[](std::int32_t row) const {
  const std::uint8_t* at = rows_ + 6 * row;
  return {ReadLe16(at), ReadLe16(at + 2), ReadLe16(at + 4)};
}

PreviewStep PreviewTable::operator[](std::int32_t row) const {
  const std::uint8_t* at = rows_ + 4 * row;
  return {ReadLe16(at), ReadLe16(at + 2)};
}

void LoadMotionTables(AnimationTables& tables) {
  tables.Preview =
      PreviewTable(FindBuiltinResource(ResourceType::kRawData, TOVARIN_ID_PREVIEW_TABLE).data());
  for (int motion = 0; motion < kMotionCount; ++motion) {
    // Table ids must run consecutively from the walk table's id, in motion order.
    tables.MotionTables[motion] = MotionTable(
        FindBuiltinResource(ResourceType::kRawData, TOVARIN_ID_WALK_TABLE + motion).data());
  }
}

}  // namespace tovarin

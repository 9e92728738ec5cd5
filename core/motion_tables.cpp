#include "core/motion_tables.h"

#include "core/animation_tables.h"
#include "core/builtin_resources.h"

namespace tovarin {

void LoadMotionTables(AnimationTables& tables) {
  tables.Preview =
      PreviewTable(FindBuiltinResource(ResourceType::kRawData, TOVARIN_ID_PREVIEW_TABLE).data());
  for (int motion = 0; motion < kMotionCount; ++motion) {
    tables.MotionTables[motion] = MotionTable(
        FindBuiltinResource(ResourceType::kRawData, TOVARIN_ID_WALK_TABLE + motion).data());
  }
}

}  // namespace tovarin

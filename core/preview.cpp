#include "core/saver_animation.h"

namespace tovarin {

std::int32_t PreviewIconSize(const SaverSettings& settings) {
  return settings.ImageSize == 1 ? 64 : 32;
}

void PlacePreview(SaverState& state, const Rect& client) {
  const std::int32_t size = PreviewIconSize(state.settings);
  PreviewState& preview = state.preview;
  preview.box = {0, 0, size, size};
  // Truncates toward zero: a spare pixel goes right or down, and a window smaller than the
  // square gives a negative corner rounded toward zero.
  preview.x = (client.right - size) / 2;
  preview.y = (client.bottom - size) / 2;
}

void TickPreview(SaverState& state, Canvas& canvas) {
  const std::int32_t size = PreviewIconSize(state.settings);
  PreviewState& preview = state.preview;
  const PreviewTable& table = state.tables.Preview;
  const PreviewStep step = table[preview.row];
  canvas.DrawPreviewIcon(step.icon, preview.x, preview.y, size);

  ++preview.tickCount;
  if (preview.tickCount < step.ticks) return;
  preview.tickCount = 0;
  ++preview.row;
  if (table[preview.row].icon == kTableEnd) preview.row = 0;
}

}  // namespace tovarin

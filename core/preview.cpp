#include "core/saver_animation.h"

namespace tovarin {

std::int32_t PreviewIconSize(const SaverSettings& settings) {
  return settings.ImageSize == 1 ? 64 : 32;
}

void PlacePreview(SaverState& state, const Rect& client) {
  const std::int32_t size = PreviewIconSize(state.settings);
  PreviewState& preview = state.preview;
  preview.PreviewBox = {0, 0, size, size};
  // Truncates toward zero: a spare pixel goes right or down, and a window smaller than the
  // square gives a negative corner rounded toward zero.
  preview.PreviewX = (client.right - size) / 2;
  preview.PreviewY = (client.bottom - size) / 2;
}

void TickPreview(SaverState& state, Canvas& canvas) {
  const std::int32_t size = PreviewIconSize(state.settings);
  PreviewState& preview = state.preview;
  const PreviewTable& table = state.tables.Preview;
  const PreviewStep row = table[preview.PreviewRow];
  canvas.DrawPreviewIcon(row.icon, preview.PreviewX, preview.PreviewY, size);

  ++preview.PreviewTickCount;
  if (preview.PreviewTickCount < row.ticks) return;
  preview.PreviewTickCount = 0;
  ++preview.PreviewRow;
  if (table[preview.PreviewRow].icon == kTableEnd) preview.PreviewRow = 0;
}

SaverPaletteEntries LoadSaverAssets(SaverState& state, SettingsStore& store) {
  ReadSettings(state.settings, store);
  LoadMotionTables(state.tables);
  LoadFrameSet(state.frames);
  return RecolorSharedColorTable(state.frames, state.settings);
}

void LayOutSaver(SaverState& state, bool preview, const Rect& client,
                 std::span<const Rect> monitors) {
  if (preview) {
    PlacePreview(state, client);
    return;
  }
  const std::vector<Rect> kept = FieldMonitors(monitors, client);
  if (kept.empty()) {
    PlaceWalkers(state, client, 0, 0, 0);
  } else {
    PlaceMonitorWalkers(state, kept);
  }
}

void TickSaver(SaverState& state, bool preview, Canvas& canvas) {
  if (preview) {
    TickPreview(state, canvas);
  } else {
    TickWalkers(state, canvas);
  }
}

}  // namespace tovarin

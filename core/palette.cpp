/*
 * Recolours the shared table in place, then reads it back through SharedColor, so the returned
 * palette holds the same colours the frames are drawn with. The table must already be loaded.
 * Pixels hold indices, so they need no change.
 */
#include "core/palette.h"

namespace tovarin {

SaverPaletteEntries RecolorSharedColorTable(FrameSet& frames, const SaverSettings& settings) {
  std::uint8_t* table = frames.SharedBitmapInfo.data() + kBitmapInfoHeaderSize;
  const auto set = [table](int index, Rgb color) {
    table[4 * index] = color.blue;
    table[4 * index + 1] = color.green;
    table[4 * index + 2] = color.red;
  };
  // Each component keeps its low 8 bits; the shadow halves it rounding down, 255 to 127.
  const Rgb uniform{static_cast<std::uint8_t>(settings.ColorSkirtR),
                    static_cast<std::uint8_t>(settings.ColorSkirtG),
                    static_cast<std::uint8_t>(settings.ColorSkirtB)};
  set(12, uniform);
  set(4,
      {static_cast<std::uint8_t>(uniform.red >> 1), static_cast<std::uint8_t>(uniform.green >> 1),
       static_cast<std::uint8_t>(uniform.blue >> 1)});
  // With the option off these entries keep what the table held; nothing restores them.
  if (settings.ColorMode != 0) {
    set(14, {0x70, 0x70, 0x70});  // socks
    set(8, {0x40, 0x40, 0x40});   // sock shading, small blouse and sleeve shadows
    set(10, {0x60, 0x60, 0x60});  // leg highlights
    set(2, {0x70, 0x70, 0x00});   // legs
    set(6, {0x40, 0x40, 0x00});   // leg shading
  }

  SaverPaletteEntries palette{};
  for (int i = 0; i < kColorTableSize; ++i) {
    const Rgb color = SharedColor(frames, i);
    palette[i] = {color.red, color.green, color.blue, 0};
  }
  return palette;
}

}  // namespace tovarin

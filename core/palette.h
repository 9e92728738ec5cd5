// The recolouring of the frames' shared colour table by the settings, and the palette entries
// a platform makes its palette object from.
#pragma once

#include <array>
#include <cstdint>

#include "core/frame_set.h"
#include "core/settings_schema.h"

namespace tovarin {

// One entry of a logical palette, laid out as the platform's PALETTEENTRY.
struct PaletteEntry {
  std::uint8_t peRed, peGreen, peBlue, peFlags;
  friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};
using SaverPaletteEntries = std::array<PaletteEntry, kColorTableSize>;

// Writes the uniform colour (entry 12) and its half-bright shadow (entry 4), and with the
// hosiery option the dark leg and sock colours (entries 2, 6, 8, 10, 14), into the shared
// colour table; returns the 16 entries in red-green-blue order with flags 0, from which the
// platform makes its palette object.
SaverPaletteEntries RecolorSharedColorTable(FrameSet& frames, const SaverSettings& settings);

}  // namespace tovarin

// Writes 0xRRGGBB pixels as an 8-bit RGB PNG through libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovarin {

// Returns false, with the reason in `error`, when the file cannot be written.
bool WritePng(const std::string& path, std::int32_t width, std::int32_t height,
              const std::vector<std::uint32_t>& pixels, std::string& error);

}  // namespace tovarin

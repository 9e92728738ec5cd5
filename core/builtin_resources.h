// The seam through which the program reaches its built-in resources by type and integer id.
//
// On Windows the bytes are the module's own resources (FindResourceA, LoadResource,
// LockResource); elsewhere the same bytes are compiled into the program. Either way the data
// lives as long as the process and is never freed.
#pragma once

#include <cstdint>
#include <span>

namespace tovarin {

enum class ResourceType {
  kRawData,  // RT_RCDATA: the motion and preview tables
  kBitmap,   // RT_BITMAP: a packed DIB, without the 14-byte BMP file header
  kIcon,     // an .ico image set (portable builds only; Windows loads icons with LoadIconA)
};

// The bytes of built-in resource `id` of `type`, or an empty span when there is none.
std::span<const std::uint8_t> FindBuiltinResource(ResourceType type, int id);

}  // namespace tovarin

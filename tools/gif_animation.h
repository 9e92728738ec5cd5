// The animation as one looping GIF: the laid-out field and every tick (or the ticks from
// --from on), each frame shown for the Speed period, every frame exactly the picture that
// --sequence writes.
#pragma once

#include <string>

#include "tools/run_options.h"

namespace tovarin {

// Writes the animation that `options` describe to `path`, replacing a file there only with a
// complete new one, as the PNG pictures are. Returns false with the cause in `error` (one line
// without the path): more than 256 colours, or the write failed.
bool WriteGifAnimation(const std::string& path, RunOptions& options, std::string& error);

}  // namespace tovarin

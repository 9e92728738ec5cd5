// A saver state loaded from the built-in resources with default settings, as a new saver
// window has it before the seed and the layout.
#pragma once

#include "core/memory_store.h"
#include "core/saver_animation.h"

namespace tovarin::testing {

inline SaverState LoadedState(void (*adjust)(SaverSettings&) = nullptr) {
  SaverState state;
  MemorySettingsStore store;
  LoadSaverAssets(state, store);
  if (adjust != nullptr) adjust(state.settings);
  return state;
}

}  // namespace tovarin::testing

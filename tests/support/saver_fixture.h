// A saver state loaded from the built-in resources with default settings, as a new saver
// window has it before the seed and the layout.
#pragma once

#include "saver/saver_animation.h"
#include "settings/memory_store.h"

namespace tovarin::testing {

inline SaverState LoadedState(void (*adjust)(SaverSettings&) = nullptr) {
  SaverState state;
  MemorySettingsStore store;
  LoadSaverAssets(state, store);
  if (adjust != nullptr) adjust(state.settings);
  return state;
}

// The draws the generator would make next, without disturbing it.
inline std::vector<std::int32_t> NextDraws(RandomGenerator random, int count) {
  std::vector<std::int32_t> draws;
  for (int i = 0; i < count; ++i) draws.push_back(random.Draw());
  return draws;
}

}  // namespace tovarin::testing

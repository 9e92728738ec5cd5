#include "core/saver_animation.h"

namespace tovarin {

std::int32_t RandomGenerator::Draw() {
  state = state * 214013u + 2531011u;
  return static_cast<std::int32_t>((state >> 16) & 0x7FFF);
}

void SeedRandom(RandomGenerator& random, std::int64_t secondsSinceEpoch) {
  random.state = static_cast<std::uint32_t>(static_cast<std::uint64_t>(secondsSinceEpoch) & 0xFFFF);
}

}  // namespace tovarin

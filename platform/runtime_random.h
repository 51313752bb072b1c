#pragma once
// The runtime library's rand/srand, reproduced exactly: textures, clones, noise and samples are
// seeded explicitly and must come out the same here as in the intro player.
#include <cstdint>

namespace terra {

struct RuntimeRandom {
  uint32_t state = 1;
  void Seed(uint32_t seed) { state = seed; }
  int Next() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  }
};

// The one process-wide generator; operations that draw from it seed it first.
RuntimeRandom& ProcessRandom();
inline void srand_rt(uint32_t seed) { ProcessRandom().Seed(seed); }
inline int rand_rt() { return ProcessRandom().Next(); }

}  // namespace terra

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
  // The state after n more draws, without drawing them: the step is affine, so n steps compose
  // into one by repeated squaring (for a table filled only as far as it is read).
  void Skip(uint64_t n) {
    uint32_t mul = 1, add = 0;                   // the steps taken so far: s -> mul * s + add
    uint32_t stepMul = 214013u, stepAdd = 2531011u;  // 2^i steps
    for (; n; n >>= 1) {
      if (n & 1) mul *= stepMul, add = add * stepMul + stepAdd;
      stepAdd = stepAdd * stepMul + stepAdd;
      stepMul *= stepMul;
    }
    state = mul * state + add;
  }
};

// The one process-wide generator; operations that draw from it seed it first.
RuntimeRandom& ProcessRandom();
inline void srand_rt(uint32_t seed) { ProcessRandom().Seed(seed); }
inline int rand_rt() { return ProcessRandom().Next(); }

}  // namespace terra

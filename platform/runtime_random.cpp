/*
 * Holds the one generator that srand_rt and rand_rt share.
 */
#include "platform/runtime_random.h"

namespace terra {

RuntimeRandom& ProcessRandom() {
  static RuntimeRandom generator;
  return generator;
}

}  // namespace terra

#include "sampler/effects.h"

namespace terra {

bool RunEffectStage(int, const int16_t*, int16_t*, int, const int32_t*) { return false; }

}  // namespace terra

#pragma once
// Sample effects (codes 29..42): each takes the previous stage's area as its source, writes the
// current stage's area, and touches nothing else.
#include <cstdint>

namespace terra {

// Runs effect `code` (29..42) from src into dst over L samples with the stage's raw parameters
// p1..p7, scaled as the operation table defines. Returns false for a code this build has no
// effect for (the stage then writes nothing).
bool RunEffectStage(int code, const int16_t* src, int16_t* dst, int L, const int32_t p[7]);

}  // namespace terra

// The span path at 8 lanes, compiled for AVX2 while the rest of the device stays at the SSE2
// baseline; raster.cpp calls it only where the processor has AVX2. AVX2 without FMA: the compiler
// may not fuse a multiply and an add, so every lane rounds as the scalar code does. The standard
// headers come first, outside the AVX2 region, so no inline function of theirs is compiled twice.
#include <immintrin.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "device/soft_device/soft_core.h"

#pragma GCC push_options
#pragma GCC target("avx2,no-fma")
#define TM_SPANS_AVX2 1
#define TM_SPANS_NS spans_avx2
#include "device/soft_device/spans.h"

namespace terra::soft {

void TriangleSpans8(const RasterState& rs, const SetupTri& tri, const TileTarget& t) {
  spans_avx2::DrawTriangleSpans<8>(rs, tri, t);
}

void CombineSourceAlpha8(const float* colour, const uint32_t* old, uint32_t* out) {
  typedef spans_avx2::Lanes<8>::F F;
  typedef spans_avx2::Lanes<8>::I I;
  F c[4];
  I o;
  std::memcpy(c, colour, sizeof c);
  std::memcpy(&o, old, sizeof o);
  const I r = spans_avx2::Combine<8, spans_avx2::CommonState<true, false, false>>(RasterState{}, c, o);
  std::memcpy(out, &r, sizeof r);
}

}  // namespace terra::soft

#pragma GCC pop_options

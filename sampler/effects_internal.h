#pragma once
// Helpers shared by the effect sources: the reusable real scratch and the sample conversions.
#include <cstddef>
#include <cstdint>

namespace terra::effects_detail {

// Room after the longest sample: the FIR effects keep 128 zeros before and after the source and
// compute whole blocks of outputs past the end.
constexpr size_t kScratchSlack = 512;

// Two real arrays of at least n doubles each, reused from call to call (see effects.cpp).
struct ScratchArrays {
  double* a;
  double* b;
};
ScratchArrays Scratch(size_t n);

// Limits to -32767..32767; NaN passes through (TruncToSample makes it 0).
inline double Clamp(double y) { return y < -32767.0 ? -32767.0 : (y > 32767.0 ? 32767.0 : y); }

// Truncates toward zero and keeps the low 16 bits, so unclamped results wrap. A value with no
// 32-bit integer (NaN, infinities, beyond +-2^31) stores 0 rather than being undefined.
inline int16_t TruncToSample(double y) {
  if (!(y > -2147483649.0 && y < 2147483648.0)) return 0;
  return static_cast<int16_t>(static_cast<int32_t>(y));
}

// The real sums of the FIR effects before clamping, by the fastest path this machine has or by
// the portable one (the two must agree to the bit).
void FirSums(const double kernel[257], const int16_t* src, int L, double* y, bool portable);

// The eight shelving passes of qor_LS_Filter over the real copy p, in place: in the defined order,
// and as the faster wavefront (a must not be 0 or -1). They must agree to the bit.
void ShelvingPassesInOrder(double* p, int L, double a);
void ShelvingPassesWavefront(double* p, int L, double a);

inline int16_t ClampToSample(double y) { return TruncToSample(Clamp(y)); }

}  // namespace terra::effects_detail

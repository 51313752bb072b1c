// The two FIR effects: a 257-tap sinc high-pass and the six-band equaliser, and the convolution
// they share.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "sampler/effects.h"
#include "sampler/effects_internal.h"

namespace terra {

using effects_detail::ClampToSample;
using effects_detail::Scratch;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kOmega = 2.0 * kPi / 44100.0;
constexpr int kTaps = 257;
constexpr int kHalf = 128;

// Outputs computed together. Each keeps its own running sum, taken tap by tap in the defined
// order (tap 0 first), so vectorising across outputs reorders no sum and changes no bit. There is
// no fused multiply-add anywhere below: every product is rounded before it is added.
constexpr int kBlock = 32;

#if defined(__GNUC__)
// Two or four doubles, loaded and stored at any 8-byte alignment. (The attributes would be lost
// on a template argument, so the template takes the width.)
template <int W>
struct VecOf;
template <>
struct VecOf<2> {
  typedef double T __attribute__((vector_size(16), aligned(8), may_alias));
};
template <>
struct VecOf<4> {
  typedef double T __attribute__((vector_size(32), aligned(8), may_alias));
};

// y[i] = sum over m = 0 .. 256 of k[m] * x[i + m] (in that order), for the 8 * (width of V)
// outputs i starting at 0. The accumulators are separate variables so that they stay in
// registers: eight of them hide the latency of the adds.
template <int W>
__attribute__((always_inline)) inline void Accumulate(const double* k, const double* x, double* y) {
  using V = typename VecOf<W>::T;
  V a0 = {}, a1 = {}, a2 = {}, a3 = {}, a4 = {}, a5 = {}, a6 = {}, a7 = {};
  for (int m = 0; m < kTaps; ++m) {
    V kv = {};
    kv += k[m];
    const V* xm = reinterpret_cast<const V*>(x + m);
    a0 = a0 + kv * xm[0];
    a1 = a1 + kv * xm[1];
    a2 = a2 + kv * xm[2];
    a3 = a3 + kv * xm[3];
    a4 = a4 + kv * xm[4];
    a5 = a5 + kv * xm[5];
    a6 = a6 + kv * xm[6];
    a7 = a7 + kv * xm[7];
  }
  V* out = reinterpret_cast<V*>(y);
  out[0] = a0;
  out[1] = a1;
  out[2] = a2;
  out[3] = a3;
  out[4] = a4;
  out[5] = a5;
  out[6] = a6;
  out[7] = a7;
}

void ConvolveBlockPortable(const double* k, const double* x, double* y) {
  static_assert(kBlock == 32);
  Accumulate<2>(k, x, y);
  Accumulate<2>(k, x + 16, y + 16);
}

#if defined(__x86_64__)
// AVX without FMA: the same rounded multiplies and adds, four lanes at a time.
__attribute__((target("avx"))) void ConvolveBlockAvx(const double* k, const double* x, double* y) {
  Accumulate<4>(k, x, y);
}
#endif

using BlockFn = void (*)(const double*, const double*, double*);
BlockFn ChooseConvolveBlock() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx")) return ConvolveBlockAvx;
#endif
  return ConvolveBlockPortable;
}
#else
void ConvolveBlockPortable(const double* k, const double* x, double* y) {
  double acc[kBlock] = {};
  for (int m = 0; m < kTaps; ++m)
    for (int i = 0; i < kBlock; ++i) acc[i] = acc[i] + k[m] * x[i + m];
  std::copy(acc, acc + kBlock, y);
}
using BlockFn = void (*)(const double*, const double*, double*);
BlockFn ChooseConvolveBlock() { return ConvolveBlockPortable; }
#endif

// y = sum over j = -128 .. 128 of k[128 + j] * src[n + j], terms outside the source left out,
// handed to sink(n, y) for n = 0 .. L-1. The source is copied between 128 zeros on either side:
// a zero term adds exactly 0 to a sum that starts at +0, so the padded sum has the same bits as
// the one that skips terms.
template <typename Sink>
void ConvolveInto(const double kernel[kTaps], const int16_t* src, int L, BlockFn convolveBlock,
                  Sink sink) {
  if (L <= 0) return;
  const size_t blocks = (static_cast<size_t>(L) + kBlock - 1) / kBlock;
  const size_t padded = blocks * kBlock + kTaps - 1;
  double* x = Scratch(padded).a;
  std::fill(x, x + kHalf, 0.0);
  for (int n = 0; n < L; ++n) x[kHalf + n] = src[n];
  std::fill(x + kHalf + L, x + padded, 0.0);
  alignas(32) double y[kBlock];
  for (size_t b = 0; b < blocks; ++b) {
    const size_t n0 = b * kBlock;
    convolveBlock(kernel, x + n0, y);
    const size_t count = std::min<size_t>(kBlock, L - n0);
    for (size_t i = 0; i < count; ++i) sink(n0 + i, y[i]);
  }
}

BlockFn BestConvolveBlock() {
  static const BlockFn best = ChooseConvolveBlock();
  return best;
}

void Convolve(const double kernel[kTaps], const int16_t* src, int16_t* dst, int L) {
  ConvolveInto(kernel, src, L, BestConvolveBlock(),
               [dst](size_t n, double y) { dst[n] = ClampToSample(y); });
}

}  // namespace

void effects_detail::FirSums(const double kernel[kTaps], const int16_t* src, int L, double* y,
                             bool portable) {
  ConvolveInto(kernel, src, L, portable ? ConvolveBlockPortable : BestConvolveBlock(),
               [y](size_t n, double v) { y[n] = v; });
}

void DesignHighPassKernel(double hz, double kernel[kTaps]) {
  for (int m = 0; m < kTaps; ++m) {
    const int k = m - 129;
    kernel[m] = k == 0 ? 1.0 - hz * 2.0 / 44100.0 : -std::sin(k * hz * kOmega) / (k * kPi);
  }
}

void DesignTelvEqKernel(const double gains[6], double kernel[kTaps]) {
  static constexpr double kLower[5] = {600, 1400, 3000, 6300, 10800};
  static constexpr double kUpper[5] = {1000, 1800, 3400, 6700, 11200};
  double G[6];
  for (int b = 0; b < 6; ++b) G[b] = std::pow(100.0, (gains[b] - 200.0) / 200.0) - 0.01;
  std::fill(kernel, kernel + kTaps, 0.0);
  kernel[kHalf] = G[5];
  for (int i = 4; i >= 0; --i) {  // crossovers 5 down to 1
    const double Bu = kUpper[i] * kOmega, Bl = kLower[i] * kOmega;
    const double D = (G[i] - G[i + 1]) / kPi;
    kernel[kHalf] += D * (Bu + Bl) / 2.0;
    const double J = kPi / (Bu - Bl);
    for (int e = 1; e <= kHalf; ++e) {
      const double v = D * (std::sin(e * Bu) + std::sin(e * Bl)) *
                       ((1.0 / (J - e) - 1.0 / (J + e)) / 4.0 + 1.0 / (2 * e));
      kernel[kHalf - e] += v;
      kernel[kHalf + e] += v;
    }
  }
}

void qor_HP_Filter(const int16_t* src, int16_t* dst, int L, double hz) {
  double kernel[kTaps];
  DesignHighPassKernel(hz, kernel);
  Convolve(kernel, src, dst, L);
}

void qor_TelvEQ(const int16_t* src, int16_t* dst, int L, double g1, double g2, double g3,
                double g4, double g5, double g6) {
  const double gains[6] = {g1, g2, g3, g4, g5, g6};
  double kernel[kTaps];
  DesignTelvEqKernel(gains, kernel);
  Convolve(kernel, src, dst, L);
}

}  // namespace terra

#include "sampler/effects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "sampler/effects_internal.h"

namespace terra {

namespace effects_detail {

// The scratch lives here, one per thread, allocated on the first effect call at the size of the
// longest sample and reused afterwards: a running program never allocates. (The entry point gets
// no workspace, and a per-thread buffer keeps effects called from several threads apart.) Only a
// direct call with a length beyond the longest sample grows it.
ScratchArrays Scratch(size_t n) {
  thread_local std::vector<double> a, b;
  const size_t want = std::max(n, static_cast<size_t>(kMaxEffectLength)) + kScratchSlack;
  if (a.size() < want) {
    a.assign(want, 0.0);
    b.assign(want, 0.0);
  }
  return {a.data(), b.data()};
}

}  // namespace effects_detail

using effects_detail::Clamp;
using effects_detail::ClampToSample;
using effects_detail::Scratch;
using effects_detail::ScratchArrays;
using effects_detail::TruncToSample;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kOmega = 2.0 * kPi / 44100.0;  // radians per sample per Hz

// A read of the source that yields 0 outside 0 .. L-1.
inline double At(const double* x, int64_t i, int L) { return i >= 0 && i < L ? x[i] : 0.0; }

void CopyToReals(const int16_t* src, int L, double* out) {
  for (int n = 0; n < L; ++n) out[n] = src[n];
}

void StoreClamped(const double* y, int L, int16_t* dst) {
  for (int n = 0; n < L; ++n) dst[n] = ClampToSample(y[n]);
}

}  // namespace

namespace effects_detail {

// One shelving pass after another, sample by sample: the recurrence runs on the uncorrected
// values, and the correction of sample n needs only P[n], so each corrected value can replace
// P[n] at once.
void ShelvingPassesInOrder(double* p, int L, double a) {
  for (int pass = 0; pass < 8; ++pass) {
    double q = 0.0;
    for (int n = 0; n < L; ++n) {
      q = n == 0 ? (1.0 - a) * p[0] : (1.0 - a) * p[n] + a * q;
      p[n] = a != 0.0 ? (q - (1.0 - a) * p[n] / (a + 1.0)) * (a + 1.0) / (2.0 * a) : q;
    }
  }
}

#if defined(__GNUC__)
typedef double Lanes4 __attribute__((vector_size(32)));
typedef long long Index4 __attribute__((vector_size(32)));

// The same eight passes as a wavefront: at step i pass k works on sample i - k, taking the value
// pass k - 1 made of that sample one step earlier. The passes become the eight lanes of two
// vectors and their divisions run side by side. Every lane does exactly the operations of the
// ordered loop; before its first sample a lane sees only zeros and keeps a zero state, which is
// what the ordered loop starts from. Needs a with a, a + 1 and 2a usable as divisors.
#if defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx", "default")))
#endif
void ShelvingPassesWavefront(double* p, int L, double a) {
  const Lanes4 oma = Lanes4{} + (1.0 - a), av = Lanes4{} + a, ap1 = Lanes4{} + (a + 1.0),
               twoa = Lanes4{} + 2.0 * a;
  Lanes4 qlo = {}, qhi = {}, inlo = {}, inhi = {};
  for (int64_t i = 0; i < int64_t{L} + 7; ++i) {
    inlo[0] = i < L ? p[i] : 0.0;
    qlo = oma * inlo + av * qlo;
    qhi = oma * inhi + av * qhi;
    const Lanes4 outlo = (qlo - oma * inlo / ap1) * ap1 / twoa;
    const Lanes4 outhi = (qhi - oma * inhi / ap1) * ap1 / twoa;
    if (i >= 7) p[i - 7] = outhi[3];  // pass 8 finished sample i - 7
    inlo = __builtin_shuffle(outlo, Index4{0, 0, 1, 2});
    inhi = __builtin_shuffle(outlo, outhi, Index4{3, 4, 5, 6});
  }
}
#else
void ShelvingPassesWavefront(double* p, int L, double a) { ShelvingPassesInOrder(p, L, a); }
#endif

}  // namespace effects_detail

void qor_LS_Filter(const int16_t* src, int16_t* dst, int L, double factor) {
  if (L <= 0) return;
  const double a = 1.0 - (1.0 - factor) * (1.0 - factor);
  double* p = Scratch(L).a;
  CopyToReals(src, L, p);
#if defined(__GNUC__)
  if (std::isfinite(a) && a != 0.0 && a != -1.0)
    effects_detail::ShelvingPassesWavefront(p, L, a);
  else
#endif
    effects_detail::ShelvingPassesInOrder(p, L, a);
  StoreClamped(p, L, dst);
}

void qor_HS_Filter(const int16_t* src, int16_t* dst, int L, double factor) {
  if (L <= 0) return;
  const double a = 1.0 - (1.0 - factor) * (1.0 - factor);
  double y = (1.0 - a) * src[0];
  dst[0] = TruncToSample(y);
  for (int n = 1; n < L; ++n) {
    y = Clamp((1.0 - a) * src[n] - a * y);  // the clamped value is fed back
    dst[n] = TruncToSample(y);
  }
}

void qor_Resonator(const int16_t* src, int16_t* dst, int L, double hz, double resonance,
                   double decay) {
  if (L <= 0) return;
  const double r = resonance;
  const double s0 = src[0];
  const double s1 = L > 1 ? src[1] : 0.0;
  dst[0] = src[0];
  const double y1 = 2.0 * r * std::cos(hz * kOmega) * s0 + s1;
  if (L > 1) dst[1] = TruncToSample(y1);  // not clamped: wraps
  double u = y1, v = s0;
  for (int n = 2; n < L; ++n) {
    const double theta = hz * kOmega * (1.0 - decay * n / L);
    const double y = Clamp(2.0 * r * std::cos(theta) * u - r * r * v + src[n]);
    dst[n] = TruncToSample(y);
    u = y;
    v = y;
  }
}

void qor_Slew_Compressor(const int16_t* src, int16_t* dst, int L, double factor,
                         double limitation) {
  if (L <= 0) return;
  const double a = factor;
  const double e = 32768.0 * limitation;
  double y = src[0];
  dst[0] = TruncToSample(y);
  for (int n = 1; n < L; ++n) {
    double f = src[n] - y;
    if (f < -e) f = -e;
    if (f > e) f = e;
    y = Clamp(y + f * (a * (f * f) / 1073741824.0 + (1.0 - a)));
    dst[n] = TruncToSample(y);
  }
}

void qor_Distorter(const int16_t* src, int16_t* dst, int L, double center, double high,
                   double centerPos) {
  const double a = center, b = high;
  const double t = centerPos > 0.0 ? centerPos : 0.001;
  for (int n = 0; n < L; ++n) {
    const int s = src[n];
    const double g = std::abs(s) / 32768.0;
    double h;
    // With the centre point at the very end (t = 1) the second segment has no width: only -32768
    // reaches g = 1 there, and it takes the first segment's end value a, which continues the
    // straight line its neighbours lie on instead of jumping to b (0/0 as written).
    if (g < t || t >= 1.0)
      h = a * g / t;
    else
      h = a + (g - t) / (1.0 - t) * (b - a);
    if (s < 0) h = -h;
    dst[n] = ClampToSample(32768.0 * h);
  }
}

void qor_FM_Operator(const int16_t* src, int16_t* dst, int L, double opHz, double amp,
                     double modHz) {
  double phi = 0.0;
  for (int n = 0; n < L; ++n) {
    phi = opHz + phi + modHz * src[n] / 32767.0;
    dst[n] = ClampToSample(amp * std::sin(phi * kOmega) * 32768.0);
  }
}

void qor_LP_Filter(const int16_t* src, int16_t* dst, int L, double cutoff, double resonance) {
  const double F = std::pow(0.5, (128.0 - cutoff) / 16.0);
  const double Q = std::pow(0.5, (resonance + 24.0) / 16.0);
  const double g = 1.0 - Q * F;
  double A = Q, B = Q;
  for (int n = 0; n < L; ++n) {
    B = g * B - F * A + F * src[n];
    A = g * A + F * B;  // carried unclamped
    dst[n] = ClampToSample(A);
  }
}

void qor_Normalise(const int16_t* src, int16_t* dst, int L) {
  int peak = 0;
  for (int n = 0; n < L; ++n) peak = std::max(peak, std::abs(static_cast<int>(src[n])));
  if (peak == 0) {  // silence stays silence (32765 / 0 would make every sample NaN)
    std::fill(dst, dst + std::max(L, 0), int16_t{0});
    return;
  }
  const double scale = 32765.0 / peak;
  for (int n = 0; n < L; ++n) dst[n] = TruncToSample(scale * src[n]);
}

void qor_EasyLoop(const int16_t* src, int16_t* dst, int L, double smooth) {
  if (L <= 0) return;
  double* p = Scratch(L).a;
  CopyToReals(src, L, p);
  const double w = L * smooth / 2.0;
  const int h = L / 2;
  for (int n = 0; n < L; ++n) {
    double y;
    if (n < w) {
      y = (1.0 - n / w) * At(p, int64_t{h} + n, L) + (n / w) * p[n];
    } else if (n > L - w) {
      const double v = (L - n) / w;
      y = (1.0 - v) * At(p, int64_t{n} - h, L) + v * p[n];
    } else {
      y = p[n];
    }
    dst[n] = ClampToSample(y);
  }
}

void qor_LP_Filter2(const int16_t* src, int16_t* dst, int L, double cutoff, double resonance,
                    double cutoffSpd, double cutoffAmp, double resoSpd, double resoAmp,
                    double phaze) {
  if (L <= 0) return;
  constexpr double kPiBy32 = kPi / 32.0;
  const double ph = phaze / 255.0;
  // The cost is std::pow and std::sin per sample. Where the result cannot change it is spared:
  // equal speeds give the two sweeps the same sine, and an amplitude of 0 leaves F or Q at its
  // fixed value (0 times a finite sine adds nothing).
  const bool sameSweep = cutoffSpd == resoSpd;
  const double fixedF = std::pow(0.5, (128.0 - cutoff) / 16.0);
  const double fixedQ = std::pow(0.5, (resonance + 24.0) / 16.0);
  const auto coefficients = [&](int n, double& F, double& Q) {
    const double m = static_cast<double>(n) / L;
    const double sc = std::sin(ph + cutoffSpd * m * kPiBy32);
    const double sr = sameSweep ? sc : std::sin(ph + resoSpd * m * kPiBy32);
    F = cutoffAmp == 0.0 ? fixedF : std::pow(0.5, ((128.0 - cutoff) + cutoffAmp * sc / 2.0) / 16.0);
    Q = resoAmp == 0.0 ? fixedQ : std::pow(0.5, (resonance + resoAmp * sr / 2.0 + 24.0) / 16.0);
  };
  double F, Q;
  coefficients(0, F, Q);
  // Both states start at the first sample's Q, as the fixed filter starts at its Q: with both
  // amplitudes 0 this filter gives exactly what qor_LP_Filter gives.
  double A = Q, B = Q;
  for (int n = 0; n < L; ++n) {
    coefficients(n, F, Q);
    const double g = 1.0 - Q * F;
    B = g * B - F * A + F * src[n];
    A = g * A + F * B;
    dst[n] = ClampToSample(A);
  }
}

void qor_Reverb(const int16_t* src, int16_t* dst, int L, double size, double decay, double dryWet,
                double filtration) {
  if (L <= 0) return;
  const ScratchArrays s = Scratch(L);
  double* x = s.a;
  double* y = s.b;
  CopyToReals(src, L, x);
  std::copy(x, x + L, y);
  const double g = filtration - 0.5;
  const double k = 1.0 - std::abs(std::trunc(g));
  const double d = decay;
  // Tap lengths in samples. A size of 0 makes every tap read the sample itself and the next one
  // (past the end that reads 0); sizes far beyond any sample, or no number at all, only need
  // lengths that stay integers.
  const auto taps = [&](double f) -> int64_t {
    const double t = f * std::trunc(size);
    if (t >= -1e12 && t <= 1e12) return static_cast<int64_t>(t);
    return t < 0 ? int64_t{-1'000'000'000'000} : int64_t{1'000'000'000'000};
  };
  const int64_t d441 = taps(441), d377 = taps(377), d230 = taps(230), d192 = taps(192);
  const auto tap = [&](int64_t n, int64_t D) { return g * At(y, n - D + 1, L) + k * At(y, n - D, L); };
  for (int64_t n = std::max<int64_t>(d192, 0); n < L; ++n) {
    double v = y[n];
    if (n > d441) { y[n] = v = v - d * tap(n, d441) * 0.1; }
    if (n > d377) { y[n] = v = v + d * tap(n, d377) * 0.2; }
    if (n > d230) { y[n] = v = v - d * tap(n, d230) * 0.3; }
    y[n] = v + d * tap(n, d192) * 0.4;
  }
  for (int n = 0; n < L; ++n) dst[n] = ClampToSample(dryWet * x[n] + (1.0 - dryWet) * y[n]);
}

void qor_Chorus(const int16_t* src, int16_t* dst, int L, double voices, double maxDelay,
                double speed, double feedback, double amp) {
  if (L <= 0) return;
  double* x = Scratch(L).a;
  CopyToReals(src, L, x);
  // No voices (the default) would divide by zero; it gives the dry sound at the stage's amp, as
  // if the chorus had its voices taken away. Negative counts are taken as none.
  const int N = voices >= 1.0 ? static_cast<int>(std::min(voices, 2147483647.0)) : 0;
  const double div = N > 0 ? N : 1.0;
  const double A = maxDelay;
  const int64_t S = static_cast<int64_t>(std::trunc(std::clamp(speed, -1e9, 1e9)));
  for (int n = 0; n < L; ++n) {
    double y = x[n] / div;
    const double drift = static_cast<double>(n * S) * 1e-7;
    for (int j = 0; j < N; ++j) {
      const double e = A * std::sin(2.0 * kPi * j / div + drift) * 44.1;
      const double q = n + e;
      if (q > 0.0 && q < L) {
        const int64_t t = static_cast<int64_t>(q);
        const double te = std::trunc(e);
        y = y + ((e - te) * At(x, t + 1, L) + (1.0 - e + te) * x[t]) / div;
      }
    }
    dst[n] = ClampToSample(amp * y / 128.0);
  }
}

bool RunEffectStage(int code, const int16_t* src, int16_t* dst, int L, const int32_t p[7]) {
  const auto frac = [](int32_t v) { return v / 255.0; };
  const auto hz = [](int32_t hundreds, int32_t units) { return 100.0 * hundreds + units; };
  const auto half = [](int32_t v) { return static_cast<double>(v / 2); };
  switch (code) {
    case 29: qor_LS_Filter(src, dst, L, frac(p[0])); return true;
    case 30: qor_HS_Filter(src, dst, L, frac(p[0])); return true;
    case 31: qor_Resonator(src, dst, L, hz(p[0], p[1]), frac(p[2]), frac(p[3])); return true;
    case 32: qor_Slew_Compressor(src, dst, L, frac(p[0]), frac(p[1])); return true;
    case 33: qor_Distorter(src, dst, L, frac(p[0]), frac(p[1]), frac(p[2])); return true;
    case 34: qor_FM_Operator(src, dst, L, hz(p[0], p[1]), frac(p[2]), hz(p[3], p[4])); return true;
    case 35: qor_HP_Filter(src, dst, L, hz(p[0], p[1])); return true;
    case 36: qor_LP_Filter(src, dst, L, half(p[0]), half(p[1])); return true;
    case 37: qor_Normalise(src, dst, L); return true;
    case 38: qor_EasyLoop(src, dst, L, frac(p[0])); return true;
    case 39:
      qor_LP_Filter2(src, dst, L, half(p[0]), half(p[1]), p[2], p[3], p[4], p[5], p[6]);
      return true;
    case 40: qor_Reverb(src, dst, L, p[0], frac(p[1]), frac(p[2]), frac(p[3])); return true;
    case 41: qor_Chorus(src, dst, L, p[0], p[1], p[2], p[3], p[4]); return true;
    case 42: qor_TelvEQ(src, dst, L, p[0], p[1], p[2], p[3], p[4], p[5]); return true;
    default: return false;
  }
}

}  // namespace terra

// The AVX2 forms of the generators' lane loops (the fractal escape loops, the cells' distances): compiled for AVX2 (without FMA: every product is
// rounded before it is added, as in the scalar loops), and only called after a run-time check of
// the processor. Each lane does exactly the steps of MandelbrotCount / JuliaShade in the same
// IEEE double operations; single-precision values are rounded to float and widened back, which is
// what a float variable does in the scalar code. Like filters_avx2.cpp it includes no library
// header, so no AVX2 code can stand in for a shared inline function of another file.
#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace terra {

using MandelbrotRowFn = void (*)(const float* columnX, float ci, int count, unsigned* counts);
using JuliaRowFn = void (*)(const float* startR, float startI, float cr, float ci, int count, unsigned* f);
using CellSpanFn = long long (*)(unsigned* row, long long x, long long xLast, double cx, double tt, double sharp);

#if defined(__AVX2__)
namespace {

inline __m256d Round32(__m256d v) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(v)); }

// Sixteen pixels at a time, as four chains of four: each step of a chain waits for the one before
// it, so the others fill the wait.
constexpr int kChains = 4;
constexpr int kGroup = 4 * kChains;

inline __m256d AllOnes() { return _mm256_castsi256_pd(_mm256_set1_epi64x(-1)); }

// Escaping at step i counts i; never escaping gives 256 steps, shown as 255.
void MandelbrotRow(const float* columnX, float ciF, int count, unsigned* counts) {
  const __m256d ci = _mm256_set1_pd(static_cast<double>(ciF));
  const __m256d sixteen = _mm256_set1_pd(16.0), two = _mm256_set1_pd(2.0);
  for (int x = 0; x + kGroup <= count; x += kGroup) {
    __m256d cr[kChains], zr[kChains], zi[kChains], live[kChains], steps[kChains];  // steps: 64-bit counts
    for (int k = 0; k < kChains; ++k) {
      cr[k] = _mm256_cvtps_pd(_mm_loadu_ps(columnX + x + 4 * k));
      zr[k] = cr[k], zi[k] = ci, live[k] = AllOnes(), steps[k] = _mm256_setzero_pd();
    }
    // Whether any lane still runs is asked every fourth step: an escaped lane's further steps
    // change nothing it shows.
    for (int i = 0; i < 256; i += 4) {
      for (int u = 0; u < 4; ++u) {
        for (int k = 0; k < kChains; ++k) {
          const __m256d rr = _mm256_mul_pd(zr[k], zr[k]), ii = _mm256_mul_pd(zi[k], zi[k]);
          live[k] = _mm256_andnot_pd(_mm256_cmp_pd(_mm256_add_pd(rr, ii), sixteen, _CMP_GT_OQ), live[k]);
          // A live lane's mask is all ones: subtracting it as an integer counts the step.
          steps[k] = _mm256_castsi256_pd(
              _mm256_sub_epi64(_mm256_castpd_si256(steps[k]), _mm256_castpd_si256(live[k])));
          const __m256d n = Round32(_mm256_add_pd(_mm256_sub_pd(rr, ii), cr[k]));
          zi[k] = _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(two, zr[k]), zi[k]), ci);
          zr[k] = n;
        }
      }
      __m256d any = live[0];
      for (int k = 1; k < kChains; ++k) any = _mm256_or_pd(any, live[k]);
      if (_mm256_movemask_pd(any) == 0) break;
    }
    for (int k = 0; k < kChains; ++k) {
      alignas(32) long long s[4];
      _mm256_store_si256(reinterpret_cast<__m256i*>(s), _mm256_castpd_si256(steps[k]));
      for (int l = 0; l < 4; ++l) counts[x + 4 * k + l] = static_cast<unsigned>(s[l] < 255 ? s[l] : 255);
    }
  }
}

// The steps left (f) of sixteen start points; the caller turns them into shades.
void JuliaRow(const float* startR, float startI, float crF, float ciF, int count, unsigned* fOut) {
  const __m256d cr = _mm256_set1_pd(static_cast<double>(crF)), ci = _mm256_set1_pd(static_cast<double>(ciF));
  const __m256d four = _mm256_set1_pd(4.0), zero = _mm256_setzero_pd(), two = _mm256_set1_pd(2.0),
                one = _mm256_set1_pd(1.0);
  for (int x = 0; x + kGroup <= count; x += kGroup) {
    __m256d zr[kChains], zi[kChains], e[kChains], f[kChains], live[kChains];
    for (int k = 0; k < kChains; ++k) {
      zr[k] = _mm256_cvtps_pd(_mm_loadu_ps(startR + x + 4 * k));
      zi[k] = _mm256_set1_pd(static_cast<double>(startI));
      e[k] = one, f[k] = _mm256_set1_pd(120.0), live[k] = AllOnes();
    }
    for (int n = 0; n < 120; n += 4) {
      for (int u = 0; u < 4; ++u) {
        for (int k = 0; k < kChains; ++k) {
          live[k] = _mm256_and_pd(live[k], _mm256_and_pd(_mm256_cmp_pd(e[k], four, _CMP_LT_OQ),
                                                         _mm256_cmp_pd(f[k], zero, _CMP_GT_OQ)));
          const __m256d rr = _mm256_mul_pd(zr[k], zr[k]), ii = _mm256_mul_pd(zi[k], zi[k]);
          e[k] = _mm256_add_pd(rr, ii);
          const __m256d nr = Round32(_mm256_add_pd(_mm256_sub_pd(rr, ii), cr));
          zi[k] = Round32(_mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(two, zr[k]), zi[k]), ci));
          zr[k] = nr;
          f[k] = _mm256_sub_pd(f[k], _mm256_and_pd(live[k], one));
        }
      }
      __m256d any = live[0];
      for (int k = 1; k < kChains; ++k) any = _mm256_or_pd(any, live[k]);
      if (_mm256_movemask_pd(any) == 0) break;
    }
    for (int k = 0; k < kChains; ++k) {
      alignas(32) double s[4];
      _mm256_store_pd(s, f[k]);
      for (int l = 0; l < 4; ++l) fOut[x + 4 * k + l] = static_cast<unsigned>(s[l]);
    }
  }
}

// Cells with shades that wrap (sharpness 0..10): one cell over columns x..xLast of a row, four
// pixels at a time; each keeps the lesser of its shade and the cell's. Returns the first column
// left to the caller. The shifted distance is below 2^31 and not negative there, so its low bits
// are those of the 32-bit truncation.
long long CellSpan(unsigned* row, long long x, long long xLast, double cx, double tt, double sharp) {
  const __m256d step = _mm256_set1_pd(4.0), centre = _mm256_set1_pd(cx), t2 = _mm256_set1_pd(tt),
                s = _mm256_set1_pd(sharp);
  __m256d col = _mm256_set_pd(static_cast<double>(x + 3), static_cast<double>(x + 2), static_cast<double>(x + 1),
                              static_cast<double>(x));
  const __m128i low = _mm_set1_epi32(0xFF), alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (; x + 3 <= xLast; x += 4) {
    const __m256d dx = _mm256_sub_pd(col, centre);
    const __m256d d = _mm256_mul_pd(_mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), t2)), s);
    const __m128i q = _mm_and_si128(_mm_srli_epi32(_mm256_cvttpd_epi32(d), 5), low);
    __m128i* at = reinterpret_cast<__m128i*>(row + x);
    const __m128i px = _mm_loadu_si128(at);
    const __m128i m = _mm_min_epi32(_mm_and_si128(px, low), q);
    const __m128i grey = _mm_or_si128(m, _mm_or_si128(_mm_slli_epi32(m, 8), _mm_slli_epi32(m, 16)));
    _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(px, alpha), grey));
    col = _mm256_add_pd(col, step);
  }
  return x;
}

}  // namespace

MandelbrotRowFn MandelbrotRowAvx2() { return MandelbrotRow; }
JuliaRowFn JuliaRowAvx2() { return JuliaRow; }
CellSpanFn CellSpanAvx2() { return CellSpan; }
#else
MandelbrotRowFn MandelbrotRowAvx2() { return nullptr; }
JuliaRowFn JuliaRowAvx2() { return nullptr; }
CellSpanFn CellSpanAvx2() { return nullptr; }
#endif

}  // namespace terra

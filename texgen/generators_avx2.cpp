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
using JuliaRowsFn = void (*)(const float* start, int S, int firstRow, int rows, float cr, float ci, unsigned* f);
using CellSpanFn = long long (*)(unsigned* row, long long x, long long xLast, double cx, double tt, double sharp);
using CloudsOctaveFn = long long (*)(const int* A, const int* B, double hv, double gv, double weight, double E,
                                     long long count, double* sums);
using CloudsPutFn = long long (*)(const double* sums, unsigned* out, long long count);

#if defined(__AVX2__)
namespace {

inline __m256d Round32(__m256d v) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(v)); }

inline __m256d AllOnes() { return _mm256_castsi256_pd(_mm256_set1_epi64x(-1)); }

// Escaping at step i counts i; never escaping gives 256 steps, shown as 255.
//
// A pixel is counted at every step where |z|² <= 16, not only until the first step where it is
// not: once |z| > 4 it stays so. At the first such step either the step is 0 and |c| = |z| > 4,
// and then |z| > |c| and |z| > 4 give |z'| >= |z|² - |c| > |z| (3 |z| less roundings of a few
// parts in 2^24); or |c| <= 4, and |z'| >= |z|² - |c| > 16 - 4. Values that grow past the
// floating-point range turn into infinities and NaN, for which the ordered comparison is false
// too, and they never come back. So the count is the escape step (the caller keeps c finite, for
// which a non-escaped z is finite too), and no mask of the lanes still running is needed.
//
// kChains chains of four pixels side by side, unrolled so that every chain's values stay in
// registers: one step of a chain waits for the step before it, and the other chains fill the
// wait. Whether any lane still runs is asked every eighth step.
template <int kChains>
int MandelbrotGroups(const float* columnX, __m256d ci, int x, int count, unsigned* counts) {
  constexpr int kGroup = 4 * kChains;
  const __m256d sixteen = _mm256_set1_pd(16.0);
  for (; x + kGroup <= count; x += kGroup) {
    __m256d cr[kChains], zr[kChains], zi[kChains], in[kChains];
    __m256i steps[kChains];
#pragma GCC unroll 16
    for (int k = 0; k < kChains; ++k) {
      cr[k] = _mm256_cvtps_pd(_mm_loadu_ps(columnX + x + 4 * k));
      zr[k] = cr[k], zi[k] = ci, steps[k] = _mm256_setzero_si256();
    }
    for (int i = 0; i < 256; i += 8) {
#pragma GCC unroll 8
      for (int u = 0; u < 8; ++u) {
#pragma GCC unroll 16
        for (int k = 0; k < kChains; ++k) {
          const __m256d rr = _mm256_mul_pd(zr[k], zr[k]), ii = _mm256_mul_pd(zi[k], zi[k]);
          in[k] = _mm256_cmp_pd(_mm256_add_pd(rr, ii), sixteen, _CMP_LE_OQ);
          // A lane within the bound is all ones: subtracting it as an integer counts the step.
          steps[k] = _mm256_sub_epi64(steps[k], _mm256_castpd_si256(in[k]));
          const __m256d n = Round32(_mm256_add_pd(_mm256_sub_pd(rr, ii), cr[k]));
          zi[k] = _mm256_add_pd(_mm256_mul_pd(_mm256_add_pd(zr[k], zr[k]), zi[k]), ci);  // 2r exactly
          zr[k] = n;
        }
      }
      __m256d any = in[0];
#pragma GCC unroll 16
      for (int k = 1; k < kChains; ++k) any = _mm256_or_pd(any, in[k]);
      if (_mm256_movemask_pd(any) == 0) break;
    }
#pragma GCC unroll 16
    for (int k = 0; k < kChains; ++k) {
      alignas(32) long long s[4];
      _mm256_store_si256(reinterpret_cast<__m256i*>(s), steps[k]);
      for (int l = 0; l < 4; ++l) counts[x + 4 * k + l] = static_cast<unsigned>(s[l] < 255 ? s[l] : 255);
    }
  }
  return x;
}

// count is a multiple of 16: groups of 32, then one of 16 if left.
void MandelbrotRow(const float* columnX, float ciF, int count, unsigned* counts) {
  const __m256d ci = _mm256_set1_pd(static_cast<double>(ciF));
  const int x = MandelbrotGroups<8>(columnX, ci, 0, count, counts);
  MandelbrotGroups<4>(columnX, ci, x, count, counts);
}

// Julia's steps left (f) for rows firstRow .. firstRow + rows - 1 (f holds rows * S values; S a
// multiple of 4): pixel (x, y) starts at (start[x], start[y]). Each of six chains takes four
// pixels of a row at a time and, as soon as all four are done, the next four of the rows, so
// that a chain never idles beside a slower neighbour (the escape counts of neighbouring pixels
// differ widely). A lane counts a step while it runs; it runs on while |z|² < 4 of the step
// before, and a chain's four are done at the latest after 120 steps: exactly JuliaShade's loop.
// Chains are checked every fourth step (120 is a multiple of 4); a lane done between checks goes
// on computing, but its count no longer moves.
void JuliaRows(const float* start, int S, int firstRow, int rows, float crF, float ciF, unsigned* f) {
  constexpr int kChains = 6;
  const __m256d cr = _mm256_set1_pd(static_cast<double>(crF)), ci = _mm256_set1_pd(static_cast<double>(ciF));
  const __m256d four = _mm256_set1_pd(4.0);
  __m256d zr[kChains], zi[kChains], live[kChains];
  __m256i steps[kChains];
  long long at[kChains];  // the chain's first pixel in f, or -1 when it has none left
  int ran[kChains];
  const long long total = static_cast<long long>(rows) * S;
  long long next = 0;
  int nextX = 0, nextY = firstRow;
  auto take = [&](int k) {
    ran[k] = 0;
    if (next >= total) {  // the chain runs on idle, on zeros
      at[k] = -1;
      zr[k] = zi[k] = live[k] = _mm256_setzero_pd();
      steps[k] = _mm256_setzero_si256();
      return;
    }
    at[k] = next;
    zr[k] = _mm256_cvtps_pd(_mm_loadu_ps(start + nextX));
    zi[k] = _mm256_set1_pd(static_cast<double>(start[nextY]));
    live[k] = AllOnes();
    steps[k] = _mm256_setzero_si256();
    next += 4;
    nextX += 4;
    if (nextX == S) nextX = 0, ++nextY;
  };
#pragma GCC unroll 16
  for (int k = 0; k < kChains; ++k) take(k);
  for (;;) {
#pragma GCC unroll 4
    for (int u = 0; u < 4; ++u) {
#pragma GCC unroll 16
      for (int k = 0; k < kChains; ++k) {
        steps[k] = _mm256_sub_epi64(steps[k], _mm256_castpd_si256(live[k]));
        const __m256d rr = _mm256_mul_pd(zr[k], zr[k]), ii = _mm256_mul_pd(zi[k], zi[k]);
        live[k] = _mm256_and_pd(live[k], _mm256_cmp_pd(_mm256_add_pd(rr, ii), four, _CMP_LT_OQ));
        const __m256d nr = Round32(_mm256_add_pd(_mm256_sub_pd(rr, ii), cr));
        zi[k] = Round32(_mm256_add_pd(_mm256_mul_pd(_mm256_add_pd(zr[k], zr[k]), zi[k]), ci));
        zr[k] = nr;
      }
    }
    bool any = false;
#pragma GCC unroll 16
    for (int k = 0; k < kChains; ++k) {
      ran[k] += 4;
      if (at[k] >= 0 && (_mm256_movemask_pd(live[k]) == 0 || ran[k] == 120)) {
        alignas(32) long long s[4];
        _mm256_store_si256(reinterpret_cast<__m256i*>(s), steps[k]);
        for (int l = 0; l < 4; ++l) f[at[k] + l] = static_cast<unsigned>(120 - s[l]);
        take(k);
      }
      any = any || at[k] >= 0;
    }
    if (!any) break;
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

// One octave of a Clouds row added into the sums, four pixels at a time: the quotient
// trunc(A hv + B gv) (A and B are bytes, hv + gv = 1, so it is at most 255) times the weight is
// an integer below 2^53, so its product in doubles is the integer product exactly; then the same
// division and addition as the scalar loop. Returns the pixels done.
long long CloudsOctave(const int* A, const int* B, double hvD, double gvD, double weightD, double eD,
                       long long count, double* sums) {
  const __m256d hv = _mm256_set1_pd(hvD), gv = _mm256_set1_pd(gvD), weight = _mm256_set1_pd(weightD),
                e = _mm256_set1_pd(eD);
  long long x = 0;
  for (; x + 4 <= count; x += 4) {
    const __m256d a = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(A + x)));
    const __m256d b = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(B + x)));
    const __m256d q = _mm256_round_pd(_mm256_add_pd(_mm256_mul_pd(a, hv), _mm256_mul_pd(b, gv)),
                                      _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    _mm256_storeu_pd(sums + x, _mm256_add_pd(_mm256_loadu_pd(sums + x), _mm256_div_pd(_mm256_mul_pd(q, weight), e)));
  }
  return x;
}

// A Clouds row's sums as grey, at most 255, eight pixels at a time; alpha stays. The sums are not
// negative and below 2^31 (see Clouds), so the 32-bit truncation is the 64-bit one.
long long CloudsPut(const double* sums, unsigned* out, long long count) {
  const __m256i top = _mm256_set1_epi32(255), alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u)),
                grey = _mm256_set1_epi32(0x010101);
  long long x = 0;
  for (; x + 8 <= count; x += 8) {
    const __m128i lo = _mm256_cvttpd_epi32(_mm256_loadu_pd(sums + x));
    const __m128i hi = _mm256_cvttpd_epi32(_mm256_loadu_pd(sums + x + 4));
    const __m256i v = _mm256_min_epi32(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), top);
    __m256i* at = reinterpret_cast<__m256i*>(out + x);
    const __m256i px = _mm256_loadu_si256(at);
    _mm256_storeu_si256(at, _mm256_or_si256(_mm256_and_si256(px, alpha), _mm256_mullo_epi32(v, grey)));
  }
  return x;
}

}  // namespace

CloudsOctaveFn CloudsOctaveAvx2() { return CloudsOctave; }
CloudsPutFn CloudsPutAvx2() { return CloudsPut; }
MandelbrotRowFn MandelbrotRowAvx2() { return MandelbrotRow; }
JuliaRowsFn JuliaRowsAvx2() { return JuliaRows; }
CellSpanFn CellSpanAvx2() { return CellSpan; }
#else
CloudsOctaveFn CloudsOctaveAvx2() { return nullptr; }
CloudsPutFn CloudsPutAvx2() { return nullptr; }
MandelbrotRowFn MandelbrotRowAvx2() { return nullptr; }
JuliaRowsFn JuliaRowsAvx2() { return nullptr; }
CellSpanFn CellSpanAvx2() { return nullptr; }
#endif

}  // namespace terra

// Procedural pattern generators: cells, plasma, checkerboard, the two fractals, the fern, clouds
// and the row gradient.
//
// Precision is part of each definition (which values are single precision, what is accumulated
// step by step), because the intro player recomputes the same pictures. Per-column and per-row
// terms are computed once into tables in the scratch buffer: the same operations on the same
// values, so the pictures are unchanged, and the rows can then be shared out to threads.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/cpu.h"
#include "platform/runtime_random.h"
#include "texgen/filters.h"
#include "texgen/generators.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace terra {

namespace {

constexpr double D = 0.017453292519943295;  // pi / 180
constexpr double kPi = 3.141592653589793;

inline void PutRgb(uint32_t& px, uint32_t r, uint32_t g, uint32_t b) { px = WithRgb(px, r, g, b); }
inline void PutGrey(uint32_t& px, uint32_t v) { px = WithRgb(px, v, v, v); }

void ClearRgb(uint32_t* L, int S) {
  const int64_t n = int64_t{S} * S;
  for (int64_t i = 0; i < n; ++i) L[i] &= 0xFF000000u;
}

// Arrays handed out from the scratch buffer after its base, for tables that live only while one
// operation runs. Take returns nullptr when the scratch space is too small.
class ScratchArena {
 public:
  explicit ScratchArena(const PixelBlock& scratch)
      : next_(reinterpret_cast<uint8_t*>(BlockBase(scratch))),
        end_(next_ + (scratch.data ? PixelsAfterBase(scratch) * 4 : 0)) {}
  template <class T>
  T* Take(int64_t count) {
    if (!next_ || count < 0) return nullptr;
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(next_) + 15) & ~uintptr_t{15};
    uint8_t* start = reinterpret_cast<uint8_t*>(aligned);
    if (start > end_ || static_cast<uint64_t>(count) * sizeof(T) > static_cast<uint64_t>(end_ - start))
      return nullptr;
    next_ = start + count * sizeof(T);
    return reinterpret_cast<T*>(start);
  }

 private:
  uint8_t* next_;
  uint8_t* end_;
};

// trunc of a real limited to 0..S; reals beyond the int64 range or NaN become the nearer end.
inline int64_t TruncClamp(double v, int64_t S) {
  if (!(v > 0)) return 0;
  if (v >= static_cast<double>(S)) return S;
  return static_cast<int64_t>(v);
}

}  // namespace

// ---- Cells -------------------------------------------------------------------------------------

using CellSpanFn = long long (*)(unsigned* row, long long x, long long xLast, double cx, double tt, double sharp);
// The AVX2 span (generators_avx2.cpp); null where that file was built without AVX2.
CellSpanFn CellSpanAvx2();

namespace {


#if defined(__SSE2__)
// The SSE2 span: the AVX2 span's steps two pixels at a time (the shades below 2^15, so the 16-bit
// minimum serves).
long long CellSpanSse2(unsigned* row, long long x, long long xLast, double cx, double tt, double sharp) {
  const __m128d step = _mm_set1_pd(2.0), centre = _mm_set1_pd(cx), t2 = _mm_set1_pd(tt), s = _mm_set1_pd(sharp);
  __m128d col = _mm_set_pd(static_cast<double>(x + 1), static_cast<double>(x));
  const __m128i low = _mm_set1_epi32(0xFF), alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (; x + 1 <= xLast; x += 2) {
    const __m128d dx = _mm_sub_pd(col, centre);
    const __m128d d = _mm_mul_pd(_mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), t2)), s);
    const __m128i q = _mm_and_si128(_mm_srli_epi32(_mm_cvttpd_epi32(d), 5), low);
    __m128i* at = reinterpret_cast<__m128i*>(row + x);
    const __m128i px = _mm_loadl_epi64(at);
    const __m128i m = _mm_min_epi16(_mm_and_si128(px, low), q);
    const __m128i grey = _mm_or_si128(m, _mm_or_si128(_mm_slli_epi32(m, 8), _mm_slli_epi32(m, 16)));
    _mm_storel_epi64(at, _mm_or_si128(_mm_and_si128(px, alpha), grey));
    col = _mm_add_pd(col, step);
  }
  return x;
}
#endif

CellSpanFn CellSpanFor() {
  static const CellSpanFn wide = CpuHasAvx2() ? CellSpanAvx2() : nullptr;
  const int lanes = FilterLanes();
  if (lanes >= 32 && wide) return wide;
#if defined(__SSE2__)
  if (lanes >= 16) return CellSpanSse2;
#endif
  return nullptr;
}

struct CellCentre {
  double cx, cy;
  int64_t yFirst, yEnd;  // the rows its disc reaches
};

// Each cell's disc on one row: columns xFirst..xLast (none when xFirst > xLast) and the row
// distance t, computed as the definition computes them.
struct CellSpan {
  double t;
  int32_t xFirst, xLast;
};

// The shade of a distance: only the low bits of the shifted distance count, so far pixels wrap to
// dark shades.
inline int64_t CellShade(double d2, int64_t sharp) {
  const int64_t v = static_cast<int64_t>(std::sqrt(d2) * static_cast<double>(sharp));
  return ((v % 65536) >> 5) % 256;
}

constexpr int kCellTile = 8;

}  // namespace

void Cells(TextureOpContext& c) {
  const int64_t S = c.size;
  uint32_t* L = c.target;
  const int64_t sharp = int64_t{c.p[2]} * 256 / S;
  const int64_t cells = std::max<int64_t>(0, c.p[3] / 8);
  const double spread = static_cast<double>(int64_t{c.p[1]} * S / 256);
  const int64_t seedStep = int64_t{c.p[0]} + 1222;
  auto coordinate = [&](int64_t k) {
    return spread * std::sin(static_cast<double>(k * seedStep / 50) * D);
  };

  for (int64_t i = 0; i < S * S; ++i) PutGrey(L[i], 255);

  // 255 * 32 = 8160: at distance R the shade reaches 255.
  const int64_t R = sharp > 10 ? 8160 / sharp : S;
  const double Rd = static_cast<double>(R);
  std::vector<CellCentre> centres(static_cast<size_t>(cells));
  for (int64_t i = 0; i < cells; ++i) {
    double cy = static_cast<double>(S / 2) - coordinate(i);
    double cx = static_cast<double>(S / 2) - coordinate(i + 4);
    // The wrap steps by S - 1, not S, as the pattern was defined.
    if (cy > S - 1) cy -= S - 1;
    if (cy < 0) cy += S - 1;
    if (cx > S - 1) cx -= S - 1;
    if (cx < 0) cx += S - 1;
    centres[i] = {cx, cy, TruncClamp(cy - Rd, S), TruncClamp(cy + Rd, S)};
  }
  auto span = [&](const CellCentre& e, int64_t y) {
    CellSpan out{static_cast<double>(y) - e.cy + 1, 1, 0};  // the row distance carries +1
    if (y < e.yFirst || y >= e.yEnd) return out;
    // |t| <= R for every row of the disc; the guard only keeps sqrt away from rounding dust.
    const int64_t w = static_cast<int64_t>(std::sqrt(std::max(0.0, Rd * Rd - out.t * out.t)));
    out.xFirst = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(e.cx - w) + 1, 0, S));
    out.xLast = static_cast<int32_t>(std::min(TruncClamp(e.cx + w, S), S - 1));
    return out;
  };

  // Each pixel ends as the least shade any cell gives it, whatever the order of the cells, so
  // bands of rows can take every cell in turn on their own rows.
  if (sharp <= 10) {
    // Discs as wide as the layer: shades wrap within a disc, so every cell is visited. The lane
    // spans take the sharpness from 0 on, where the shifted distance is never negative.
    const CellSpanFn lanes = sharp >= 0 ? CellSpanFor() : nullptr;
    ForRowBands(c.size, [&](int bandFirst, int bandEnd) {
      for (const CellCentre& e : centres) {
        for (int64_t y = std::max<int64_t>(e.yFirst, bandFirst); y < std::min<int64_t>(e.yEnd, bandEnd); ++y) {
          const CellSpan sp = span(e, y);
          uint32_t* row = L + y * S;
          int64_t x = sp.xFirst;
          if (lanes) x = lanes(row, x, sp.xLast, e.cx, sp.t * sp.t, static_cast<double>(sharp));
          for (; x <= sp.xLast; ++x) {
            const double dx = static_cast<double>(x) - e.cx;
            const int64_t shade = std::min<int64_t>(Blue(row[x]), CellShade(dx * dx + sp.t * sp.t, sharp));
            PutGrey(row[x], static_cast<uint32_t>(shade) & 0xFF);
          }
        }
      }
    });
    return;
  }

  // Within a disc of radius R = 8160 / sharp the shifted distance stays below 8192, so the shade
  // is v >> 5, which never falls as the distance grows: a pixel's shade is that of its nearest
  // covering cell, and the squared distance (computed as the shade computes it, and rounded the
  // same way) decides which. Per tile of pixels a cell that covers the whole tile bounds the
  // nearest distance from above; a cell whose nearest point of the tile is farther than that
  // bound cannot be the nearest anywhere in it and is skipped. The bounds are widened by far more
  // than any rounding of the squared distances, so a cell that could tie is always kept.
  const int64_t n = cells;
  ForRowBands(c.size, [&](int bandFirst, int bandEnd) {
    std::vector<CellSpan> spans(static_cast<size_t>(n * kCellTile));
    std::vector<int32_t> candidates(static_cast<size_t>(n));
    std::vector<double> lower(static_cast<size_t>(n));
    for (int64_t y0 = bandFirst; y0 < bandEnd; y0 += kCellTile) {
      const int64_t y1 = std::min<int64_t>(y0 + kCellTile, bandEnd);  // rows y0 .. y1 - 1
      for (int64_t i = 0; i < n; ++i)
        for (int64_t y = y0; y < y1; ++y) spans[i * kCellTile + (y - y0)] = span(centres[i], y);
      for (int64_t x0 = 0; x0 < S; x0 += kCellTile) {
        const int64_t x1 = std::min<int64_t>(x0 + kCellTile, S);  // columns x0 .. x1 - 1
        // The farthest any pixel of the tile can be from its nearest cell.
        double bound = std::numeric_limits<double>::infinity();
        for (int64_t i = 0; i < n; ++i) {
          const CellCentre& e = centres[i];
          const double ax = static_cast<double>(x0) - e.cx, bx = static_cast<double>(x1 - 1) - e.cx;
          const double at = spans[i * kCellTile].t, bt = spans[i * kCellTile + (y1 - 1 - y0)].t;
          const double nx = ax > 0 ? ax : (bx < 0 ? -bx : 0), nt = at > 0 ? at : (bt < 0 ? -bt : 0);
          const double fx = std::max(std::fabs(ax), std::fabs(bx)), ft = std::max(std::fabs(at), std::fabs(bt));
          lower[i] = nx * nx + nt * nt;
          bool covers = true;
          for (int64_t y = y0; y < y1 && covers; ++y) {
            const CellSpan& sp = spans[i * kCellTile + (y - y0)];
            covers = sp.xFirst <= x0 && sp.xLast >= x1 - 1;
          }
          if (covers) bound = std::min(bound, fx * fx + ft * ft);
        }
        const double keep = bound * (1 + 1e-9) + 1e-9;
        int count = 0;
        for (int64_t i = 0; i < n; ++i)
          if (lower[i] <= keep) candidates[count++] = static_cast<int32_t>(i);
        for (int64_t y = y0; y < y1; ++y) {
          uint32_t* row = L + y * S;
          for (int64_t x = x0; x < x1; ++x) {
            double best = std::numeric_limits<double>::infinity();
            for (int k = 0; k < count; ++k) {
              const int32_t i = candidates[k];
              const CellSpan& sp = spans[i * kCellTile + (y - y0)];
              if (x < sp.xFirst || x > sp.xLast) continue;
              const double dx = static_cast<double>(x) - centres[i].cx;
              best = std::min(best, dx * dx + sp.t * sp.t);
            }
            if (best != std::numeric_limits<double>::infinity())
              PutGrey(row[x], static_cast<uint32_t>(std::min<int64_t>(255, CellShade(best, sharp))) & 0xFF);
          }
        }
      }
    }
  });
}

// ---- Plasm -------------------------------------------------------------------------------------

void Plasm(TextureOpContext& c) {
  const int S = c.size;
  ScratchArena arena(c.stack.scratch);
  double* column = arena.Take<double>(S);
  double* row = arena.Take<double>(S);
  if (!column || !row) return;
  const float f1 = static_cast<float>(c.p[0] / 64.0);
  const float f3 = static_cast<float>(c.p[2] / 64.0);
  const double w = 2 * kPi / S;
  // The counters run down from S: column x uses S - x, row y uses S - y.
  for (int i = 0; i < S; ++i) {
    column[i] = std::sin((f1 * static_cast<double>(S - i) + c.p[1]) * w) * 63.5;
    row[i] = std::sin((f3 * static_cast<double>(S - i) + c.p[3]) * w) * 63.5;
  }
  uint32_t* L = c.target;
  for (int y = 0; y < S; ++y) {
    uint32_t* out = L + int64_t{y} * S;
    for (int x = 0; x < S; ++x) {
      const double v = std::nearbyint(column[x] + row[y] + 127);  // ties to even
      PutGrey(out[x], static_cast<uint32_t>(static_cast<int64_t>(v)) & 0xFF);
    }
  }
}

// ---- ChessField --------------------------------------------------------------------------------

void ChessField(TextureOpContext& c) {
  const int64_t S = c.size;
  const int64_t cw = std::clamp<int64_t>(S * (int64_t{c.p[0]} + 1) / 256, 1, S);
  const int64_t ch = std::clamp<int64_t>(S * (int64_t{c.p[1]} + 1) / 256, 1, S);
  uint32_t* L = c.target;
  for (int64_t y = 0; y < S; ++y) {
    const int64_t rowParity = (y / ch) & 1;
    uint32_t* out = L + y * S;
    // Runs of cw pixels share a colour; pixel (0, 0) is black.
    for (int64_t x0 = 0; x0 < S; x0 += cw) {
      const uint32_t v = (((x0 / cw) & 1) ^ rowParity) ? 0x00FFFFFFu : 0u;
      FillRgbRun(out + x0, std::min(S, x0 + cw) - x0, v);
    }
  }
}

// ---- Mandelbrot and Julia ----------------------------------------------------------------------

uint32_t MandelbrotCount(float cr, float ci) {
  float zr = cr;  // the real part is kept in single precision
  double zi = ci;
  for (int i = 0; i < 256; ++i) {
    const double r = zr;
    if (r * r + zi * zi > 16) return static_cast<uint32_t>(i);
    zr = static_cast<float>(r * r - zi * zi + cr);
    zi = 2 * r * zi + ci;
  }
  return 255;
}

uint32_t JuliaShade(float zr, float zi, float cr, float ci) {
  int f = 120;
  double e = 1;
  while (e < 4 && f > 0) {
    const double r = zr, i = zi;
    e = r * r + i * i;  // of z before the step
    zr = static_cast<float>(r * r - i * i + cr);
    zi = static_cast<float>(2 * r * i + ci);
    --f;
  }
  const double perStep = 1.0f / 120;  // single precision 1/120
  const int64_t shade = 255 - static_cast<int64_t>(f * perStep * 255);
  return static_cast<uint32_t>(std::clamp<int64_t>(shade, 0, 255));
}

namespace {

// The escape loops of a few neighbouring pixels run side by side: one pixel's steps form a chain
// where each waits for the last, so interleaving independent chains keeps the processor busy.
// Each lane does exactly the steps of MandelbrotCount / JuliaShade; a lane that has escaped goes
// on computing, but its count is frozen and its values are never used.
constexpr int kLanes = 4;

void MandelbrotLanes(const float* cr, float ci, uint32_t* counts) {
  float zr[kLanes];
  double zi[kLanes];
  int steps[kLanes];
  bool done[kLanes];
  for (int l = 0; l < kLanes; ++l) zr[l] = cr[l], zi[l] = ci, steps[l] = 0, done[l] = false;
  for (int i = 0; i < 256; ++i) {
    bool all = true;
    for (int l = 0; l < kLanes; ++l) {
      const double r = zr[l];
      done[l] = done[l] || r * r + zi[l] * zi[l] > 16;
      steps[l] += done[l] ? 0 : 1;
      all = all && done[l];
      zr[l] = static_cast<float>(r * r - zi[l] * zi[l] + cr[l]);
      zi[l] = 2 * r * zi[l] + ci;
    }
    if (all) break;
  }
  // Escaping at step i counts i; never escaping gives 256 steps, shown as 255.
  for (int l = 0; l < kLanes; ++l) counts[l] = static_cast<uint32_t>(std::min(steps[l], 255));
}

void JuliaLanes(const float* startR, float startI, float cr, float ci, uint32_t* shades) {
  float zr[kLanes], zi[kLanes];
  double e[kLanes];
  int f[kLanes];
  bool done[kLanes];
  for (int l = 0; l < kLanes; ++l) zr[l] = startR[l], zi[l] = startI, e[l] = 1, f[l] = 120, done[l] = false;
  for (int n = 0; n < 120; ++n) {
    bool all = true;
    for (int l = 0; l < kLanes; ++l) {
      done[l] = done[l] || !(e[l] < 4 && f[l] > 0);
      all = all && done[l];
      const double r = zr[l], i = zi[l];
      e[l] = r * r + i * i;
      zr[l] = static_cast<float>(r * r - i * i + cr);
      zi[l] = static_cast<float>(2 * r * i + ci);
      f[l] -= done[l] ? 0 : 1;
    }
    if (all) break;
  }
  const double perStep = 1.0f / 120;
  for (int l = 0; l < kLanes; ++l) {
    const int64_t shade = 255 - static_cast<int64_t>(f[l] * perStep * 255);
    shades[l] = static_cast<uint32_t>(std::clamp<int64_t>(shade, 0, 255));
  }
}

}  // namespace

using MandelbrotRowFn = void (*)(const float* columnX, float ci, int count, unsigned* counts);
using JuliaRowFn = void (*)(const float* startR, float startI, float cr, float ci, int count, unsigned* f);
using JuliaRowsFn = void (*)(const float* start, int S, int firstRow, int rows, float cr, float ci, unsigned* f);
// The AVX2 forms (generators_avx2.cpp); null where that file was built without AVX2.
MandelbrotRowFn MandelbrotRowAvx2();
JuliaRowsFn JuliaRowsAvx2();

namespace {

#if defined(__SSE2__)
inline __m128d Round32(__m128d v) { return _mm_cvtps_pd(_mm_cvtpd_ps(v)); }

// The SSE2 rows: the AVX2 rows' steps two doubles to a register, four pixels at a time.
void MandelbrotRowSse2(const float* columnX, float ciF, int count, unsigned* counts) {
  const __m128d ci = _mm_set1_pd(static_cast<double>(ciF));
  const __m128d sixteen = _mm_set1_pd(16.0), two = _mm_set1_pd(2.0), one = _mm_set1_pd(1.0);
  for (int x = 0; x + 4 <= count; x += 4) {
    const __m128d crA = _mm_set_pd(columnX[x + 1], columnX[x]);
    const __m128d crB = _mm_set_pd(columnX[x + 3], columnX[x + 2]);
    __m128d zrA = crA, zrB = crB, ziA = ci, ziB = ci;
    __m128d liveA = _mm_castsi128_pd(_mm_set1_epi32(-1)), liveB = liveA;
    __m128d stepsA = _mm_setzero_pd(), stepsB = stepsA;
    for (int i = 0; i < 256; ++i) {
      const __m128d rrA = _mm_mul_pd(zrA, zrA), rrB = _mm_mul_pd(zrB, zrB);
      const __m128d iiA = _mm_mul_pd(ziA, ziA), iiB = _mm_mul_pd(ziB, ziB);
      liveA = _mm_andnot_pd(_mm_cmpgt_pd(_mm_add_pd(rrA, iiA), sixteen), liveA);
      liveB = _mm_andnot_pd(_mm_cmpgt_pd(_mm_add_pd(rrB, iiB), sixteen), liveB);
      stepsA = _mm_add_pd(stepsA, _mm_and_pd(liveA, one));
      stepsB = _mm_add_pd(stepsB, _mm_and_pd(liveB, one));
      if (_mm_movemask_pd(_mm_or_pd(liveA, liveB)) == 0) break;
      const __m128d nA = Round32(_mm_add_pd(_mm_sub_pd(rrA, iiA), crA));
      const __m128d nB = Round32(_mm_add_pd(_mm_sub_pd(rrB, iiB), crB));
      ziA = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(two, zrA), ziA), ci);
      ziB = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(two, zrB), ziB), ci);
      zrA = nA;
      zrB = nB;
    }
    double s[4];
    _mm_storeu_pd(s, stepsA);
    _mm_storeu_pd(s + 2, stepsB);
    for (int l = 0; l < 4; ++l) counts[x + l] = static_cast<unsigned>(std::min(static_cast<int>(s[l]), 255));
  }
}

void JuliaRowSse2(const float* startR, float startI, float crF, float ciF, int count, unsigned* fOut) {
  const __m128d cr = _mm_set1_pd(static_cast<double>(crF)), ci = _mm_set1_pd(static_cast<double>(ciF));
  const __m128d four = _mm_set1_pd(4.0), zero = _mm_setzero_pd(), two = _mm_set1_pd(2.0), one = _mm_set1_pd(1.0);
  for (int x = 0; x + 4 <= count; x += 4) {
    __m128d zrA = _mm_set_pd(startR[x + 1], startR[x]), zrB = _mm_set_pd(startR[x + 3], startR[x + 2]);
    __m128d ziA = _mm_set1_pd(static_cast<double>(startI)), ziB = ziA;
    __m128d eA = one, eB = one, fA = _mm_set1_pd(120.0), fB = fA;
    __m128d liveA = _mm_castsi128_pd(_mm_set1_epi32(-1)), liveB = liveA;
    for (int n = 0; n < 120; ++n) {
      liveA = _mm_and_pd(liveA, _mm_and_pd(_mm_cmplt_pd(eA, four), _mm_cmpgt_pd(fA, zero)));
      liveB = _mm_and_pd(liveB, _mm_and_pd(_mm_cmplt_pd(eB, four), _mm_cmpgt_pd(fB, zero)));
      if (_mm_movemask_pd(_mm_or_pd(liveA, liveB)) == 0) break;
      const __m128d rrA = _mm_mul_pd(zrA, zrA), rrB = _mm_mul_pd(zrB, zrB);
      const __m128d iiA = _mm_mul_pd(ziA, ziA), iiB = _mm_mul_pd(ziB, ziB);
      eA = _mm_add_pd(rrA, iiA);
      eB = _mm_add_pd(rrB, iiB);
      const __m128d nA = Round32(_mm_add_pd(_mm_sub_pd(rrA, iiA), cr));
      const __m128d nB = Round32(_mm_add_pd(_mm_sub_pd(rrB, iiB), cr));
      ziA = Round32(_mm_add_pd(_mm_mul_pd(_mm_mul_pd(two, zrA), ziA), ci));
      ziB = Round32(_mm_add_pd(_mm_mul_pd(_mm_mul_pd(two, zrB), ziB), ci));
      zrA = nA;
      zrB = nB;
      fA = _mm_sub_pd(fA, _mm_and_pd(liveA, one));
      fB = _mm_sub_pd(fB, _mm_and_pd(liveB, one));
    }
    double s[4];
    _mm_storeu_pd(s, fA);
    _mm_storeu_pd(s + 2, fB);
    for (int l = 0; l < 4; ++l) fOut[x + l] = static_cast<unsigned>(s[l]);
  }
}
#endif

// The widest row form the processor and the lane limit (SetFilterLaneLimit) allow; null: the
// four-lane scalar loops. Rows whose length is not a multiple of the form's width are left to
// those too. The AVX2 row counts on a finite c (see there): with a non-finite one it is not used.
MandelbrotRowFn MandelbrotRowFor(int S, bool finite) {
  static const MandelbrotRowFn wide = CpuHasAvx2() ? MandelbrotRowAvx2() : nullptr;
  const int lanes = FilterLanes();
  if (lanes >= 32 && wide && S % 16 == 0 && finite) return wide;
#if defined(__SSE2__)
  if (lanes >= 16) return MandelbrotRowSse2;
#endif
  return nullptr;
}

// Julia under AVX2 takes whole bands of rows (JuliaRowsAvx2), else a row at a time.
JuliaRowsFn JuliaRowsFor(int S) {
  static const JuliaRowsFn wide = CpuHasAvx2() ? JuliaRowsAvx2() : nullptr;
  return FilterLanes() >= 32 && wide && S % 4 == 0 ? wide : nullptr;
}

JuliaRowFn JuliaRowFor(int S) {
#if defined(__SSE2__)
  if (FilterLanes() >= 16) return JuliaRowSse2;
#endif
  return nullptr;
}

}  // namespace

void Mandelbrot(TextureOpContext& c) {
  const int S = c.size;
  ScratchArena arena(c.stack.scratch);
  float* columnX = arena.Take<float>(S);
  float* rowY = arena.Take<float>(S);
  if (!columnX || !rowY) return;
  const double x0 = c.p[0] * 10 * 0.000125 - 0.777;
  const double y0 = c.p[2] * 10 * 0.000125 - 0.777;
  const float dx = static_cast<float>(c.p[1] * 10 * 0.000125 / S);
  const float dy = static_cast<float>(c.p[3] * 10 * 0.000125 / S);
  // Rows accumulate in double and are passed on as single precision; columns accumulate in
  // single precision.
  double accY = y0;
  float accX = static_cast<float>(x0);
  for (int i = 0; i < S; ++i) {
    rowY[i] = static_cast<float>(accY);
    accY += dy;
    columnX[i] = accX;
    accX += dx;
  }
  bool finite = true;
  for (int i = 0; i < S; ++i) finite = finite && std::isfinite(columnX[i]) && std::isfinite(rowY[i]);
  uint32_t* L = c.target;
  const MandelbrotRowFn vectorRow = MandelbrotRowFor(S, finite);
  ForRowBands(S, [&](int first, int end) {
    std::vector<uint32_t> counts(static_cast<size_t>(S));
    for (int y = first; y < end; ++y) {
      uint32_t* out = L + int64_t{y} * S;
      if (vectorRow) {
        vectorRow(columnX, rowY[y], S, counts.data());
      } else {
        for (int x = 0; x < S; x += kLanes)  // S is a multiple of the lane count
          MandelbrotLanes(columnX + x, rowY[y], counts.data() + x);
      }
      for (int x = 0; x < S; ++x) PutGrey(out[x], counts[x]);
    }
  });
}

void Julia(TextureOpContext& c) {
  const int S = c.size;
  ScratchArena arena(c.stack.scratch);
  float* start = arena.Take<float>(S);
  if (!start) return;
  const float cr = static_cast<float>(-c.p[0] * 20 * 0.000125);
  const float ci = static_cast<float>(-c.p[1] * 20 * 0.000125);
  // Over the unit square: pixel (x, y) starts at (x / S, y / S).
  for (int i = 0; i < S; ++i) start[i] = static_cast<float>(static_cast<double>(i) / S);
  uint32_t* L = c.target;
  const JuliaRowsFn vectorRows = JuliaRowsFor(S);
  const JuliaRowFn vectorRow = JuliaRowFor(S);
  const double perStep = 1.0f / 120;  // single precision 1/120
  auto shade = [perStep](unsigned f) {
    const int64_t v = 255 - static_cast<int64_t>(static_cast<int>(f) * perStep * 255);
    return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255));
  };
  if (vectorRows) {
    ForRowBands(S, [&](int first, int end) {
      // Up to 16 rows at once: the chains refill from all of them, so fewer idle at a band's end.
      constexpr int kRows = 16;
      std::vector<uint32_t> steps(static_cast<size_t>(S) * kRows);
      for (int y0 = first; y0 < end; y0 += kRows) {
        const int rows = std::min(kRows, end - y0);
        vectorRows(start, S, y0, rows, cr, ci, steps.data());
        uint32_t* out = L + int64_t{y0} * S;
        for (int64_t i = 0; i < int64_t{rows} * S; ++i) PutGrey(out[i], shade(steps[i]));
      }
    });
    return;
  }
  ForRowBands(S, [&](int first, int end) {
    std::vector<uint32_t> shades(static_cast<size_t>(S));
    for (int y = first; y < end; ++y) {
      uint32_t* out = L + int64_t{y} * S;
      if (vectorRow) {
        vectorRow(start, start[y], cr, ci, S, shades.data());
        for (int x = 0; x < S; ++x) shades[x] = shade(shades[x]);
      } else {
        for (int x = 0; x < S; x += kLanes) JuliaLanes(start + x, start[y], cr, ci, shades.data() + x);
      }
      for (int x = 0; x < S; ++x) PutGrey(out[x], shades[x]);
    }
  });
}

// ---- List: the fern ----------------------------------------------------------------------------

namespace {

// (a, b, c, d, e) maps (u, v) to (d*u + c*v + e, b*u + a*v).
struct FernTransform {
  double a, b, c, d, e;
};

}  // namespace

void List(TextureOpContext& c) {
  const int64_t S = c.size;
  uint32_t* L = c.target;
  ClearRgb(L, c.size);
  srand_rt(0);

  const double sx = static_cast<double>(27 * S / 256), ox = static_cast<double>(113 * S / 256);
  const double sy = static_cast<double>(18 * S / 256), oy = static_cast<double>(24 * S / 256);
  FernTransform t[4] = {{0, 0, 0, 0.16, 0},
                        {0.85, 0.04, -0.04, 0.85, 1.6},
                        {0.2, -0.26, 0.23, 0.22, 1.6},
                        {-0.15, 0.28, 0.26, 0.24, 0.44}};
  auto q = [&](int k) { return (c.p[k] - 128) / 128.0; };
  switch (c.p[0]) {
    case 2: t[0] = {q(2), q(3), q(4), q(5), q(6)}; break;
    case 0: t[1] = {q(2), q(3), q(4), q(5), (c.p[6] - 128) / 64.0}; break;
    case 1:
      t[2] = {q(2), q(3), q(4), q(5), q(6)};
      t[3] = {-q(2), -q(3), q(4), q(5), -q(6)};
      break;
    default: break;  // the standard fern
  }

  const int64_t steps = int64_t{c.p[1]} * 1000 - 1;
  double u = 0, v = 0;
  const double limit = static_cast<double>(S);
  for (int64_t n = 0; n < steps; ++n) {
    const double r = rand_rt() / 32768.0;
    const FernTransform& m = r <= 0.1 ? t[0] : r <= 0.86 ? t[1] : r <= 0.93 ? t[2] : t[3];
    const double nu = m.d * u + m.c * v + m.e;
    v = m.b * u + m.a * v;
    u = nu;
    // 0 < trunc(w) < S is 1 <= w < S; comparing the reals first keeps points that ran off to
    // infinity (possible with own coefficients) away from the integer conversion.
    const double col = sx * v + ox, row = sy * u + oy;
    if (col >= 1 && col < limit && row >= 1 && row < limit)
      PutGrey(L[static_cast<int64_t>(col) + static_cast<int64_t>(row) * S], 255);
  }
}

// ---- Clouds ------------------------------------------------------------------------------------

using CloudsOctaveFn = long long (*)(const int* A, const int* B, double hv, double gv, double weight, double E,
                                     long long count, double* sums);
using CloudsPutFn = long long (*)(const double* sums, unsigned* out, long long count);
// The AVX2 loops of a row (generators_avx2.cpp); null where that file was built without AVX2.
CloudsOctaveFn CloudsOctaveAvx2();
CloudsPutFn CloudsPutAvx2();

void Clouds(TextureOpContext& c) {
  const int S = c.size;
  uint32_t* L = c.target;
  srand_rt(c.p[1] == 1 ? 255 : static_cast<uint32_t>(c.p[1]));  // seed 1 would repeat seed 255

  // The noise table takes one draw per byte, in order; only the part the octaves read is filled,
  // and the generator is moved on past the rest, so it ends where filling all of it would leave
  // it. The table is filled before the rows below, which can then run on any thread.
  ScratchArena arena(c.stack.scratch);
  const int64_t tableBytes = (int64_t{S} + 256) * (int64_t{S} + 256);
  uint8_t* noise = arena.Take<uint8_t>(tableBytes);
  if (!noise) return ClearRgb(L, S);
  auto fill = [&](int64_t count) {
    RuntimeRandom& random = ProcessRandom();
    const RuntimeRandom first = random;
    // Four draws at a time from four states one step apart, each moved on four steps: the same
    // states in the same order, without each multiplication waiting for the one before.
    RuntimeRandom jump{0};
    jump.Skip(4);
    const uint32_t add4 = jump.state;
    jump.state = 1;
    jump.Skip(4);
    const uint32_t mul4 = jump.state - add4;
    RuntimeRandom walk = first;
    walk.Next();
    uint32_t s0 = walk.state;
    walk.Next();
    uint32_t s1 = walk.state;
    walk.Next();
    uint32_t s2 = walk.state;
    walk.Next();
    uint32_t s3 = walk.state;
    auto draw = [](uint32_t state) { return static_cast<uint8_t>((((state >> 16) & 0x7FFF) + 47) % 256); };
    int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
      noise[i] = draw(s0), noise[i + 1] = draw(s1), noise[i + 2] = draw(s2), noise[i + 3] = draw(s3);
      s0 = s0 * mul4 + add4, s1 = s1 * mul4 + add4, s2 = s2 * mul4 + add4, s3 = s3 * mul4 + add4;
    }
    random = first;
    random.Skip(static_cast<uint64_t>(i));
    for (; i < count; ++i) noise[i] = static_cast<uint8_t>((rand_rt() + 47) % 256);
    random.Skip(static_cast<uint64_t>(tableBytes - count));
  };
  // Every path that returns before the rows leaves the layer black.
  auto none = [&] {
    ClearRgb(L, S);
    fill(0);
  };

  const double E = c.p[2];
  if (E <= 1) return none();
  const int h = S / 2;
  const int64_t scale = 2 * int64_t{c.p[0]} + 16;

  // Octaves k = 1, 2, 4, ...: the first always runs, the next only while 2k < E.
  constexpr int kMaxOctaves = 31;
  int64_t ks[kMaxOctaves];
  int octaves = 0;
  for (int64_t k = 1; octaves < kMaxOctaves; k *= 2) {
    ks[octaves++] = k;
    if (!(2 * k < E)) break;
  }

  // Per octave and column: the integer and fractional parts of U (and 1 minus the fraction). V has
  // the same form in y, so row y reads the same tables at index y.
  int32_t* iu = arena.Take<int32_t>(int64_t{octaves} * S);
  double* fu = arena.Take<double>(int64_t{octaves} * S);
  double* gu = arena.Take<double>(int64_t{octaves} * S);
  if (!iu || !fu || !gu) return none();
  for (int o = 0; o < octaves; ++o) {
    const double H = std::max(1.0, static_cast<double>(ks[o] * scale) / E);
    for (int i = 0; i < S; ++i) {
      const float U = static_cast<float>((i - h) / H + h + static_cast<double>(ks[o]));
      const int32_t whole = static_cast<int32_t>(U);
      iu[o * S + i] = whole;
      fu[o * S + i] = U - static_cast<float>(whole);
      gu[o * S + i] = 1 - fu[o * S + i];
    }
  }
  // U lies in k .. S - 1 + k, so with the slider ranges (detail <= 255, so k <= 128) every read,
  // up to row and column iu + 1, falls inside the table; wider values called directly are
  // refused here rather than read past it.
  int64_t largest = 0;
  for (int64_t i = 0; i < int64_t{octaves} * S; ++i) largest = std::max<int64_t>(largest, iu[i]);
  const int64_t lastRead = (largest + 1) * S + largest + 1;
  if (lastRead >= tableBytes) return none();
  fill(lastRead + 1);

  static const CloudsOctaveFn octaveLanes = CpuHasAvx2() ? CloudsOctaveAvx2() : nullptr;
  static const CloudsPutFn putLanes = CpuHasAvx2() ? CloudsPutAvx2() : nullptr;
  const bool lanes = FilterLanes() >= 32;
  ForRowBands(S, [&](int first, int end) {
    // A row's two noise rows per octave depend only on iu[y], which many neighbouring rows share:
    // their interpolation along x, A and B, is kept per octave until iu[y] moves on.
    std::vector<int32_t> rowsA(static_cast<size_t>(octaves) * S), rowsB(static_cast<size_t>(octaves) * S);
    std::vector<int32_t> cached(static_cast<size_t>(octaves), -1);
    std::vector<double> sums(static_cast<size_t>(S));
    for (int y = first; y < end; ++y) {
      std::fill(sums.begin(), sums.end(), 0.0);
      for (int o = 0; o < octaves; ++o) {
        int32_t* A = rowsA.data() + int64_t{o} * S;
        int32_t* B = rowsB.data() + int64_t{o} * S;
        const int32_t* cols = iu + int64_t{o} * S;
        const double* f = fu + int64_t{o} * S;
        const double* g = gu + int64_t{o} * S;
        if (cached[o] != iu[o * S + y]) {
          cached[o] = iu[o * S + y];
          const uint8_t* n0 = noise + int64_t{cached[o]} * S;
          const uint8_t* n1 = n0 + S;
          for (int x = 0; x < S; ++x) {
            const int64_t at = cols[x];
            A[x] = static_cast<int32_t>(static_cast<int64_t>(n0[at] * g[x] + n0[at + 1] * f[x]) % 256);
            B[x] = static_cast<int32_t>(static_cast<int64_t>(n1[at] * g[x] + n1[at + 1] * f[x]) % 256);
          }
        }
        const double gv = f[y], hv = g[y];
        const int64_t weight = ks[o] + 2;
        int x = 0;
        if (lanes && octaveLanes)
          x = static_cast<int>(octaveLanes(A, B, hv, gv, static_cast<double>(weight), E, S, sums.data()));
        for (; x < S; ++x) {
          const int64_t Q = static_cast<int64_t>(A[x] * hv + B[x] * gv);
          sums[x] = sums[x] + static_cast<double>(Q * weight) / E;
        }
      }
      uint32_t* out = L + int64_t{y} * S;
      // The sums are not negative and below 255 * (2E + 62) / E: the octaves' weights k + 2 add up
      // to less than 2E + 62 (the last k is below E, and there are at most 31).
      int x = 0;
      if (lanes && putLanes) x = static_cast<int>(putLanes(sums.data(), out, S));
      for (; x < S; ++x)
        PutGrey(out[x], static_cast<uint32_t>(std::min<int64_t>(static_cast<int64_t>(sums[x]), 255)));
    }
  });
}

// ---- LGradient ---------------------------------------------------------------------------------

void LGradient(TextureOpContext& c) {
  const int S = c.size;
  uint32_t* L = c.target;
  for (int y = 0; y < S; ++y) {
    const double t = static_cast<double>(y) / S;
    const auto mix = [t](int32_t end, int32_t start) {
      return static_cast<int64_t>((1 - t) * start + t * end);
    };
    const uint32_t red = static_cast<uint32_t>(mix(c.p[0], c.p[3]));
    const uint32_t green = static_cast<uint32_t>(mix(c.p[1], c.p[4]));
    const uint32_t blue = static_cast<uint32_t>(mix(c.p[2], c.p[5]));
    // A value above 255 spills into the next byte up; nothing reaches alpha.
    const uint32_t colour = ((red << 16) | (green << 8) | blue) & 0x00FFFFFFu;
    FillRgbRun(L + int64_t{y} * S, S, colour);
  }
}

}  // namespace terra

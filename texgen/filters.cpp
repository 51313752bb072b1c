// Filters and distortions. Every operation reads the previous layer P (c.previous) and writes the
// target layer L (c.target, a copy of P on entry). As everywhere in the interpreter, a filter
// writes blue, green and red and leaves L's alpha (P's) as it stands, unless it says otherwise.
//
// Parameters: the interpreter clamps them to the slider ranges, but a function here may also be
// called with whatever a caller passes (AddSprite hands RotorZoomTransform its own values), so
// every operation keeps its reads and writes inside the layers and scratch zones for any int32
// parameter: products are formed in 64 bits where a wide value could overflow 32, reals are
// range-checked before they become indices, and every computed position is bounds-checked or
// wrapped before it is read. Within the slider ranges this changes no result.
#include "texgen/filters.h"

#include "platform/cpu.h"
#include "texgen/generators.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace terra {

// The byte-lane loops written once over an instruction set, here in SSE2 lanes.
namespace {

#include "texgen/filters_sse2.h"

#include "texgen/filters_lanes.h"

}  // namespace

namespace {

constexpr double K = kTurnDegree;
constexpr double D = 0.017453292519943295;  // pi / 180

inline void PutRgb(uint32_t& dst, uint32_t src) { dst = (dst & 0xFF000000u) | (src & 0x00FFFFFFu); }

// v mod S into 0..S - 1 for any v (S > 0); S is a power of two for every layer size.
inline int64_t Wrap(int64_t v, int64_t S) {
  const int64_t m = v % S;
  return m < 0 ? m + S : m;
}

// True when the real position lies inside 0 <= v < S; NaN is outside.
inline bool Inside(double v, double S) { return v >= 0 && v < S; }

// Layers from this size on spread their row loops over threads (when FilterThreads()): below
// it a thread costs more than it saves.
constexpr int kRowsForThreads = 512;

std::atomic<bool> threadsOn{true};

// Per-column tables below are sized for the largest layer.
constexpr int kMaxSize = 2048;

// Reads a pixel of P at a real position already known to be inside the layer.
inline uint32_t At(const uint32_t* P, int S, double sx, double sy) {
  return P[static_cast<int64_t>(sx) + static_cast<int64_t>(sy) * S];
}

}  // namespace

using MapShiftRowFn = long long (*)(const unsigned*, const unsigned*, unsigned*, long long, long long,
                                    long long, const int*);
// The AVX2 row of MapShift (filters_avx2.cpp); null where that file was built without AVX2.
MapShiftRowFn MapShiftRowAvx2();
// PShift's run of blocks (filters_avx2.cpp); null where that file was built without AVX2.
long long (*PShiftRunAvx2())(const unsigned*, unsigned*, long long, int, int, int, int);

using BlurBlocksFn = long long (*)(unsigned*, const unsigned* const*, long long, unsigned);
// A blur pass eight pixels at a time (filters_avx2.cpp); null where that file was built without AVX2.
BlurBlocksFn BlurBlocksAvx2();

using TilingRowFn = long long (*)(const double*, long long, unsigned, const unsigned*, int, int, unsigned*, int);
// A row of Tiling, every angle, eight pixels at a time (filters_avx2.cpp); null without AVX2.
TilingRowFn TilingRowAvx2();

using SinDistortRowFn = long long (*)(const double*, int, long long, const unsigned*, unsigned*, int);
// A row of SinDistort eight pixels at a time (filters_avx2.cpp); null without AVX2.
SinDistortRowFn SinDistortRowAvx2();

using LenzRowFn = long long (*)(const unsigned*, unsigned*, int, long long, long long, double, double, double,
                                double, double, double*);
// Part of a row of Lenz four pixels at a time (filters_avx2.cpp), with room for S + 4 scales;
// null without AVX2.
LenzRowFn LenzRowAvx2();

using RotorZoomRowsFn = long long (*)(const unsigned*, unsigned*, long long, const double*, const double*, double,
                                      double, double, double);
// A blur pass with one read 1..7 pixels back, as a recurrence in registers (filters_avx2.cpp);
// null without AVX2.
using BlurChainFn = void (*)(unsigned*, long long, const long long*, int, unsigned, long long, unsigned*, unsigned*);
BlurChainFn BlurChainAvx2();

// Eight rows of RotorZoom, eight columns at a time (filters_avx2.cpp); null without AVX2.
RotorZoomRowsFn RotorZoomRowsAvx2();

namespace {
LenzRowFn LenzRowWide();
SinDistortRowFn SinDistortRowWide();
MapShiftRowFn MapShiftRowWide();
BlurBlocksFn BlurBlocksWide();
TilingRowFn TilingRowWide();
}  // namespace

// ---- geometric distortions -------------------------------------------------------------------

void SinDistort(TextureOpContext& c) {
  const int S = c.size;
  const uint32_t* P = c.previous;
  uint32_t* L = c.target;
  const int64_t f = int64_t{c.p[1]} * 256 / S, g = int64_t{c.p[3]} * 256 / S;
  const int64_t ax = int64_t{c.p[0]} * S / 256, ay = int64_t{c.p[2]} * S / 256;
  constexpr double k = 0.000545138888888889;
  if (S > kMaxSize || (S & (S - 1)) != 0) return;  // the interpreter never lets either happen
  // The column term depends on x alone: computed once per column, the same value every row.
  double columnTerm[kMaxSize];
  for (int x = 0; x < S; ++x) columnTerm[x] = static_cast<double>(ax) * std::sin(static_cast<double>(x * f) * k);
  // Every layer size is a power of two, so the wrap of the row is its low bits (two's
  // complement gives the same residue for negative values as the wrap into 0..S - 1).
  const int64_t mask = S - 1;
  // The wide form truncates into 32 bits: y + the column term stays within |ax| + S + 1.
  const SinDistortRowFn wide =
      FilterLanes() >= 32 && (ax < 0 ? -ax : ax) + S < (int64_t{1} << 30) ? SinDistortRowWide() : nullptr;
  for (int y = 0; y < S; ++y) {
    const double m = std::trunc(static_cast<double>(ay) * std::sin(static_cast<double>(y * g) * k));
    const int64_t t0 = Wrap(static_cast<int64_t>(m), S);
    uint32_t* out = L + int64_t{y} * S;
    const int done = wide ? static_cast<int>(wide(columnTerm, y, t0, P, out, S)) : 0;
    for (int x = done; x < S; ++x) {
      // y + columnTerm[x] is a whole-row offset plus a fraction; trunc is the conversion's own.
      // |r| is at most |ax| + S, far inside int64 for any int32 parameter.
      const int64_t row = static_cast<int64_t>(y + columnTerm[x]) & mask;
      PutRgb(out[x], P[((t0 + x) & mask) + row * S]);
    }
  }
}

namespace {

// Twirl and Lenz: every pixel within distance R of (cx, cy) takes the P pixel that `source` maps
// it to (when that lies inside P); pixels beyond R keep P's value.
template <class Source>
void RemapWithinRadius(TextureOpContext& c, int64_t cx, int64_t cy, int64_t R, Source source) {
  const int S = c.size;
  const uint32_t* P = c.previous;
  uint32_t* L = c.target;
  // Rows read only P and write only their own pixels of L: they may run on any thread.
  ForRowBands(S, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const double dy = static_cast<double>(y - cy);
      for (int x = 0; x < S; ++x) {
        const double dx = static_cast<double>(x - cx);
        const double l = std::sqrt(dx * dx + dy * dy);
        if (l > R) continue;
        double sx, sy;
        source(dx, dy, l, sx, sy);
        if (Inside(sx, S) && Inside(sy, S)) PutRgb(L[x + int64_t{y} * S], At(P, S, sx, sy));
      }
    }
  });
}

}  // namespace

void Twirl(TextureOpContext& c) {
  const int S = c.size;
  const int64_t cx = int64_t{c.p[0]} * S / 256, cy = int64_t{c.p[1]} * S / 256;
  const int64_t R = int64_t{c.p[4]} * S / 256;
  const double base = c.p[2] - 128.0, twist = c.p[3] - 128.0;
  // Bound by its three calls per pixel inside the radius (atan2, and cos and sin of one angle,
  // which the compiler joins into one sincos): nothing in them is the same from pixel to pixel,
  // and they must stay the standard functions for the same bits.
  RemapWithinRadius(c, cx, cy, R, [&](double dx, double dy, double l, double& sx, double& sy) {
    // At R = 0 the centre pixel gives 0/0: the angle is NaN and the pixel is left alone.
    const double a = std::atan2(dy, dx) + (base + (R - l) / R * twist) * 0.02453125;
    sx = l * std::cos(a) + cx;
    sy = l * std::sin(a) + cy;
  });
}

void Lenz(TextureOpContext& c) {
  const int S = c.size;
  const int64_t cx = int64_t{c.p[0]} * S / 256, cy = int64_t{c.p[1]} * S / 256;
  const double g = (4.0 * c.p[2] - 512) / 128;
  const int64_t R = std::max<int64_t>(1, int64_t{c.p[3]} * S / 256);
  auto source = [&](double dx, double dy, double l, double& sx, double& sy) {
    const double v = (R - l) * g / R + 1;
    sx = dx * v + cx;
    sy = dy * v + cy;
  };
#if defined(__SSE2__)
  // Two pixels at a time in double lanes, the same operations in the same order (the integer
  // centre and radius widened as the scalar expressions widen them); the lanes that land inside
  // the radius and the layer fetch their pixel one by one. Centres far outside (only reachable by
  // a direct call) go the scalar way, so the column differences stay exact in 32 bits.
  if (std::max(std::abs(cx), std::abs(cy)) < (int64_t{1} << 30)) {
    const uint32_t* P = c.previous;
    uint32_t* L = c.target;
    const double Rd = static_cast<double>(R), cxd = static_cast<double>(cx), cyd = static_cast<double>(cy);
    const LenzRowFn wide = FilterLanes() >= 32 ? LenzRowWide() : nullptr;
    ForRowBands(S, [&](int first, int end) {
      std::vector<double> scale(wide ? static_cast<size_t>(S) + 4 : 0);
      const __m128d radius = _mm_set1_pd(Rd), gain = _mm_set1_pd(g), one = _mm_set1_pd(1.0),
                    ox = _mm_set1_pd(cxd), oy = _mm_set1_pd(cyd), zero = _mm_setzero_pd(),
                    limit = _mm_set1_pd(static_cast<double>(S)), two = _mm_set1_pd(2.0);
      for (int y = first; y < end; ++y) {
        // dx² + dy² is an exact integer in double and the root is correctly rounded, so l <= R
        // exactly where dx² + dy² <= R²: outside the columns cx - w .. cx + w of that (and on rows
        // with dy² > R²) no pixel is near and none changes.
        const int64_t dyI = y - cy, span = R * R - dyI * dyI;
        if (span < 0) continue;
        int64_t w = static_cast<int64_t>(std::sqrt(static_cast<double>(span)));
        while ((w + 1) * (w + 1) <= span) ++w;
        while (w * w > span) --w;
        const int xs = static_cast<int>(std::clamp<int64_t>(cx - w, 0, S));
        const int xe = static_cast<int>(std::clamp<int64_t>(cx + w + 1, 0, S));
        const double dyS = static_cast<double>(dyI);
        const __m128d dy = _mm_set1_pd(dyS), dy2 = _mm_mul_pd(dy, dy);
        uint32_t* out = L + int64_t{y} * S;
        int x = wide ? static_cast<int>(wide(P, out, S, xs, xe, dyS, Rd, g, cxd, cyd, scale.data())) : xs;
        __m128d dx = _mm_set_pd(static_cast<double>(x + 1 - cx), static_cast<double>(x - cx));
        for (; x + 2 <= xe; x += 2, dx = _mm_add_pd(dx, two)) {
          const __m128d l = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), dy2));
          const __m128d near = _mm_cmple_pd(l, radius);
          if (_mm_movemask_pd(near) == 0) continue;
          const __m128d v = _mm_add_pd(_mm_div_pd(_mm_mul_pd(_mm_sub_pd(radius, l), gain), radius), one);
          const __m128d sx = _mm_add_pd(_mm_mul_pd(dx, v), ox);
          const __m128d sy = _mm_add_pd(_mm_mul_pd(dy, v), oy);
          const __m128d in = _mm_and_pd(_mm_and_pd(near, _mm_and_pd(_mm_cmpge_pd(sx, zero), _mm_cmplt_pd(sx, limit))),
                                        _mm_and_pd(_mm_cmpge_pd(sy, zero), _mm_cmplt_pd(sy, limit)));
          const int lanes = _mm_movemask_pd(in);
          if (lanes == 0) continue;
          // Only lanes inside are used, and there both truncations lie in 0..S - 1.
          alignas(16) int32_t ix[4], iy[4];
          _mm_store_si128(reinterpret_cast<__m128i*>(ix), _mm_cvttpd_epi32(_mm_and_pd(in, sx)));
          _mm_store_si128(reinterpret_cast<__m128i*>(iy), _mm_cvttpd_epi32(_mm_and_pd(in, sy)));
          if (lanes & 1) PutRgb(out[x], P[ix[0] + int64_t{iy[0]} * S]);
          if (lanes & 2) PutRgb(out[x + 1], P[ix[1] + int64_t{iy[1]} * S]);
        }
        for (; x < xe; ++x) {
          const double dxS = static_cast<double>(x - cx);
          const double l = std::sqrt(dxS * dxS + dyS * dyS);
          if (l > R) continue;
          double sx, sy;
          source(dxS, dyS, l, sx, sy);
          if (Inside(sx, S) && Inside(sy, S)) PutRgb(out[x], At(P, S, sx, sy));
        }
      }
    });
    return;
  }
#endif
  RemapWithinRadius(c, cx, cy, R, source);
}

void RotorZoomTransform(const uint32_t* source, uint32_t* target, int size, const int32_t p[6]) {
  const int64_t S = size;
  const int64_t h = S / 2;
  const int64_t t1 = -(255 - int64_t{p[0]}) * S / 256;
  // U and V in reals: exact (and truncated like the integer quotient) wherever the product has
  // fewer than 53 bits, which covers every slider value; wider zooms cannot overflow.
  const double u = std::trunc(static_cast<double>(-h - t1) * p[3] / 64);
  const int64_t t2 = -(255 - int64_t{p[1]}) * S / 256;
  const double v = std::trunc(static_cast<double>(-h - t2) * p[3] / 64);
  const double a = p[2] * 1.40625;
  const double theta = a * K;
  const double theta2 = (a - 45) * K;
  const double cosT = std::cos(theta);
  const double sinT = std::sin(theta);
  const double dx = p[3] * cosT / 64;
  const double dy = p[3] * sinT / 64;
  const double x0 = h + 0.0109375 * S * p[3] * std::sin(theta2) + u * cosT - v * sinT;
  const double y0 = h - 0.0109375 * S * p[3] * std::cos(theta2) + u * sinT + v * cosT;
  const double stretchX = p[4];
  const double stretchY = p[5];
  const double limit = static_cast<double>(S);

  // The position is accumulated step by step, as the operation was defined; recomputing it per
  // pixel from x and y would round differently.
  double rowX = x0, rowY = y0;
  int64_t y = 0;
  static const RotorZoomRowsFn wide = CpuHasAvx2() ? RotorZoomRowsAvx2() : nullptr;
  if (wide && FilterLanes() >= 32 && S % 8 == 0 && S <= kMaxSize) {
    // The row starts are running sums too, taken first; then the rows go eight at a time, on any
    // thread (each reads the source and writes only its own rows).
    std::vector<double> startX(static_cast<size_t>(S)), startY(static_cast<size_t>(S));
    for (int64_t r = 0; r < S; ++r) {
      startX[r] = rowX, startY[r] = rowY;
      rowX -= dy;
      rowY += dx;
    }
    ForRowBands(size, [&](int first, int end) {
      for (int64_t r = first; r + 8 <= end; r += 8)
        wide(source, target + r * S, S, startX.data() + r, startY.data() + r, dx, dy, stretchX, stretchY);
    });
    return;
  }
#if defined(__SSE2__)
  // Four rows side by side, one to a double lane: each lane accumulates its own row's position
  // exactly as the loop below does (the row starts are the same running sums), so the additions
  // of one row no longer wait for each other. A division by 64 is a multiplication by its exact
  // inverse.
  if (S % 4 == 0 && S <= kMaxSize) {
    const __m128d ddx = _mm_set1_pd(dx), ddy = _mm_set1_pd(dy), kx = _mm_set1_pd(stretchX),
                  ky = _mm_set1_pd(stretchY), inv64 = _mm_set1_pd(1.0 / 64), zero = _mm_setzero_pd(),
                  lim = _mm_set1_pd(limit);
    for (; y < S; y += 4) {
      double sx0[4], sy0[4];
      for (int r = 0; r < 4; ++r) {
        sx0[r] = rowX, sy0[r] = rowY;
        rowX -= dy;
        rowY += dx;
      }
      __m128d X[2] = {_mm_loadu_pd(sx0), _mm_loadu_pd(sx0 + 2)};
      __m128d Y[2] = {_mm_loadu_pd(sy0), _mm_loadu_pd(sy0 + 2)};
      uint32_t* out[4] = {target + y * S, target + (y + 1) * S, target + (y + 2) * S, target + (y + 3) * S};
      for (int64_t x = 0; x < S; ++x) {
        for (int h = 0; h < 2; ++h) {
          const __m128d sx = _mm_mul_pd(_mm_mul_pd(kx, X[h]), inv64);
          const __m128d sy = _mm_mul_pd(_mm_mul_pd(ky, Y[h]), inv64);
          const __m128d in = _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(sx, zero), _mm_cmplt_pd(sx, lim)),
                                        _mm_and_pd(_mm_cmpge_pd(sy, zero), _mm_cmplt_pd(sy, lim)));
          const int lanes = _mm_movemask_pd(in);
          alignas(16) int32_t ix[4], iy[4];
          _mm_store_si128(reinterpret_cast<__m128i*>(ix), _mm_cvttpd_epi32(_mm_and_pd(in, sx)));
          _mm_store_si128(reinterpret_cast<__m128i*>(iy), _mm_cvttpd_epi32(_mm_and_pd(in, sy)));
          for (int l = 0; l < 2; ++l) {
            uint32_t& px = out[2 * h + l][x];
            if (lanes & (1 << l)) PutRgb(px, source[ix[l] + int64_t{iy[l]} * S]);
            else px &= 0xFF000000u;  // black; alpha stays as it was
          }
          X[h] = _mm_add_pd(X[h], ddx);
          Y[h] = _mm_add_pd(Y[h], ddy);
        }
      }
    }
  }
#endif
  for (; y < S; ++y) {
    double X = rowX, Y = rowY;
    uint32_t* out = target + y * S;
    for (int64_t x = 0; x < S; ++x) {
      const double sx = stretchX * X / 64;
      const double sy = stretchY * Y / 64;
      if (Inside(sx, limit) && Inside(sy, limit)) {
        PutRgb(out[x], source[static_cast<int64_t>(sx) + static_cast<int64_t>(sy) * S]);
      } else {
        out[x] &= 0xFF000000u;  // black; alpha stays as it was
      }
      X += dx;
      Y += dy;
    }
    rowX -= dy;
    rowY += dx;
  }
}

void RotorZoom(TextureOpContext& c) { RotorZoomTransform(c.previous, c.target, c.size, c.p); }

namespace {

// Roll from source into target (both size S). Within the slider ranges one correction each way
// brings the source position back into the layer; wider values wrap fully, which is the same
// picture a repeated correction would give.
void RollLayer(const uint32_t* P, uint32_t* L, int S, int32_t p1, int32_t p2, int32_t mirror) {
  if (mirror < 0 || mirror > 3) return;
  const int64_t ox = Wrap((int64_t{p1} + 1) * S / 256, S);
  const int64_t oy = Wrap(2 * (S - S / 2 - S * (int64_t{p2} + 1) / 256), S);
  const bool flipX = mirror & 1, flipY = mirror & 2;
  for (int64_t y = 0; y < S; ++y) {
    int64_t sy = y + oy;
    if (sy >= S) sy -= S;
    const uint32_t* src = P + sy * S;
    uint32_t* dst = L + (flipY ? S - 1 - y : y) * S;
    // The row is two runs: source columns ox..S-1, then 0..ox-1.
    const int64_t first = S - ox;
    if (!flipX) {
      for (int64_t x = 0; x < first; ++x) PutRgb(dst[x], src[x + ox]);
      for (int64_t x = first; x < S; ++x) PutRgb(dst[x], src[x - first]);
    } else {
      for (int64_t x = 0; x < first; ++x) PutRgb(dst[S - 1 - x], src[x + ox]);
      for (int64_t x = first; x < S; ++x) PutRgb(dst[S - 1 - x], src[x - first]);
    }
  }
}

inline uint32_t AddSaturated(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) {
    const uint32_t v = ((a >> s) & 0xFF) + ((b >> s) & 0xFF);
    out |= std::min<uint32_t>(v, 255) << s;
  }
  return out;
}

inline uint32_t MaxRgb(uint32_t a, uint32_t b) {
  uint32_t out = a & 0xFF000000u;
  for (int s = 0; s < 24; s += 8) out |= std::max((a >> s) & 0xFF, (b >> s) & 0xFF) << s;
  return out;
}

}  // namespace

void Roll(TextureOpContext& c) { RollLayer(c.previous, c.target, c.size, c.p[0], c.p[1], c.p[2]); }

void Tiling(TextureOpContext& c) {
  const int S = c.size;
  uint32_t* L = c.target;
  const int64_t count = int64_t{S} * S;
  // The interpreter never lets either happen.
  if (S > kMaxSize || PixelsAfterBase(c.stack.scratch) < count) return;
  RollLayer(c.previous, L, S, c.p[0], c.p[1], 0);
  uint32_t* acc = BlockBase(c.stack.scratch);
  for (int64_t i = 0; i < count; ++i) acc[i] = L[i] & 0xFF000000u;

  const int mode = c.p[3];
  const int64_t step = std::max<int64_t>(15, int64_t{c.p[2]} * 360 / 256);
  if (mode == 0 || mode == 1) {
    const int g = S / 2;
    const double limit = S;
    // Per angle the position splits into a column part and a row part, each the exact same
    // product the pixel formula forms, so the tables change no bit.
    std::vector<int64_t> angles;
    for (int64_t e = 0; e < 360; e += step) angles.push_back(e);
    const size_t A = angles.size();
    std::vector<double> tables(4 * A * S);
    for (size_t n = 0; n < A; ++n) {
      const int64_t e = angles[n];
      const double ce = std::cos(e * D), se = std::sin(e * D);
      double* colX = tables.data() + (4 * n) * S;
      double* colY = colX + S;
      double* rowX = colY + S;
      double* rowY = rowX + S;
      for (int k = 0; k < S; ++k) {
        const double d = k - g;
        colX[k] = g + d * ce;
        colY[k] = g + d * se;
        rowX[k] = d * se;
        rowY[k] = d * ce;
      }
    }
    // An angle whose tables hold exactly k, g, 0 and k - g (angle 0: its cosine is exactly 1 and
    // its sine exactly 0) puts every pixel at its own place: g + (x - g) is x, x minus a zero is x,
    // and g + (y - g) is y, all exact. The wide form reads those pixels in a row.
    unsigned identity = 0;
    for (size_t n = 0; n < A; ++n) {
      const double* colX = tables.data() + (4 * n) * S;
      bool same = true;
      for (int k = 0; k < S && same; ++k)
        same = colX[k] == k && colX[S + k] == g && colX[2 * S + k] == 0 && colX[3 * S + k] == k - g;
      if (same) identity |= 1u << n;
    }
    // Each pixel takes the angles in their order, so rows may run on any thread: they read only L
    // (unchanged until the end) and write only their own row of the accumulator.
    const TilingRowFn wide = FilterLanes() >= 32 ? TilingRowWide() : nullptr;
    const bool sse2 = FilterLanes() >= 16;
    auto rows = [&](int first, int end) {
      for (int y = first; y < end; ++y) {
        uint32_t* a = acc + int64_t{y} * S;
        // The wide form does the row's first pixels through every angle; the loops below the rest.
        const int done = wide ? static_cast<int>(wide(tables.data(), static_cast<long long>(A), identity, L, S, y, a, mode)) : 0;
        for (size_t n = 0; n < A; ++n) {
          const double* colX = tables.data() + (4 * n) * S;
          const double* colY = colX + S;
          const double ry = colY[S + y], cy = colY[2 * S + y];  // rowX[y], rowY[y]
          int x = done;
#if defined(__SSE2__)
          // Two positions at a time in double lanes (the same subtraction and addition), the
          // samples fetched one by one, then four pixels combined with byte-wise saturating
          // addition or maximum.
          const __m128d rx2 = _mm_set1_pd(ry), ry2 = _mm_set1_pd(cy), zero = _mm_setzero_pd(),
                        lim = _mm_set1_pd(limit);
          const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
          for (; sse2 && x + 4 <= S; x += 4) {
            alignas(16) int32_t idx[4];
            alignas(16) double inside[4];
            for (int h = 0; h < 4; h += 2) {
              const __m128d mx = _mm_sub_pd(_mm_loadu_pd(colX + x + h), rx2);
              const __m128d my = _mm_add_pd(_mm_loadu_pd(colY + x + h), ry2);
              const __m128d in = _mm_and_pd(_mm_and_pd(_mm_cmpgt_pd(mx, zero), _mm_cmplt_pd(mx, lim)),
                                            _mm_and_pd(_mm_cmpgt_pd(my, zero), _mm_cmplt_pd(my, lim)));
              _mm_store_pd(inside + h, in);
              // Only lanes inside are used, and there both truncations lie in 0..S - 1.
              const __m128d safeX = _mm_and_pd(in, mx), safeY = _mm_and_pd(in, my);
              const __m128i ix = _mm_cvttpd_epi32(safeX), iy = _mm_cvttpd_epi32(safeY);
              alignas(16) int32_t px[4], py[4];
              _mm_store_si128(reinterpret_cast<__m128i*>(px), ix);
              _mm_store_si128(reinterpret_cast<__m128i*>(py), iy);
              idx[h] = px[0] + py[0] * S;
              idx[h + 1] = px[1] + py[1] * S;
            }
            uint32_t sample[4];
            for (int l = 0; l < 4; ++l) sample[l] = inside[l] != 0.0 ? L[idx[l]] : 0;  // a lane mask of ones reads as NaN, never 0
            __m128i* at = reinterpret_cast<__m128i*>(a + x);
            const __m128i old = _mm_loadu_si128(at);
            // Put together in registers: a vector load of four separate stores would wait for them.
            const __m128i smp = _mm_setr_epi32(static_cast<int>(sample[0]), static_cast<int>(sample[1]),
                                               static_cast<int>(sample[2]), static_cast<int>(sample[3]));
            const __m128i v = mode == 0 ? _mm_adds_epu8(old, smp)
                                        : _mm_or_si128(_mm_and_si128(old, alpha),
                                                       _mm_andnot_si128(alpha, _mm_max_epu8(old, smp)));
            _mm_storeu_si128(at, v);
          }
#endif
          for (; x < S; ++x) {
            const double mx = colX[x] - ry;
            const double my = colY[x] + cy;
            const uint32_t sample =
                (mx > 0 && mx < limit && my > 0 && my < limit) ? At(L, S, mx, my) : 0;
            a[x] = mode == 0 ? AddSaturated(a[x], sample) : MaxRgb(a[x], sample);
          }
        }
      }
    };
    ForRowBands(S, rows);
  }
  std::memcpy(L, acc, static_cast<size_t>(count) * 4);
}

void Mozaic(TextureOpContext& c) {
  const int64_t S = c.size;
  if (S > kMaxSize) return;  // the interpreter never lets it happen
  const uint32_t* P = c.previous;
  uint32_t* L = c.target;
  const int64_t k = Wrap(int64_t{c.p[0]} + 1, S);  // the repeat, reduced: only its residue matters
  // Output pixel (x, y) shows P at (x*k mod S, y*k mod S): both repeat with the period
  // S / gcd(k, S), so the first `period` columns of the first `period` rows are fetched and the
  // rest of the layer repeats their colours (alpha stays L's own everywhere).
  int64_t g = S, r = k;
  while (r != 0) {
    const int64_t t = g % r;
    g = r;
    r = t;
  }
  const int64_t period = S / g;
  int32_t column[kMaxSize];
  for (int64_t x = 0, sx = 0; x < period; ++x) {
    column[x] = static_cast<int32_t>(sx);
    sx += k;
    if (sx >= S) sx -= S;
  }
  auto repeat = [](uint32_t* dst, const uint32_t* from, int64_t n) {
    for (int64_t x = 0; x < n; ++x) dst[x] = (dst[x] & 0xFF000000u) | (from[x] & 0x00FFFFFFu);
  };
  for (int64_t y = 0, sy = 0; y < S; ++y) {
    uint32_t* dst = L + y * S;
    if (y >= period) {
      repeat(dst, dst - period * S, S);
      continue;
    }
    const uint32_t* src = P + sy * S;
    for (int64_t x = 0; x < period; ++x) PutRgb(dst[x], src[column[x]]);
    for (int64_t x = period; x < S; x += period) repeat(dst + x, dst, std::min(period, S - x));
    sy += k;
    if (sy >= S) sy -= S;
  }
}

namespace {

// Displacement by a map layer: sx = x + (Bm - S/2)*xs/128 + xo, sy = y + ys*(Gm - S/2)/128 + yo.
// The displacements depend on one map byte each: two 256-entry tables of them, already wrapped
// into 0..S - 1 (the row one times S), leave one conditional subtraction per coordinate. Each
// destination depends only on P and the map, neither of them written here, so rows may run in
// any order and on several threads with the same result.
void MapShift(TextureOpContext& c, int32_t xs, int32_t xo, int32_t ys, int32_t yo) {
  const int S = c.size;
  const uint32_t* map = LayerPixels(c.stack, S, c.p[0]);
  if (!map) return;
  const uint32_t* P = c.previous;
  uint32_t* L = c.target;
  const int64_t half = S / 2;
  const int64_t count = int64_t{S} * S;
  int32_t columnShift[256], rowShift[256];  // below S and S*S: 32 bits hold them
  for (int64_t v = 0; v < 256; ++v) {
    columnShift[v] = static_cast<int32_t>(Wrap((v - half) * xs / 128 + xo, S));
    rowShift[v] = static_cast<int32_t>(Wrap(int64_t{ys} * (v - half) / 128 + yo, S) * S);
  }
  // The vector row forms the displacements in 32-bit lanes: only for strengths and offsets
  // small enough (the slider ranges are far inside) and power-of-two sizes.
  const int32_t shift[4] = {xs, xo, ys, yo};
  const bool narrow = std::all_of(shift, shift + 4, [](int32_t v) { return v >= -(1 << 20) && v <= (1 << 20); });
  const MapShiftRowFn wide = FilterLanes() >= 32 && narrow && (S & (S - 1)) == 0 ? MapShiftRowWide() : nullptr;
  // Destination n + 1 takes its displacement from map pixel n: pixel 0 keeps P's value.
  auto rows = [&](int firstRow, int endRow) {
    for (int64_t y = firstRow; y < endRow; ++y) {
      const int64_t row = y * S;
      uint32_t* dst = L + row;
      const uint32_t* m = map + row - 1;
      int64_t x = y == 0 ? 1 : 0;
      if (wide) x = wide(m, P, dst, x, S, row, shift);
      for (; x < S; ++x) {
        const uint32_t v = m[x];
        int64_t sx = x + columnShift[Blue(v)];
        sx -= sx >= S ? S : 0;
        int64_t sy = row + rowShift[Green(v)];
        sy -= sy >= count ? count : 0;
        PutRgb(dst[x], P[sx + sy]);
      }
    }
  };
  if (S >= kRowsForThreads && FilterThreads()) ForRowBands(S, rows);
  else rows(0, S);
}

}  // namespace

void Map2dPShift(TextureOpContext& c) { MapShift(c, c.p[1], 0, c.p[2], 0); }
void Map2dPShift2(TextureOpContext& c) { MapShift(c, c.p[1], c.p[2], c.p[3], c.p[4]); }

// ---- blurs -------------------------------------------------------------------------------------

namespace {

// The blur zones: zone 1 holds the picture, with one live row before it (the last row of zone 0)
// and one after it (the first row of zone 2); these are the S + 2 rows a pass writes. Every other
// byte of zones 0 and 2 stays 0, and bytes outside the zones read as 0, so the work area is the
// live rows padded with zeros on both sides. A pass whose reads reach beyond the padding takes
// the bounds-checked path, which gives the same bytes.
struct BlurZones {
  uint32_t* live = nullptr;  // pixel n = -S of the definition
  int64_t liveCount = 0;     // (S + 2) * S
  int64_t padBefore = 0, padAfter = 0;
};

// Makes the zones; with `picture` the picture is copied into them, else the first pass reads it
// from P itself (BlurPassJoined) and only the padding is cleared.
bool PrepareBlurZones(TextureOpContext& c, int passes, bool picture, BlurZones& z) {
  const int64_t S = c.size;
  z.liveCount = (S + 2) * S;
  // Reach of the furthest read of any pass, plus a pair.
  const int64_t lastPass = std::max(passes - 1, 0);
  const int64_t wantBefore = (lastPass + 1) * S + lastPass + 2;
  const int64_t wantAfter = (((lastPass + 1) >> 3) + 1) * S + lastPass + 2;
  const int64_t room = PixelsAfterBase(c.stack.scratch);
  if (room < z.liveCount) return false;
  // Padding beyond the live area's own length never matters (such reads are always 0), and
  // what does not fit is left to the checked path.
  z.padBefore = std::min({wantBefore, z.liveCount, (room - z.liveCount) / 2});
  z.padAfter = std::min({wantAfter, z.liveCount, room - z.liveCount - z.padBefore});
  uint32_t* base = BlockBase(c.stack.scratch);
  z.live = base + z.padBefore;
  if (picture) {
    std::memset(base, 0, static_cast<size_t>(z.padBefore + S) * 4);
    std::memcpy(z.live + S, c.previous, static_cast<size_t>(S * S) * 4);
    std::memset(z.live + S + S * S, 0, static_cast<size_t>(S + z.padAfter) * 4);
  } else {
    std::memset(base, 0, static_cast<size_t>(z.padBefore) * 4);
    std::memset(z.live + z.liveCount, 0, static_cast<size_t>(z.padAfter) * 4);
  }
  return true;
}

// One pass of the blur family over the live area, two pixels at a time in increasing order, both
// read before either is written. Each colour byte becomes, with saturation, half the byte at
// offset `half` plus an eighth of each of the bytes at the four `eighth` offsets plus the
// brightness; alpha keeps the pixel's own.
struct BlurPass {
  int64_t half;
  int64_t eighth[4];
  uint32_t brightness;  // 0..255
};

inline uint32_t BlurPixel(uint32_t h, const uint32_t e[4], uint32_t self, uint32_t bright) {
  uint32_t out = self & 0xFF000000u;
  for (int s = 0; s < 24; s += 8) {
    uint32_t v = ((h >> s) & 0xFF) >> 1;
    for (int k = 0; k < 4; ++k) v += ((e[k] >> s) & 0xFF) >> 3;
    v += bright;
    out |= std::min<uint32_t>(v, 255) << s;  // every addend is positive: saturating once is the same
  }
  return out;
}

void BlurPassChecked(const BlurZones& z, const BlurPass& b) {
  uint32_t* V = z.live;
  auto read = [&](int64_t i) -> uint32_t { return (i >= 0 && i < z.liveCount) ? V[i] : 0; };
  for (int64_t n = 0; n < z.liveCount; n += 2) {
    uint32_t out[2];
    for (int k = 0; k < 2; ++k) {
      const int64_t m = n + k;
      const uint32_t e[4] = {read(m + b.eighth[0]), read(m + b.eighth[1]), read(m + b.eighth[2]),
                             read(m + b.eighth[3])};
      out[k] = BlurPixel(read(m + b.half), e, V[m], b.brightness);
    }
    V[n] = out[0];
    V[n + 1] = out[1];
  }
}


// The block form for a pass and its width in pixels (0: none): AVX2 for passes whose backward
// reads all reach eight pixels back, SSE2 for four.
BlurBlocksFn BlurBlocksFor(const BlurPass& b, int& width) {
  int64_t nearestBack = INT64_MAX;
  for (int64_t o : {b.half, b.eighth[0], b.eighth[1], b.eighth[2], b.eighth[3]})
    if (o < 0) nearestBack = std::min<int64_t>(nearestBack, -o);
  const int lanes = FilterLanes();
  width = 0;
  if (const BlurBlocksFn wide = BlurBlocksWide(); wide && lanes >= 32 && nearestBack >= 8) {
    width = 8;
    return wide;
  }
#if defined(__SSE2__)
  if (lanes >= 16 && nearestBack >= 4) {
    width = 4;
    return &BlurBlockLanes<Sse2>::Blocks;
  }
#endif
  return nullptr;
}

// The chain form for a pass with exactly one read 1..7 pixels back (returns false when it does not
// apply): the others are not behind the pixel or at least 8 back, and the chunks are no longer
// than the nearest of those.
bool BlurPassChained(const BlurZones& z, const BlurPass& b) {
  static const BlurChainFn chain = CpuHasAvx2() ? BlurChainAvx2() : nullptr;
  if (!chain || FilterLanes() < 32 || z.liveCount % 8 != 0) return false;
  int near = -1, nearCount = 0;
  int64_t far = 2048;
  for (int k = 0; k < 4; ++k) {
    const int64_t o = b.eighth[k];
    if (o < 0 && o > -8) near = k, ++nearCount;
    else if (o < 0) far = std::min(far, -o);
  }
  if (b.half < 0) far = std::min(far, -b.half);
  if (nearCount != 1 || (b.half < 0 && b.half > -8)) return false;
  const int64_t chunk = far & ~int64_t{7};
  std::vector<uint32_t> work(static_cast<size_t>(2 * (chunk + 16)));
  const long long offsets[5] = {b.half, b.eighth[0], b.eighth[1], b.eighth[2], b.eighth[3]};
  chain(z.live, z.liveCount, offsets, near, b.brightness, chunk, work.data(), work.data() + chunk + 16);
  return true;
}

void BlurPassFast(const BlurZones& z, const BlurPass& b) {
  if (BlurPassChained(z, b)) return;
  uint32_t* V = z.live;
  const int64_t count = z.liveCount;
  // Blocks as wide as the nearest backward read allows (pairs read the pair before them as
  // written, and a wider block must not hold a pixel it reads as written); the pairs finish.
  int width = 0;
  int64_t start = 0;
  if (const BlurBlocksFn blocks = BlurBlocksFor(b, width)) {
    const uint32_t* src[6] = {V, V + b.half, V + b.eighth[0], V + b.eighth[1], V + b.eighth[2], V + b.eighth[3]};
    start = blocks(V, src, count, b.brightness);
  }
#if defined(__SSE2__)
  // The packed form: a pair is 8 bytes; shifting the group and masking each byte (alpha bytes
  // masked to 0) gives the per-byte halves and eighths, summed with saturating byte additions.
  const __m128i halfMask = _mm_set1_epi32(0x007F7F7F);
  const __m128i eighthMask = _mm_set1_epi32(0x001F1F1F);
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i bright = _mm_set1_epi32(static_cast<int>(b.brightness * 0x010101u));
  const uint32_t* ph = V + b.half;
  const uint32_t* p0 = V + b.eighth[0];
  const uint32_t* p1 = V + b.eighth[1];
  const uint32_t* p2 = V + b.eighth[2];
  const uint32_t* p3 = V + b.eighth[3];
  auto load = [](const uint32_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); };
  for (int64_t n = start; n < count; n += 2) {
    const __m128i self = load(V + n);
    __m128i v = _mm_and_si128(_mm_srli_epi64(load(ph + n), 1), halfMask);
    v = _mm_adds_epu8(v, _mm_and_si128(_mm_srli_epi64(load(p0 + n), 3), eighthMask));
    v = _mm_adds_epu8(v, _mm_and_si128(_mm_srli_epi64(load(p1 + n), 3), eighthMask));
    v = _mm_adds_epu8(v, _mm_and_si128(_mm_srli_epi64(load(p2 + n), 3), eighthMask));
    v = _mm_adds_epu8(v, bright);
    v = _mm_adds_epu8(v, _mm_and_si128(_mm_srli_epi64(load(p3 + n), 3), eighthMask));
    v = _mm_or_si128(v, _mm_and_si128(self, alphaMask));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(V + n), v);
  }
#else
  for (int64_t n = start; n < count; n += 2) {
    uint32_t out[2];
    for (int k = 0; k < 2; ++k) {
      const int64_t m = n + k;
      const uint32_t e[4] = {V[m + b.eighth[0]], V[m + b.eighth[1]], V[m + b.eighth[2]],
                             V[m + b.eighth[3]]};
      out[k] = BlurPixel(V[m + b.half], e, V[m], b.brightness);
    }
    V[n] = out[0];
    V[n + 1] = out[1];
  }
#endif
}

void RunBlurPass(const BlurZones& z, const BlurPass& b) {
  int64_t lowest = b.half, highest = b.half;
  for (int64_t o : b.eighth) {
    lowest = std::min(lowest, o);
    highest = std::max(highest, o);
  }
  // The fast path reads pair-wise up to one pixel beyond each offset.
  if (-lowest <= z.padBefore && highest + 1 <= z.padAfter)
    BlurPassFast(z, b);
  else
    BlurPassChecked(z, b);
}

// ---- the first and the last pass joined to the picture's way in and out -------------------------
//
// The first pass of a blur need not read a copy of the picture in the zones: the values it reads
// as not yet written are the picture's (P, zero outside it), and those it reads as written are its
// own results in the zones. The last pass likewise writes rows 0 .. S - 1 straight into L (the row
// before them into the zones, where the rows after it read it; the row after them is read by no
// one and is not written). A pass does so only when it runs in blocks (every backward read at
// least a block back), where a read is written exactly when its offset is negative; the pixels
// its blocks leave, near the ends of the areas, go pair by pair, each read looked up.

// Where a pass's values are, by live index j: value(j) = at[j - begin] within [begin, end); 0
// outside every span.
struct BlurSpan {
  int64_t begin, end;
  const uint32_t* at;
  const uint32_t* For(int64_t j) const { return at + (j - begin); }
};
struct BlurSource {
  BlurSpan span[3];
  int count = 0;
  void Add(int64_t begin, int64_t end, const uint32_t* at) {
    if (begin < end) span[count++] = {begin, end, at};
  }
  const BlurSpan* Find(int64_t j) const {
    for (int k = 0; k < count; ++k)
      if (j >= span[k].begin && j < span[k].end) return &span[k];
    return nullptr;
  }
  uint32_t At(int64_t j) const {
    const BlurSpan* s = Find(j);
    return s ? *s->For(j) : 0;
  }
};

// A pass from `before` (the values not yet written) into `out` (where it writes pixels
// 0 .. end - 1, and reads back those it has written).
struct BlurJoin {
  BlurSource before, written, out;
  int64_t end;
};

void BlurPassJoined(const BlurJoin& w, const BlurPass& b, BlurBlocksFn blocks, int width) {
  const int64_t offsets[6] = {0, b.half, b.eighth[0], b.eighth[1], b.eighth[2], b.eighth[3]};
  auto sourceOf = [&](int r) -> const BlurSource& { return offsets[r] < 0 ? w.written : w.before; };
  auto pairs = [&](int64_t from, int64_t to) {  // from and to even
    for (int64_t n = from; n < to; n += 2) {
      uint32_t px[2];
      for (int k = 0; k < 2; ++k) {
        const int64_t m = n + k;
        // Within a pass in blocks no read is of the pair's own first pixel, so only the sign of the
        // offset tells written from not.
        uint32_t v[6];
        for (int r = 0; r < 6; ++r) v[r] = sourceOf(r).At(m + offsets[r]);
        px[k] = BlurPixel(v[1], v + 2, v[0], b.brightness);
      }
      for (int k = 0; k < 2; ++k) {
        const BlurSpan* s = w.out.Find(n + k);
        if (s) *const_cast<uint32_t*>(s->For(n + k)) = px[k];
      }
    }
  };
  // The places where a read or the output moves from one span to another cut the pass into runs;
  // within a run every read is of one span (or of none, read as 0), so runs whose reads all have
  // a span go in blocks.
  std::vector<int64_t> cuts = {0, w.end};
  auto cutAt = [&](const BlurSource& src, int64_t o) {
    for (int k = 0; k < src.count; ++k)
      for (int64_t edge : {src.span[k].begin, src.span[k].end})
        if (edge - o > 0 && edge - o < w.end) cuts.push_back(edge - o);
  };
  for (int r = 0; r < 6; ++r) cutAt(sourceOf(r), offsets[r]);
  cutAt(w.out, 0);
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  int64_t done = 0;  // pixels before it are written; always even
  for (size_t k = 0; k + 1 < cuts.size(); ++k) {
    const int64_t first = (std::max(cuts[k], done) + 1) & ~int64_t{1}, last = cuts[k + 1];
    if (last - first < width) continue;
    const BlurSpan* o = w.out.Find(first);
    const uint32_t* src[6];
    bool inside = o != nullptr;
    for (int r = 0; r < 6 && inside; ++r) {
      const BlurSpan* s = sourceOf(r).Find(first + offsets[r]);
      inside = s != nullptr;
      if (s) src[r] = s->For(first + offsets[r]);
    }
    if (!inside) continue;
    pairs(done, first);
    done = first + blocks(const_cast<uint32_t*>(o->For(first)), src, last - first, b.brightness);
  }
  pairs(done, w.end);
}

// Brightness is a byte; values beyond the slider's range are limited to it (a brightness above
// full brightness is full brightness).
uint32_t BrightnessByte(int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); }

template <class MakePass>
void RunBlur(TextureOpContext& c, MakePass makePass) {
  const int passes = c.p[0];
  if (passes <= 0) return;  // nothing to smooth; the layer stays the copy of P
  const int64_t S = c.size;
  int firstWidth = 0, lastWidth = 0;
  const BlurBlocksFn firstBlocks = BlurBlocksFor(makePass(int64_t{0}, S), firstWidth);
  const BlurBlocksFn lastBlocks = BlurBlocksFor(makePass(int64_t{passes - 1}, S), lastWidth);
  BlurZones z;
  if (!PrepareBlurZones(c, passes, !firstBlocks, z)) return;
  uint32_t* V = z.live;
  auto zones = [&](BlurSource& s, int64_t end) { s.Add(-z.padBefore, end, V - z.padBefore); };
  for (int i = 0; i < passes; ++i) {
    const BlurPass b = makePass(int64_t{i}, S);
    const bool first = i == 0 && firstBlocks, last = i == passes - 1 && lastBlocks;
    if (!first && !last) {
      RunBlurPass(z, b);
      continue;
    }
    BlurJoin w;
    if (first) {
      // The picture, and the zeros around it read from the zones' own zero padding (which no
      // pass writes), so that those reads go in blocks too.
      const uint32_t* zeros = V - z.padBefore;
      w.before.Add(0, std::min(S, z.padBefore), zeros);
      w.before.Add(S, S + S * S, c.previous);
      w.before.Add(S + S * S, S + S * S + z.padBefore, zeros);
    } else {
      zones(w.before, z.liveCount + z.padAfter);
    }
    if (last) {
      zones(w.written, S);
      w.written.Add(S, S + S * S, c.target);
      w.out.Add(0, S, V);
      w.out.Add(S, S + S * S, c.target);
      w.end = S + S * S;
    } else {
      zones(w.written, z.liveCount);
      w.out.Add(0, z.liveCount, V);
      w.end = z.liveCount;
    }
    BlurPassJoined(w, b, first ? firstBlocks : lastBlocks, first ? firstWidth : lastWidth);
  }
  if (!lastBlocks) std::memcpy(c.target, z.live + S, static_cast<size_t>(S * S) * 4);
}

}  // namespace

void Blur(TextureOpContext& c) {
  const uint32_t bright = BrightnessByte(c.p[1]);
  RunBlur(c, [bright](int64_t i, int64_t S) {
    return BlurPass{(((i + 1) >> 3) + 1) * S, {i, -i, -(i + 1) * S, 0}, bright};
  });
}

void MotionBlur(TextureOpContext& c) {
  const uint32_t bright = BrightnessByte(c.p[1]);
  // The last eighth is the pixel itself, added twice: the pass adds half of n, eighths of n + i,
  // n - i and n, the brightness, and another eighth of n.
  RunBlur(c, [bright](int64_t i, int64_t) { return BlurPass{0, {i, -i, 0, 0}, bright}; });
}

void RadialBlur(TextureOpContext& c) {
  const int S = c.size;
  const int64_t count = int64_t{S} * S;
  // Z with one zero row after it: the read below the bottom row reads 0.
  if (S > kMaxSize || PixelsAfterBase(c.stack.scratch) < count + S) return;
  uint32_t* Z = BlockBase(c.stack.scratch);
  uint32_t* L = c.target;
  const int ctr = S / 2;
  const double f = (255 - int64_t{c.p[1]}) / 255.0;
  // The source column for x and the source row for y are the same function of the coordinate;
  // -1 marks a coordinate whose source lies on or beyond the border (the pixel is skipped).
  int32_t src[kMaxSize];
  for (int k = 0; k < S; ++k) {
    const double v = ctr + (k - ctr) * f;
    // trunc(v) <= 0 or >= S exactly when v < 1 or v >= S (NaN too).
    src[k] = (v >= 1 && v < S) ? static_cast<int32_t>(v) : -1;
  }
  std::memset(Z + count, 0, static_cast<size_t>(S) * 4);
  // The columns with a source form one run (the source column rises with x).
  int xFirst = 0, xEnd = S;
  while (xFirst < S && src[xFirst] < 0) ++xFirst;
  while (xEnd > xFirst && src[xEnd - 1] < 0) --xEnd;
  bool oneRun = true;
  for (int x = xFirst; x < xEnd; ++x) oneRun = oneRun && src[x] >= 0;
#if defined(__SSE2__)
  // Per source column of a row, its four neighbours' channel sums.
  alignas(16) uint16_t neighbours[4 * kMaxSize + 8];
#endif
  for (int pass = 0; pass < c.p[0]; ++pass) {
    std::memcpy(Z, L, static_cast<size_t>(count) * 4);
    for (int y = 0; y < S; ++y) {
      if (src[y] < 0) continue;
      const int64_t rowBase = int64_t{src[y]} * S;
      uint32_t* out = L + int64_t{y} * S;
      const uint32_t* own = Z + int64_t{y} * S;
      int x = 0;
#if defined(__SSE2__)
      // The four neighbours' sum of every source column of the row is formed once, from
      // contiguous reads, as four 16-bit channel sums (at most 4 * 255); then four pixels at a
      // time add four times their own bytes (at most 8 * 255 in all), shift down by 3 and pack
      // back; alpha is the pixel's. Integer sums, so the grouping gives the same bytes.
      if (oneRun) {
        const __m128i zero = _mm_setzero_si128(), alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        const int c0 = src[xFirst], c1 = src[xEnd - 1];
        const uint32_t* row = Z + rowBase;
        auto wide = [&](const uint32_t* q, bool two) {
          const __m128i v = two ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q))
                                : _mm_cvtsi32_si128(static_cast<int>(*q));
          return _mm_unpacklo_epi8(v, zero);
        };
        for (int col = c0; col <= c1; col += 2) {
          // A pair only while its right-hand reads stay inside Z and its zero row.
          const bool two = col + 1 <= c1;
          const __m128i n = _mm_add_epi16(_mm_add_epi16(wide(row + col + S, two), wide(row + col - S, two)),
                                          _mm_add_epi16(wide(row + col - 1, two), wide(row + col + 1, two)));
          if (two) _mm_storeu_si128(reinterpret_cast<__m128i*>(neighbours + 4 * col), n);
          else _mm_storel_epi64(reinterpret_cast<__m128i*>(neighbours + 4 * col), n);
        }
        auto at = [&](int k) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(neighbours + 4 * src[k])); };
        for (x = xFirst; x + 4 <= xEnd; x += 4) {
          const __m128i self = _mm_loadu_si128(reinterpret_cast<const __m128i*>(own + x));
          const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi64(at(x), at(x + 1)),
                                           _mm_slli_epi16(_mm_unpacklo_epi8(self, zero), 2));
          const __m128i hi = _mm_add_epi16(_mm_unpacklo_epi64(at(x + 2), at(x + 3)),
                                           _mm_slli_epi16(_mm_unpackhi_epi8(self, zero), 2));
          const __m128i v = _mm_packus_epi16(_mm_srli_epi16(lo, 3), _mm_srli_epi16(hi, 3));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                           _mm_or_si128(_mm_andnot_si128(alpha, v), _mm_and_si128(alpha, self)));
        }
        // The columns before the run have no source; those after it go below.
        if (x < xFirst) x = xFirst;
      }
#endif
      for (; x < S; ++x) {
        if (src[x] < 0) continue;
        const int64_t m = src[x] + rowBase;  // 1 <= column, row <= S - 1: m - S >= 1
        const uint32_t a = Z[m + S], b = Z[m - S], l = Z[m - 1], r = Z[m + 1], self = own[x];
        uint32_t v = self & 0xFF000000u;
        for (int s = 0; s < 24; s += 8) {
          const uint32_t sum = ((a >> s) & 0xFF) + ((b >> s) & 0xFF) + 4 * ((self >> s) & 0xFF) +
                               ((l >> s) & 0xFF) + ((r >> s) & 0xFF);
          v |= (sum >> 3) << s;
        }
        out[x] = v;
      }
    }
  }
}

// ---- displacement by the picture's own colours -------------------------------------------------

namespace {

inline uint32_t Saturate(int64_t b, int64_t g, int64_t r, int64_t sat) {
  const int64_t grey = (b + g + r) * (255 - sat) / 765;
  // Within the slider range the sums stay in 0..255; beyond it the low 8 bits are stored.
  const uint32_t nb = static_cast<uint32_t>(grey + sat * b / 255) & 0xFF;
  const uint32_t ng = static_cast<uint32_t>(grey + sat * g / 255) & 0xFF;
  const uint32_t nr = static_cast<uint32_t>(grey + sat * r / 255) & 0xFF;
  return nb | (ng << 8) | (nr << 16);
}

// Saturate for one saturation as tables: the grey part of every byte sum and the coloured part of
// every byte, each the same integer expression as above.
struct SaturateTables {
  int64_t grey[766];
  int64_t part[256];
  explicit SaturateTables(int64_t sat) {
    for (int64_t s = 0; s < 766; ++s) grey[s] = s * (255 - sat) / 765;
    for (int64_t v = 0; v < 256; ++v) part[v] = sat * v / 255;
  }
  uint32_t operator()(uint32_t b, uint32_t g, uint32_t r) const {
    const int64_t gr = grey[b + g + r];
    return (static_cast<uint32_t>(gr + part[b]) & 0xFF) | ((static_cast<uint32_t>(gr + part[g]) & 0xFF) << 8) |
           ((static_cast<uint32_t>(gr + part[r]) & 0xFF) << 16);
  }
};

}  // namespace

void PShift(TextureOpContext& c) {
  const int64_t S = c.size;
  const int64_t count = S * S;
  const uint32_t* P = c.previous;
  uint32_t* L = c.target;
  const int64_t sb = int64_t{c.p[0]} * S / 256, sg = int64_t{c.p[1]} * S / 256,
                sr = int64_t{c.p[2]} * S / 256;
  // Offsets run on into following rows and past P's end into L, which is already written up to
  // n. L follows P in the stack; anything else (other layers, outside the block) is read through
  // the stack itself, 0 outside it.
  const bool contiguous = L == P + count;
  const int64_t pFromBase = (int64_t{c.step} - 1) * count;
  auto read = [&](int64_t i) -> uint32_t {
    if (contiguous && i >= 0 && i < 2 * count) return P[i];
    if (i >= 0 && i < count) return P[i];
    return BlockPixel(c.stack.layers, pFromBase + i);
  };
  // Each byte's offset is one of 256, the same integer quotient for every pixel holding it.
  int64_t offB[256], offG[256], offR[256];
  for (int64_t v = 0; v < 256; ++v) offB[v] = v * sb / 64, offG[v] = v * sg / 64, offR[v] = v * sr / 64;
  const SaturateTables saturate(c.p[3]);
  // Where every offset lies in 0..count, every read falls inside P and the L after it: the reads
  // need no checks. Pixels are still taken in order, since the reads past P see L as written.
  const bool unchecked = contiguous && sb >= 0 && sg >= 0 && sr >= 0 &&
                         std::max({offB[255], offG[255], offR[255]}) <= count;
  if (unchecked) {
    int64_t n = 0;
    // In blocks of eight only where a read into L lies a block back (L is written a block at a
    // time), every index and product fits 32 bits, and the saturation is the slider's.
    static const auto avx2 = PShiftRunAvx2();
    if (avx2 && FilterLanes() >= 32 && std::max({offB[255], offG[255], offR[255]}) <= count - 8 &&
        2 * count <= INT32_MAX && std::max({sb, sg, sr}) <= INT32_MAX / 255 && c.p[3] >= 0 && c.p[3] <= 255)
      n = avx2(P, L, count, static_cast<int>(sb), static_cast<int>(sg), static_cast<int>(sr), c.p[3]);
    for (; n < count; ++n) {
      const uint32_t px = P[n];
      const uint32_t b = Blue(P[n + offB[Blue(px)]]);
      const uint32_t g = Green(P[n + offG[Green(px)]]);
      const uint32_t r = Red(P[n + offR[Red(px)]]);
      PutRgb(L[n], saturate(b, g, r));
    }
    return;
  }
  for (int64_t n = 0; n < count; ++n) {
    const uint32_t px = P[n];
    const int64_t b = Blue(read(n + offB[Blue(px)]));
    const int64_t g = Green(read(n + offG[Green(px)]));
    const int64_t r = Red(read(n + offR[Red(px)]));
    PutRgb(L[n], Saturate(b, g, r, c.p[3]));
  }
}

void RadialPShift(TextureOpContext& c) {
  const int64_t S = c.size;
  const uint32_t* P = c.previous;
  uint32_t* L = c.target;
  const int64_t m = S / 2;
  const int64_t zb = int64_t{c.p[0]} * S / 256, zg = int64_t{c.p[1]} * S / 256,
                zr = int64_t{c.p[2]} * S / 256;
  auto clampIndex = [S](int64_t v) { return v >= S ? S - 1 : (v < 0 ? 0 : v); };
  const int64_t tablePixels = 3 * 256 * S / 2;  // 16-bit entries, two to a pixel of scratch
  // (In 32 bits: every divisor and remainder stays below 2^21 for zooms up to 2^12.)
  const bool narrow = zb >= 0 && zg >= 0 && zr >= 0 && std::max({zb, zg, zr}) <= 4096;
  if (narrow && S <= kMaxSize && PixelsAfterBase(c.stack.scratch) >= tablePixels) {
    // With zooms from 0 up every divisor q = value * zoom + 65536 is at least 65536, and a column
    // or row index is m + trunc((k - m) * 65536 / q) for k = x or y: per channel a table over
    // (k, value). Along k the quotient of j * 65536 by q rises by 0 or 1 per step (65536 <= q),
    // so it is counted up with its remainder, all 256 values side by side; below m it is the same
    // quotient negated (division truncates toward zero). Row y's entries lie together, and so do
    // column x's.
    const SaturateTables saturate(c.p[3]);
    uint16_t* tables = reinterpret_cast<uint16_t*>(BlockBase(c.stack.scratch));
    const int64_t zooms[3] = {zb, zg, zr};
    // A channel's table depends on its zoom alone: channels of the same zoom share one, which is
    // built once and keeps the tiles' tables in cache a third of the size.
    int tableOf[3] = {0, 1, 2};
    for (int ch = 1; ch < 3; ++ch)
      for (int earlier = 0; earlier < ch && tableOf[ch] == ch; ++earlier)
        if (zooms[earlier] == zooms[ch]) tableOf[ch] = earlier;
    for (int ch = 0; ch < 3; ++ch) {
      if (tableOf[ch] != ch) continue;
      uint16_t* t = tables + ch * 256 * S;
      int32_t q[256], n[256] = {}, rem[256] = {};
      for (int64_t v = 0; v < 256; ++v) q[v] = static_cast<int32_t>(v * zooms[ch] + 65536);
      const int32_t mid = static_cast<int32_t>(m), last = static_cast<int32_t>(S - 1);
      for (int64_t j = 0; j <= m; ++j) {
        uint16_t* up = t + (m + j) * 256;
        uint16_t* down = t + (m - j) * 256;
        const bool inside = m + j < S;
        for (int v = 0; v < 256; ++v) {
          if (inside) up[v] = static_cast<uint16_t>(std::min(mid + n[v], last));
          down[v] = static_cast<uint16_t>(std::max(mid - n[v], 0));
          rem[v] += 65536;
          const int32_t step = rem[v] >= q[v];
          rem[v] -= q[v] & -step;
          n[v] += step;
        }
      }
    }
    const uint16_t* tb = tables;
    const uint16_t* tg = tables + tableOf[1] * 256 * S;
    const uint16_t* tr = tables + tableOf[2] * 256 * S;
    // Every pixel reads only P, so they may go in any order: in tiles, the column tables of a
    // tile's columns and the row tables of its rows (a quarter of a kilobyte each per channel)
    // stay in cache while the tile uses them, where a whole row sweeps all the column tables.
    const int64_t T = std::min<int64_t>(32, S);
    for (int64_t ty = 0; ty < S; ty += T)
    for (int64_t tx = 0; tx < S; tx += T)
    for (int64_t y = ty; y < std::min(ty + T, S); ++y) {
      const uint32_t* src = P + y * S;
      uint32_t* out = L + y * S;
      const uint16_t *rb = tb + y * 256, *rg = tg + y * 256, *rr = tr + y * 256;
      for (int64_t x = tx; x < std::min(tx + T, S); ++x) {
        const uint32_t px = src[x];
        const uint32_t vb = Blue(px), vg = Green(px), vr = Red(px);
        const uint32_t b = Blue(P[tb[x * 256 + vb] + int64_t{rb[vb]} * S]);
        const uint32_t g = Green(P[tg[x * 256 + vg] + int64_t{rg[vg]} * S]);
        const uint32_t r = Red(P[tr[x * 256 + vr] + int64_t{rr[vr]} * S]);
        PutRgb(out[x], saturate(b, g, r));
      }
    }
    return;
  }
  // A zoom divisor of 0 (only reachable with negative zooms) is taken as 1.
  auto sample = [&](int64_t value, int64_t zoom, int64_t t, int64_t o, int shift) -> int64_t {
    int64_t q = value * zoom + 65536;
    if (q == 0) q = 1;
    const int64_t col = clampIndex(m + t / q), row = clampIndex(m + o / q);
    return (P[col + row * S] >> shift) & 0xFF;
  };
  for (int64_t y = 0; y < S; ++y) {
    const int64_t o = (y - m) * 65536;
    for (int64_t x = 0; x < S; ++x) {
      const int64_t t = (x - m) * 65536;
      const uint32_t px = P[x + y * S];
      const int64_t b = sample(Blue(px), zb, t, o, 0);
      const int64_t g = sample(Green(px), zg, t, o, 8);
      const int64_t r = sample(Red(px), zr, t, o, 16);
      PutRgb(L[x + y * S], Saturate(b, g, r, c.p[3]));
    }
  }
}

// ---- neighbourhood filters ---------------------------------------------------------------------

// The AVX2 row functions (filters_avx2.cpp); null where that file was built without AVX2.
bool (*NeighbourRowAvx2(int filter))(const unsigned char*, const unsigned char*, const unsigned char*,
                                          unsigned char*, long long, long long);

// Sharpen's two-row AVX2 form (filters_avx2.cpp); null where that file was built without AVX2.
using SharpenRowsFn = bool (*)(const unsigned char*, const unsigned char*, const unsigned char*,
                               const unsigned char*, unsigned char*, unsigned char*, long long, long long);
SharpenRowsFn SharpenRowsAvx2();

namespace {

std::atomic<int> laneLimit{32};


// The vector row function for a filter: AVX2 where the processor has it and the lane limit
// allows, else SSE2, else none (the byte loop).
template <int Filter>
NeighbourRowFn VectorRow() {
  static const NeighbourRowFn wide = CpuHasAvx2() ? NeighbourRowAvx2(Filter) : nullptr;
  const int lanes = FilterLanes();
  if (lanes >= 32 && wide) return wide;
#if defined(__SSE2__)
  if (lanes >= 16) return NeighbourRowFor<Sse2>(static_cast<NeighbourFilter>(Filter));
#endif
  return nullptr;
}

// The nine samples, row by row.
enum { TL, TM, TR, ML, MM, MR, BL, BM, BR };

// Each kernel maps the nine samples of one colour byte (TL TM TR / ML MM MR / BL BM BR) to the
// new byte. They are written without branches so that the row loop below runs on whole vectors.
struct DilateKernel {
  uint8_t operator()(int tl, int tm, int tr, int ml, int mm, int mr, int bl, int bm, int br) const {
    return static_cast<uint8_t>(
        std::max(std::max(std::max(tl, tm), std::max(tr, ml)), std::max(std::max(mm, mr), std::max(std::max(bl, bm), br))));
  }
};
struct ErodeKernel {
  uint8_t operator()(int tl, int tm, int tr, int ml, int mm, int mr, int bl, int bm, int br) const {
    return static_cast<uint8_t>(
        std::min(std::min(std::min(tl, tm), std::min(tr, ml)), std::min(std::min(mm, mr), std::min(std::min(bl, bm), br))));
  }
};
struct MedianKernel {
  // Not a true median: a five-slot list t0..t4 (all 0, then t0 = TL) offered the other eight
  // samples in a fixed order, as the operation is defined; t2 is never touched. Offering a:
  // a <= t4: nothing; else a <= t3: t4 = a; else a > t0: t0 = a; else a > t1: t1 = a;
  // else t4 = t3, t3 = a.
  static void Offer(int a, int& t0, int& t1, int& t3, int& t4) {
    const bool keep = a <= t4;
    const bool intoT4 = !keep && a <= t3;
    const bool rest = !keep && !intoT4;
    const bool intoT0 = rest && a > t0;
    const bool intoT1 = rest && !intoT0 && a > t1;
    const bool shift = rest && !intoT0 && !intoT1;
    t4 = intoT4 ? a : (shift ? t3 : t4);
    t3 = shift ? a : t3;
    t0 = intoT0 ? a : t0;
    t1 = intoT1 ? a : t1;
  }
  uint8_t operator()(int tl, int tm, int tr, int ml, int mm, int mr, int bl, int bm, int br) const {
    int t0 = tl, t1 = 0, t3 = 0, t4 = 0;
    for (int a : {tm, tr, ml, mm, mr, bl, bm, br}) Offer(a, t0, t1, t3, t4);
    return static_cast<uint8_t>(t4);
  }
};
struct EdgeKernel {
  uint8_t operator()(int tl, int tm, int tr, int, int, int, int bl, int bm, int br) const {
    const int v = tl + 2 * tm + tr - bl - 2 * bm - br;
    return static_cast<uint8_t>(std::min(2 * std::abs(v), 255));
  }
};

// trunc(sqrt(n)) for n < 65536; larger sums clamp to 255 anyway. sqrt is correctly rounded, so
// the table holds exactly the values the per-pixel square root would give.
struct RootTable {
  uint8_t v[65536];
  RootTable() {
    for (int n = 0; n < 65536; ++n) v[n] = static_cast<uint8_t>(std::sqrt(static_cast<double>(n)));
  }
};

struct EmbossKernel {
  const uint8_t* roots = nullptr;
  EmbossKernel() {
    static const RootTable table;
    roots = table.v;
  }
  uint8_t operator()(int tl, int tm, int tr, int ml, int, int mr, int bl, int bm, int br) const {
    const int gx = tr + mr + br - bl - ml - tl + 128;
    const int gy = bl + bm + br - tr - tm - tl + 128;
    const int n = gx * gx + gy * gy;
    return n >= 65536 ? 255 : roots[n];
  }
};
struct SharpenKernel {
  uint8_t operator()(int tl, int tm, int tr, int ml, int mm, int mr, int bl, int bm, int br) const {
    const int v = ((5 * mm) >> 1) - ((tm + bm + ml + mr) >> 2) - ((tl + tr + bl + br) >> 3);
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
  }
};

// One pixel with its neighbours' columns given (clamped at the borders by the caller).
template <class Kernel>
inline uint32_t NeighbourPixel(const Kernel& k, const uint32_t* rows[3], int xl, int x, int xr) {
  uint32_t v = rows[1][x] & 0xFF000000u;
  for (int s = 0; s < 24; s += 8) {
    auto b = [&](int r, int col) { return static_cast<int>((rows[r][col] >> s) & 0xFF); };
    v |= uint32_t{k(b(0, xl), b(0, x), b(0, xr), b(1, xl), b(1, x), b(1, xr), b(2, xl), b(2, x), b(2, xr))} << s;
  }
  return v;
}

template <class Kernel, int Filter>
void Neighbourhood(TextureOpContext& c) {
  const int S = c.size;
  const uint32_t* P = c.previous;
  uint32_t* L = c.target;
  const Kernel k;
  const auto vectorRow = VectorRow<Filter>();
  // Sharpen under AVX2 takes rows two at a time where it can; any row it leaves goes below.
  static const SharpenRowsFn sharpenRows = Filter == kNbSharpen && CpuHasAvx2() ? SharpenRowsAvx2() : nullptr;
  const SharpenRowsFn twoRows = FilterLanes() >= 32 ? sharpenRows : nullptr;
  for (int y = 0; y < S; ++y) {
    if (twoRows && y + 1 < S) {
      const uint8_t* a = reinterpret_cast<const uint8_t*>(P + int64_t{std::max(y - 1, 0)} * S);
      const uint8_t* b = reinterpret_cast<const uint8_t*>(P + int64_t{y} * S);
      const uint8_t* cc = reinterpret_cast<const uint8_t*>(P + int64_t{y + 1} * S);
      const uint8_t* d = reinterpret_cast<const uint8_t*>(P + int64_t{std::min(y + 2, S - 1)} * S);
      if (twoRows(a, b, cc, d, reinterpret_cast<uint8_t*>(L + int64_t{y} * S),
                  reinterpret_cast<uint8_t*>(L + int64_t{y + 1} * S), 4, 4 * int64_t{S - 1})) {
        ++y;
        continue;
      }
    }
    const uint32_t* rows[3] = {P + int64_t{std::max(y - 1, 0)} * S, P + int64_t{y} * S,
                               P + int64_t{std::min(y + 1, S - 1)} * S};
    uint32_t* out = L + int64_t{y} * S;
    // The whole row a vector at a time, border pixels included; or the borders pixel by pixel
    // and the inner columns byte by byte, alpha bytes included, alpha put back afterwards.
    const uint8_t* u = reinterpret_cast<const uint8_t*>(rows[0]);
    const uint8_t* m = reinterpret_cast<const uint8_t*>(rows[1]);
    const uint8_t* d = reinterpret_cast<const uint8_t*>(rows[2]);
    uint8_t* __restrict o = reinterpret_cast<uint8_t*>(out);
    const int64_t end = 4 * int64_t{S - 1};
    if (vectorRow && vectorRow(u, m, d, o, 4, end)) continue;
    out[0] = NeighbourPixel(k, rows, 0, 0, std::min(1, S - 1));
    if (S > 1) out[S - 1] = NeighbourPixel(k, rows, S - 2, S - 1, S - 1);
    for (int64_t i = 4; i < end; ++i)
      o[i] = k(u[i - 4], u[i], u[i + 4], m[i - 4], m[i], m[i + 4], d[i - 4], d[i], d[i + 4]);
    for (int x = 1; x < S - 1; ++x) out[x] = (out[x] & 0x00FFFFFFu) | (rows[1][x] & 0xFF000000u);
  }
}

}  // namespace

void Median(TextureOpContext& c) { Neighbourhood<MedianKernel, kNbMedian>(c); }
void Dilate(TextureOpContext& c) { Neighbourhood<DilateKernel, kNbDilate>(c); }
void Erode(TextureOpContext& c) { Neighbourhood<ErodeKernel, kNbErode>(c); }
void Edge(TextureOpContext& c) { Neighbourhood<EdgeKernel, kNbEdge>(c); }
void Emboss(TextureOpContext& c) { Neighbourhood<EmbossKernel, kNbEmboss>(c); }
void Sharpen(TextureOpContext& c) { Neighbourhood<SharpenKernel, kNbSharpen>(c); }

namespace {
MapShiftRowFn MapShiftRowWide() {
  static const MapShiftRowFn wide = CpuHasAvx2() ? MapShiftRowAvx2() : nullptr;
  return wide;
}
BlurBlocksFn BlurBlocksWide() {
  static const BlurBlocksFn wide = CpuHasAvx2() ? BlurBlocksAvx2() : nullptr;
  return wide;
}
LenzRowFn LenzRowWide() {
  static const LenzRowFn wide = CpuHasAvx2() ? LenzRowAvx2() : nullptr;
  return wide;
}
SinDistortRowFn SinDistortRowWide() {
  static const SinDistortRowFn wide = CpuHasAvx2() ? SinDistortRowAvx2() : nullptr;
  return wide;
}
TilingRowFn TilingRowWide() {
  static const TilingRowFn wide = CpuHasAvx2() ? TilingRowAvx2() : nullptr;
  return wide;
}
}  // namespace

void SetFilterThreads(bool on) { threadsOn.store(on, std::memory_order_relaxed); }
bool FilterThreads() { return threadsOn.load(std::memory_order_relaxed); }

void SetFilterLaneLimit(int bytes) { laneLimit.store(bytes, std::memory_order_relaxed); }

int FilterLanes() {
  const int limit = laneLimit.load(std::memory_order_relaxed);
  if (limit >= 32 && CpuHasAvx2()) return 32;
#if defined(__SSE2__)
  if (limit >= 16) return 16;
#endif
  return 0;
}

}  // namespace terra

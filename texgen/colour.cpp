// Colour and layer operations. Each works in place on the target layer L, which arrives as a copy
// of the previous layer.
//
// Parameters: the interpreter clamps them to the slider ranges; the functions keep to their
// memory for any int32 value all the same (layer numbers go through LayerPixels, products that a
// wide value could overflow are formed in 64 bits). Within the slider ranges nothing here changes
// a result.
#include "texgen/colour.h"
#include "texgen/filters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace terra {

namespace {

inline int64_t Count(const TextureOpContext& c) { return int64_t{c.size} * c.size; }

// A per-byte table applied to blue, green and red; alpha kept.
void ApplyTables(TextureOpContext& c, const uint8_t blue[256], const uint8_t green[256],
                 const uint8_t red[256]) {
  uint32_t* L = c.target;
  const int64_t n = Count(c);
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t px = L[i];
    L[i] = (px & 0xFF000000u) | (uint32_t{red[Red(px)]} << 16) | (uint32_t{green[Green(px)]} << 8) |
           blue[Blue(px)];
  }
}

}  // namespace

// ---- mixing two earlier layers -----------------------------------------------------------------

// The AVX2 row functions (filters_avx2.cpp); null where that file was built without AVX2.
long long (*MixRowAvx2(int mode))(const unsigned*, const unsigned*, unsigned*, long long, unsigned, unsigned);
long long (*FadeSidesAvx2())(unsigned*, long long, long long, const unsigned short* const*);
long long (*FadeRowsAvx2())(unsigned*, unsigned*, long long, const unsigned short*);
long long (*AdjustColorRowsAvx2())(unsigned*, long long, const unsigned char*, int, int, int);

namespace {

#include "texgen/filters_sse2.h"
#include "texgen/filters_lanes.h"

// The vector form of a mix mode: AVX2 or SSE2 as FilterLanes() says, else none.
long long (*MixRow(int mode))(const unsigned*, const unsigned*, unsigned*, long long, unsigned, unsigned) {
  const int lanes = FilterLanes();
  if (lanes >= 32) return MixRowAvx2(mode);
#if defined(__SSE2__)
  if (lanes >= 16) return MixRowFor<Sse2>(mode);
#endif
  return nullptr;
}

// One colour byte of the mix; a = weightA * byte of A, b = weightB * byte of B, both at most
// 512 * 255, so every quotient is a shift and the multiply mode's product stays below 2^32.
template <int Mode>
inline uint32_t MixByte(uint32_t a, uint32_t b) {
  if constexpr (Mode == 0) return std::min((a >> 8) + (b >> 8), 255u);
  // The differences reach 510 at weights above 256: limited to 255 like every mode, so that no
  // value runs into the next byte.
  if constexpr (Mode == 1) return static_cast<uint32_t>(std::clamp(int32_t(a >> 8) - int32_t(b >> 8), 0, 255));
  if constexpr (Mode == 2) return static_cast<uint32_t>(std::clamp(int32_t(b >> 8) - int32_t(a >> 8), 0, 255));
  if constexpr (Mode == 3) return std::min((b * (a >> 6)) >> 16, 255u);  // b * (a*4/256) / 65536
  if constexpr (Mode == 4) return std::min(std::max(a, b) >> 7, 255u);   // the larger, * 2/256
  if constexpr (Mode == 5) return std::min(std::min(a, b) >> 7, 255u);   // the smaller, * 2/256
  return 0;
}

template <int Mode>
void MixLayers(const uint32_t* A, const uint32_t* B, uint32_t* __restrict L, int64_t n, uint32_t wa,
               uint32_t wb) {
  int64_t i = 0;
  // The lane form takes the weights scaled as its mode needs them (see MixLanes).
  const uint32_t scaleA = Mode == 3 ? 4 : (Mode >= 4 ? 2 : 1), scaleB = Mode >= 4 ? 2 : 1;
  if (const MixRowFn row = MixRow(Mode)) i = row(A, B, L, n, wa * scaleA, wb * scaleB);
  for (; i < n; ++i) {
    const uint32_t pa = A[i], pb = B[i];
    const uint32_t blue = MixByte<Mode>(wa * (pa & 0xFF), wb * (pb & 0xFF));
    const uint32_t green = MixByte<Mode>(wa * ((pa >> 8) & 0xFF), wb * ((pb >> 8) & 0xFF));
    const uint32_t red = MixByte<Mode>(wa * ((pa >> 16) & 0xFF), wb * ((pb >> 16) & 0xFF));
    L[i] = (L[i] & 0xFF000000u) | (red << 16) | (green << 8) | blue;
  }
}

}  // namespace

void Mixer(TextureOpContext& c) {
  const uint32_t* A = LayerPixels(c.stack, c.size, c.p[0]);
  const uint32_t* B = LayerPixels(c.stack, c.size, c.p[1]);
  if (!A || !B) return;
  // The weights are limited to the slider's 0..512 here as well, whatever the caller: the mix is
  // defined for weights up to double strength, and the arithmetic above relies on it.
  const uint32_t wa = static_cast<uint32_t>(std::clamp(c.p[2], 0, 512));
  const uint32_t wb = static_cast<uint32_t>(std::clamp(c.p[3], 0, 512));
  const int64_t n = Count(c);
  // Modes other than 0..5 leave the layer as the copy of the previous one: a command with an
  // unknown mode passes the picture through instead of painting every byte a flat value.
  switch (c.p[4]) {
    case 0: MixLayers<0>(A, B, c.target, n, wa, wb); break;
    case 1: MixLayers<1>(A, B, c.target, n, wa, wb); break;
    case 2: MixLayers<2>(A, B, c.target, n, wa, wb); break;
    case 3: MixLayers<3>(A, B, c.target, n, wa, wb); break;
    case 4: MixLayers<4>(A, B, c.target, n, wa, wb); break;
    case 5: MixLayers<5>(A, B, c.target, n, wa, wb); break;
    default: break;
  }
}

// ---- seamless edges ----------------------------------------------------------------------------

namespace {

// n / w for 0 <= n < 2^18 and 1 <= w <= 1024, as a multiplication: with m = floor(2^32 / w) + 1
// the error n * (m*w - 2^32) / 2^32 stays below 1/w, so the quotient is exact.
struct ExactDivider {
  uint64_t m;
  explicit ExactDivider(uint32_t w) : m((uint64_t{1} << 32) / w + 1) {}
  uint32_t operator()(uint32_t n) const { return static_cast<uint32_t>((n * m) >> 32); }
};

// Fades the pixel pair (near, far) at band position j of w toward their common average.
inline void FadePair(uint32_t& near, uint32_t& far, uint32_t j, uint32_t w, const ExactDivider& div) {
  uint32_t a = near & 0xFF000000u, b = far & 0xFF000000u;
  for (int s = 0; s < 24; s += 8) {
    const uint32_t cv = (near >> s) & 0xFF, ev = (far >> s) & 0xFF;
    const uint32_t f = div((w - j) * ((cv + ev) >> 1));
    a |= ((f + div(j * cv)) & 0xFF) << s;
    b |= ((f + div(j * ev)) & 0xFF) << s;
  }
  near = a;
  far = b;
}


// The vector forms of the fade (FadeLanes), as FilterLanes() says; null for the byte loop.
FadeSidesFn FadeSides() {
  const int lanes = FilterLanes();
  if (lanes >= 32) return FadeSidesAvx2();
#if defined(__SSE2__)
  if (lanes >= 16) return &FadeLanes<Sse2>::Sides;
#endif
  return nullptr;
}
FadeRowsFn FadeRows() {
  const int lanes = FilterLanes();
  if (lanes >= 32) return FadeRowsAvx2();
#if defined(__SSE2__)
  if (lanes >= 16) return &FadeLanes<Sse2>::Rows;
#endif
  return nullptr;
}

// The fraction k/w as FadeLanes takes it: ceil(k * 2^18 / w), high and low 16 bits.
void FadeFraction(uint32_t k, uint32_t w, unsigned short& hi, unsigned short& lo) {
  const uint32_t g = static_cast<uint32_t>(((uint64_t{k} << 18) + w - 1) / w);
  hi = static_cast<unsigned short>(g >> 16);
  lo = static_cast<unsigned short>(g & 0xFFFF);
}

constexpr int64_t kMaxFadeWidth = 1024;  // half the largest layer

}  // namespace

void CrossFade(TextureOpContext& c) {
  const int64_t S = c.size;
  // The band is at most half the picture: wider values (beyond the slider) would make the two
  // bands overlap and fade pixels the other side has already faded, or run off the row.
  const int64_t w = std::min<int64_t>(int64_t{c.p[0]} * S / 512, S / 2);
  if (w <= 0 || w > kMaxFadeWidth) return;  // the interpreter never passes a wider layer
  const ExactDivider div(static_cast<uint32_t>(w));
  const uint32_t w32 = static_cast<uint32_t>(w);
  uint32_t* L = c.target;
  // The pairs of a band are disjoint (w <= S/2), so each is read once before it is written and
  // any order of them gives the same picture.
  if (c.p[1] == 0) {
    const FadeSidesFn sides = FadeSides();
    unsigned short tab[4][2 * kMaxFadeWidth];
    if (sides)
      for (uint32_t j = 0; j < w32; ++j) {
        FadeFraction(w32 - j, w32, tab[0][2 * j], tab[1][2 * j]);
        FadeFraction(j, w32, tab[2][2 * j], tab[3][2 * j]);
        for (int k = 0; k < 4; ++k) tab[k][2 * j + 1] = tab[k][2 * j];
      }
    const unsigned short* const tabs[4] = {tab[0], tab[1], tab[2], tab[3]};
    for (int64_t y = 0; y < S; ++y) {
      uint32_t* row = L + y * S;
      uint32_t j = sides ? static_cast<uint32_t>(sides(row, S, w, tabs)) : 0;
      for (; j < w32; ++j) FadePair(row[j], row[S - 1 - j], j, w32, div);
    }
  } else if (c.p[1] == 1) {
    const FadeRowsFn rows = FadeRows();
    for (uint32_t i = 0; i < w32; ++i) {
      uint32_t* near = L + i * S;
      uint32_t* far = L + (S - 1 - i) * S;
      int64_t x = 0;
      if (rows) {
        unsigned short g[4];
        FadeFraction(w32 - i, w32, g[0], g[1]);
        FadeFraction(i, w32, g[2], g[3]);
        x = rows(near, far, S, g);
      }
      for (; x < S; ++x) FadePair(near[x], far[x], i, w32, div);
    }
  }
}

// ---- whole-layer byte operations ---------------------------------------------------------------

namespace {

// Applies f to the pixels from `from` on (the ones a vector loop before it has not done).
template <class F>
void EachPixel(TextureOpContext& c, int64_t from, F f) {
  uint32_t* L = c.target;
  const int64_t n = Count(c);
  for (int64_t i = from; i < n; ++i) L[i] = f(L[i]);
}
template <class F>
void EachPixel(TextureOpContext& c, F f) {
  EachPixel(c, 0, f);
}

}  // namespace

void Clear(TextureOpContext& c) { std::memset(c.target, 0, static_cast<size_t>(Count(c)) * 4); }
void ClearRGB(TextureOpContext& c) {
  EachPixel(c, [](uint32_t px) { return px & 0xFF000000u; });
}
void CopyBlueToAlfa(TextureOpContext& c) {
  EachPixel(c, [](uint32_t px) { return (px & 0x00FFFFFFu) | (px << 24); });
}
void ClearAlfa(TextureOpContext& c) {
  EachPixel(c, [](uint32_t px) { return px | 0xFF000000u; });
}
void InvertAlfa(TextureOpContext& c) {
  EachPixel(c, [](uint32_t px) { return px ^ 0xFF000000u; });
}
void Invert(TextureOpContext& c) {
  EachPixel(c, [](uint32_t px) { return px ^ 0x00FFFFFFu; });
}

void ScaleColor(TextureOpContext& c) {
  // The scales are limited to the slider's 0..255 here as well (negative scales have no colour to
  // give); then trunc(scale * byte / 128) is a shift of a product below 2^16.
  const uint32_t sr = static_cast<uint32_t>(std::clamp(c.p[0], 0, 255));
  const uint32_t sg = static_cast<uint32_t>(std::clamp(c.p[1], 0, 255));
  const uint32_t sb = static_cast<uint32_t>(std::clamp(c.p[2], 0, 255));
  int64_t i = 0;
#if defined(__SSE2__)
  // Four pixels at a time: bytes widened to 16 bits, multiplied (below 2^16), shifted, and packed
  // back with unsigned saturation, which is the limit at 255; alpha is put back as it was.
  {
    uint32_t* L = c.target;
    const int64_t n = Count(c);
    const __m128i scale = _mm_setr_epi16(short(sb), short(sg), short(sr), 0, short(sb), short(sg), short(sr), 0);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
      const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(L + i));
      const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(px, zero), scale), 7);
      const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(px, zero), scale), 7);
      const __m128i out = _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_and_si128(px, alpha));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(L + i), out);
    }
  }
#endif
  EachPixel(c, i, [=](uint32_t px) {
    const uint32_t r = std::min((sr * Red(px)) >> 7, 255u);
    const uint32_t g = std::min((sg * Green(px)) >> 7, 255u);
    const uint32_t b = std::min((sb * Blue(px)) >> 7, 255u);
    return (px & 0xFF000000u) | (r << 16) | (g << 8) | b;
  });
}

void SinColor(TextureOpContext& c) {
  // The fold depends on the byte value alone, so each channel is a 256-entry table of exactly the
  // per-pixel expression. The product is an integer; the division by 524288 is real (an integer
  // quotient would leave only a handful of levels per channel).
  auto table = [&](int32_t freq, uint8_t out[256]) {
    for (int v = 0; v < 256; ++v) {
      // Formed in reals, the product is exact for every slider value and cannot overflow.
      const double product = static_cast<double>(freq) * v * c.p[3];
      const double s = std::sin(product / 524288) * 127 + 128;
      out[v] = static_cast<uint8_t>(static_cast<int>(s));  // 1..255: trunc fits a byte
    }
  };
  uint8_t red[256], green[256], blue[256];
  table(c.p[0], red);
  table(c.p[1], green);
  table(c.p[2], blue);
  ApplyTables(c, blue, green, red);
}

namespace {

// The hue weight curve; defined for every integer (0 outside 42..209).
int64_t HueWeight(int64_t k) {
  if (k <= 41) return 0;
  if (k <= 83) return 6 * (k - 42);
  if (k <= 167) return 255;
  if (k <= 209) return 252 - 6 * (k - 168);
  return 0;
}

inline uint32_t AdjustByte(int64_t weighted, double bb, double cc) {
  const double v = (static_cast<double>(weighted) / 504 + bb) * cc / 256;
  if (v > 255) return 255;
  if (v < 0) return 0;
  return static_cast<uint32_t>(v);
}

}  // namespace

void AdjustColor(TextureOpContext& c) {
  const int64_t i = 255 - int64_t{c.p[0]};
  int64_t i2 = static_cast<int64_t>(static_cast<double>(i) + 85.33333333333333);
  if (i2 >= 256) i2 -= 255;
  int64_t i3 = static_cast<int64_t>(static_cast<double>(i) + 170.66666666666666);
  if (i3 >= 256) i3 -= 255;
  const int64_t w1 = HueWeight(i), w2 = HueWeight(i2), w3 = HueWeight(i3);
  const double bb = 2.0 * c.p[1] - 256;
  const double cc = 4.0 * c.p[2];
  // With a contrast from 0 up, AdjustByte never falls as the weighted sum grows (each step, the
  // division, the addition, the multiplications and the limits, keeps the order of its inputs),
  // so its answers over every sum the weights allow are runs of equal bytes: each run's end is
  // found by bisection with AdjustByte itself and the runs are laid into one table of bytes, and
  // every pixel reads its three answers from it.
  const int64_t largest = 255 * (w1 + w2 + w3);
  if (cc >= 0 && largest + 1 <= PixelsAfterBase(c.stack.scratch) * 4) {
    uint8_t* table = reinterpret_cast<uint8_t*>(BlockBase(c.stack.scratch));
    int64_t start = 0;
    for (uint32_t level = 0; level < 256 && start <= largest; ++level) {
      // The first sum in start..largest + 1 whose byte is above this level.
      int64_t lo = start, hi = largest + 1;
      while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (AdjustByte(mid, bb, cc) > level) hi = mid;
        else lo = mid + 1;
      }
      std::memset(table + start, static_cast<int>(level), static_cast<size_t>(lo - start));
      start = lo;
    }
    const uint32_t v1 = static_cast<uint32_t>(w1), v2 = static_cast<uint32_t>(w2), v3 = static_cast<uint32_t>(w3);
    int64_t from = 0;
    // The AVX2 form reads up to three bytes past the largest sum.
    static const auto avx2 = AdjustColorRowsAvx2();
    if (avx2 && FilterLanes() >= 32 && largest + 4 <= PixelsAfterBase(c.stack.scratch) * 4) {
      std::memset(table + largest + 1, 0, 3);
      from = avx2(c.target, Count(c), table, static_cast<int>(w1), static_cast<int>(w2), static_cast<int>(w3));
    }
#if defined(__SSE2__)
    // The three weighted sums of two pixels at a time: bytes widened to 16 bits and multiplied
    // pair-wise into 32-bit sums (all below 2^18), then the table read per sum.
    if (FilterLanes() >= 16) {
      uint32_t* L = c.target;
      const int64_t n = Count(c);
      const short s1 = static_cast<short>(w1), s2 = static_cast<short>(w2), s3 = static_cast<short>(w3);
      // Per pixel the lanes are B G R A: red's sum is B*w3 + G*w2 + R*w1, green's B*w2 + G*w1 +
      // R*w3, blue's B*w1 + G*w3 + R*w2.
      const __m128i wr = _mm_setr_epi16(s3, s2, s1, 0, s3, s2, s1, 0);
      const __m128i wg = _mm_setr_epi16(s2, s1, s3, 0, s2, s1, s3, 0);
      const __m128i wb = _mm_setr_epi16(s1, s3, s2, 0, s1, s3, s2, 0);
      const __m128i zero = _mm_setzero_si128();
      // Adds each pixel's two partial sums: lanes (a0 b0 a1 b1) -> a0 + b0, a1 + b1 in lanes 0, 2.
      auto pairs = [](__m128i v) { return _mm_add_epi32(v, _mm_srli_epi64(v, 32)); };
      for (; from + 2 <= n; from += 2) {
        const __m128i two = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(L + from)), zero);
        alignas(16) int32_t r[4], g[4], b[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(r), pairs(_mm_madd_epi16(two, wr)));
        _mm_store_si128(reinterpret_cast<__m128i*>(g), pairs(_mm_madd_epi16(two, wg)));
        _mm_store_si128(reinterpret_cast<__m128i*>(b), pairs(_mm_madd_epi16(two, wb)));
        for (int k = 0; k < 2; ++k) {
          uint32_t& px = L[from + k];
          px = (px & 0xFF000000u) | (uint32_t{table[r[2 * k]]} << 16) | (uint32_t{table[g[2 * k]]} << 8) |
               table[b[2 * k]];
        }
      }
    }
#endif
    EachPixel(c, from, [&](uint32_t px) {
      const uint32_t B = Blue(px), G = Green(px), R = Red(px);
      const uint32_t r = table[B * v3 + G * v2 + R * v1];
      const uint32_t g = table[R * v3 + B * v2 + G * v1];
      const uint32_t b = table[G * v3 + R * v2 + B * v1];
      return (px & 0xFF000000u) | (r << 16) | (g << 8) | b;
    });
    return;
  }
  const int64_t from = 0;
  EachPixel(c, from, [&](uint32_t px) {
    const int64_t B = Blue(px), G = Green(px), R = Red(px);
    const uint32_t r = AdjustByte(B * w3 + G * w2 + R * w1, bb, cc);
    const uint32_t g = AdjustByte(R * w3 + B * w2 + G * w1, bb, cc);
    const uint32_t b = AdjustByte(G * w3 + R * w2 + B * w1, bb, cc);
    return (px & 0xFF000000u) | (r << 16) | (g << 8) | b;
  });
}

}  // namespace terra

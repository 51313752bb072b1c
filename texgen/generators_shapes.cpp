// Shape, noise and sprite generators: box, circle, particle glow, sprite, text, flood fill,
// noise and stars. Positions outside the layer are clipped; nothing is written outside it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "texgen/filters.h"
#include "texgen/generators.h"

namespace terra {

namespace {

inline void PutRgb(uint32_t& px, uint32_t r, uint32_t g, uint32_t b) { px = WithRgb(px, r, g, b); }

// Fills x0 <= x < x1, y0 <= y < y1, clipped to the layer, with a colour (alpha kept).
void FillRect(uint32_t* L, int64_t S, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t rgb) {
  x0 = std::max<int64_t>(x0, 0);
  y0 = std::max<int64_t>(y0, 0);
  x1 = std::min(x1, S);
  y1 = std::min(y1, S);
  if (x1 <= x0) return;
  for (int64_t y = y0; y < y1; ++y) FillRgbRun(L + x0 + y * S, x1 - x0, rgb);
}

inline uint32_t Rgb(int32_t r, int32_t g, int32_t b) {
  return ((static_cast<uint32_t>(r) & 0xFF) << 16) | ((static_cast<uint32_t>(g) & 0xFF) << 8) |
         (static_cast<uint32_t>(b) & 0xFF);
}

}  // namespace

void FillRgbRun(uint32_t* px, int64_t count, uint32_t rgb) {
  rgb &= 0x00FFFFFFu;
  int64_t i = 0;
#if defined(__SSE2__)
  const __m128i keep = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i colour = _mm_set1_epi32(static_cast<int>(rgb));
  for (; i + 8 <= count; i += 8) {
    __m128i* p = reinterpret_cast<__m128i*>(px + i);
    const __m128i a = _mm_loadu_si128(p), b = _mm_loadu_si128(p + 1);
    _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(a, keep), colour));
    _mm_storeu_si128(p + 1, _mm_or_si128(_mm_and_si128(b, keep), colour));
  }
#endif
  for (; i < count; ++i) px[i] = (px[i] & 0xFF000000u) | rgb;
}

// ---- Box and Circle: sizes in 255ths of S ------------------------------------------------------

void Box(TextureOpContext& c) {
  const int64_t S = c.size;
  const int32_t* p = c.p;
  const int64_t x0 = (int64_t{p[0]} - p[2] / 2) * S / 255;
  const int64_t y0 = (int64_t{p[1]} - p[3] / 2) * S / 255;
  const int64_t w = int64_t{p[2]} * S / 255;
  const int64_t h = int64_t{p[3]} * S / 255;
  FillRect(c.target, S, x0, y0, x0 + w, y0 + h, Rgb(p[4], p[5], p[6]));
}

void Circle(TextureOpContext& c) {
  const int64_t S = c.size;
  const int32_t* p = c.p;
  const int64_t cx = int64_t{p[0]} * S / 255, cy = int64_t{p[1]} * S / 255;
  const int64_t r = int64_t{p[2]} * S / 255;
  const uint32_t rgb = Rgb(p[3], p[4], p[5]);
  uint32_t* L = c.target;
  for (int64_t y = std::max<int64_t>(cy - r, 0); y < std::min(cy + r, S); ++y) {
    // The row's pixels with (x - cx)^2 < r^2 - (y - cy)^2: |x - cx| <= d for the largest such d,
    // found in integers (the square root only gives the first guess).
    const int64_t room = r * r - (y - cy) * (y - cy);
    if (room <= 0) continue;
    int64_t d = static_cast<int64_t>(std::sqrt(static_cast<double>(room)));
    while (d > 0 && d * d >= room) --d;
    while ((d + 1) * (d + 1) < room) ++d;
    const int64_t x0 = std::max<int64_t>(cx - d, 0), x1 = std::min(cx + d + 1, S);
    if (x1 > x0) FillRgbRun(L + y * S + x0, x1 - x0, rgb);
  }
}

// ---- AddParticle -------------------------------------------------------------------------------

void AddParticle(TextureOpContext& c) {
  const int64_t S = c.size;
  const int32_t* p = c.p;
  const double cx = static_cast<double>(S * p[0]) / 256, cy = static_cast<double>(S * p[1]) / 256;
  const double r = static_cast<double>(S * p[5]) / 256;
  if (!(r > 0)) return;  // no radius, no glow
  const double gainB = (p[4] - 128) * 1.984375, gainG = (p[3] - 128) * 1.984375,
               gainR = (p[2] - 128) * 1.984375;
  // Beyond the radius the weight is 0 and a pixel keeps its value exactly, so only the square
  // around the centre is visited.
  const int64_t x0 = std::clamp<int64_t>(static_cast<int64_t>(std::floor(cx - r)), 0, S);
  const int64_t x1 = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(cx + r)) + 1, 0, S);
  const int64_t y0 = std::clamp<int64_t>(static_cast<int64_t>(std::floor(cy - r)), 0, S);
  const int64_t y1 = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(cy + r)) + 1, 0, S);
  uint32_t* L = c.target;
  auto add = [](uint32_t v, double delta) {
    return static_cast<uint32_t>(std::clamp(v + delta, 0.0, 255.0));
  };
  for (int64_t y = y0; y < y1; ++y) {
    const double dy = static_cast<double>(y) - cy;
    for (int64_t x = x0; x < x1; ++x) {
      const double dx = static_cast<double>(x) - cx;
      const double dist = std::min(std::sqrt(dx * dx + dy * dy), r);
      const double w = std::min(r * (r - dist) * p[6] / 1024 / (r + 1), 1.0);
      uint32_t& px = L[x + y * S];
      PutRgb(px, add(Red(px), gainR * w), add(Green(px), gainG * w), add(Blue(px), gainB * w));
    }
  }
}

// ---- AddSprite ---------------------------------------------------------------------------------

void AddSprite(TextureOpContext& c) {
  const int S = c.size;
  const int64_t pixels = int64_t{S} * S;
  if (2 * pixels > PixelsAfterBase(c.stack.scratch)) return;  // both zones must fit
  // Layers from this command on hold whatever an earlier run left there; a sprite naming one
  // takes the previous command's result instead, as the layer parameters of Mixer do.
  int32_t m = std::max(c.p[2], 1);
  if (m >= c.step) m = c.step - 1;
  const uint32_t* source = LayerPixels(c.stack, S, m);
  if (!source) return;
  uint32_t* zone0 = BlockBase(c.stack.scratch);
  uint32_t* zone1 = zone0 + pixels;
  std::memcpy(zone0, source, static_cast<size_t>(pixels) * 4);
  const int32_t rz[6] = {c.p[0], c.p[1], c.p[4], c.p[3], 64, 64};
  RotorZoomTransform(zone0, zone1, S, rz);
  uint32_t* L = c.target;
  for (int64_t i = 0; i < pixels; ++i) {
    const uint32_t a = L[i], b = zone1[i];
    PutRgb(L[i], std::min(Red(a) + Red(b), 255u), std::min(Green(a) + Green(b), 255u),
           std::min(Blue(a) + Blue(b), 255u));
  }
}

// ---- DrwTxt ------------------------------------------------------------------------------------

namespace {

constexpr int kFontHeaderBytes = 5;
constexpr int kGlyphBytes = 32;
constexpr int kGlyphCount = 40;

// Glyph order of the font: "!", "?", ".", ",", the digits, the capital letters.
int GlyphIndex(unsigned char ch) {
  switch (ch) {
    case '!': return 0;
    case '?': return 1;
    case '.': return 2;
    case ',': return 3;
    default: break;
  }
  if (ch >= '0' && ch <= '9') return 4 + (ch - '0');
  if (ch >= 'A' && ch <= 'Z') return 14 + (ch - 'A');
  return -1;
}

}  // namespace

void DrwTxt(TextureOpContext& c) {
  const int64_t S = c.size;
  const uint8_t* font = c.font;
  if (!font || !c.text) return;
  int64_t penX = int64_t{c.p[0]} * S / 256;
  const int64_t y0 = std::min(S - 16, int64_t{c.p[1]} * S / 256);
  uint32_t* L = c.target;
  for (int i = 0; i < 31 && c.text[i] != 0; ++i) {
    const int g = GlyphIndex(static_cast<unsigned char>(c.text[i]));
    if (g >= 0 && g < kGlyphCount && penX <= S - 16) {
      const uint8_t* glyph = font + kFontHeaderBytes + g * kGlyphBytes;
      for (int r = 0; r < 16; ++r) {
        const unsigned bits = (unsigned{glyph[2 * r]} << 8) | glyph[2 * r + 1];
        // Glyph row 0 goes to the highest row index: upright where row 0 is shown at the bottom.
        const int64_t y = y0 + 16 - r;
        if (y < 0 || y >= S) continue;
        for (int b = 0; b < 16; ++b) {
          const int64_t x = penX + 16 - b;  // most significant bit leftmost
          if (((bits >> b) & 1) && x >= 0 && x < S) PutRgb(L[x + y * S], 255, 255, 255);
        }
      }
    }
    penX += c.p[2];  // spaces and characters without a glyph advance too
  }
}

// ---- SolidFill ---------------------------------------------------------------------------------

void SolidFill(TextureOpContext& c) {
  const int64_t S = c.size;
  const int64_t pixels = S * S;
  const int32_t* p = c.p;
  const int64_t sx = int64_t{p[0]} * S / 256, sy = int64_t{p[1]} * S / 256;
  if (sx < 0 || sx >= S || sy < 0 || sy >= S) return;
  // One mark byte per pixel in the scratch buffer.
  if (pixels > PixelsAfterBase(c.stack.scratch) * 4) return;
  uint8_t* marked = reinterpret_cast<uint8_t*>(BlockBase(c.stack.scratch));
  std::memset(marked, 0, static_cast<size_t>(pixels));

  uint32_t* L = c.target;
  auto shade = [](uint32_t px) { return static_cast<int64_t>((Blue(px) + Green(px) + Red(px)) / 3); };
  const int64_t m0 = shade(L[sx + sy * S]);
  const int64_t low = m0 - p[5], high = m0 + p[5];
  const uint32_t rgb = Rgb(p[2], p[3], p[4]);

  // The region is grown from an explicit work list, never by recursion, so any region size is
  // safe. A pixel is marked when it joins and so enters the list at most once: the list never
  // holds more than S*S entries. The result is the connected region whatever the order.
  std::vector<int32_t> work;
  auto join = [&](int64_t i) {
    marked[i] = 1;
    L[i] = (L[i] & 0xFF000000u) | rgb;
    work.push_back(static_cast<int32_t>(i));
  };
  auto consider = [&](int64_t i) {
    if (marked[i]) return;
    const int64_t m = shade(L[i]);
    if (low < m && m < high) join(i);
  };
  join(sx + sy * S);
  while (!work.empty()) {
    const int64_t i = work.back();
    work.pop_back();
    const int64_t x = i % S, y = i / S;
    if (x > 0) consider(i - 1);
    if (x + 1 < S) consider(i + 1);
    if (y > 0) consider(i - S);
    if (y + 1 < S) consider(i + S);
  }
}

// ---- AddNoise ----------------------------------------------------------------------------------

namespace {

// The noise byte of pixel index i depends on i alone, not on the layer size, so the sequence is
// computed once per process (up to the largest layer asked for) and read from then on. The
// entries are the same values the per-pixel formula gives.
class NoiseSequence {
 public:
  const uint8_t* Get(int64_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count > filled_) {
      constexpr int64_t kMax = int64_t{2048} * 2048;
      if (!values_) values_ = std::make_unique<uint8_t[]>(kMax);
      count = std::min(count, kMax);
      const int64_t from = filled_;
      constexpr int kBlock = 4096;
      const int blocks = static_cast<int>((count - from + kBlock - 1) / kBlock);
      uint8_t* out = values_.get();
      ForRowBands(blocks, [&](int first, int end) {
        const int64_t i0 = from + int64_t{first} * kBlock;
        const int64_t i1 = std::min(count, from + int64_t{end} * kBlock);
        for (int64_t i = i0; i < i1; ++i) out[i] = Value(i);
      });
      filled_ = count;
    }
    return values_.get();
  }
  static uint8_t Value(int64_t i) {
    const double x = static_cast<double>(i);
    const int64_t n = static_cast<int64_t>(std::sin(97 * x) * std::sin(47 * x) * std::sin(22 * x) * 32768);
    return static_cast<uint8_t>(n & 0xFF);  // the low 8 bits
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<uint8_t[]> values_;
  int64_t filled_ = 0;
};

NoiseSequence& Noise() {
  static NoiseSequence sequence;
  return sequence;
}

}  // namespace

void AddNoise(TextureOpContext& c) {
  const int64_t pixels = int64_t{c.size} * c.size;  // at most 2048 * 2048, all in the sequence
  const uint8_t* noise = Noise().Get(pixels);
  const int64_t strength = c.p[0];
  uint32_t* L = c.target;
  int64_t i = 0;
#if defined(__SSE2__)
  // 16 pixels at a time: a = strength * n / 255 as (x + 1 + (x >> 8)) >> 8 with x = strength * n,
  // which equals x / 255 for every x up to 255 * 255, then one saturating byte addition per
  // colour byte (alpha gets 0 added).
  if (strength >= 0 && strength <= 255) {
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
    const __m128i factor = _mm_set1_epi16(static_cast<int16_t>(strength));
    const __m128i rgbOnly = _mm_set1_epi32(0x00FFFFFF);
    auto divide255 = [one](__m128i x) {
      return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
    };
    for (; i + 16 <= pixels; i += 16) {
      const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(noise + i));
      const __m128i lo = divide255(_mm_mullo_epi16(_mm_unpacklo_epi8(n, zero), factor));
      const __m128i hi = divide255(_mm_mullo_epi16(_mm_unpackhi_epi8(n, zero), factor));
      const __m128i a = _mm_packus_epi16(lo, hi);   // 16 addends, one per pixel
      const __m128i a2lo = _mm_unpacklo_epi8(a, a);  // each addend twice
      const __m128i a2hi = _mm_unpackhi_epi8(a, a);
      const __m128i add[4] = {_mm_and_si128(_mm_unpacklo_epi16(a2lo, a2lo), rgbOnly),
                              _mm_and_si128(_mm_unpackhi_epi16(a2lo, a2lo), rgbOnly),
                              _mm_and_si128(_mm_unpacklo_epi16(a2hi, a2hi), rgbOnly),
                              _mm_and_si128(_mm_unpackhi_epi16(a2hi, a2hi), rgbOnly)};
      __m128i* out = reinterpret_cast<__m128i*>(L + i);
      for (int k = 0; k < 4; ++k)
        _mm_storeu_si128(out + k, _mm_adds_epu8(_mm_loadu_si128(out + k), add[k]));
    }
  }
#endif
  for (; i < pixels; ++i) {
    const int64_t a = strength * noise[i] / 255;
    auto sat = [a](uint32_t v) { return static_cast<uint32_t>(std::clamp<int64_t>(v + a, 0, 255)); };
    uint32_t& px = L[i];
    PutRgb(px, sat(Red(px)), sat(Green(px)), sat(Blue(px)));
  }
}

// ---- AddStars ----------------------------------------------------------------------------------

void AddStars(TextureOpContext& c) {
  const int64_t S = c.size;
  const uint32_t grey = static_cast<uint32_t>(c.p[1]) & 0xFF;
  for (int32_t i = 0; i < c.p[0]; ++i) {
    const int64_t u = static_cast<int64_t>(std::sin(static_cast<double>(i)) * 32768) & 0xFF;
    const int64_t v = static_cast<int64_t>(std::cos(static_cast<double>(i)) * 32768) & 0xFF;
    const int64_t x = S * u / 256, y = S * v / 256;
    PutRgb(c.target[x + y * S], grey, grey, grey);
  }
}

}  // namespace terra

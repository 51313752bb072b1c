// Colour and layer operations. Each works in place on the target layer L, which arrives as a copy
// of the previous layer.
//
// Parameters: the interpreter clamps them to the slider ranges; the functions keep to their
// memory for any int32 value all the same (layer numbers go through LayerPixels, products that a
// wide value could overflow are formed in 64 bits). Within the slider ranges nothing here changes
// a result.
#include "texgen/colour.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

namespace {

// One colour byte of the mix; a = weightA * byte of A, b = weightB * byte of B.
template <int Mode>
inline int64_t MixByte(int64_t a, int64_t b) {
  if constexpr (Mode == 0) return a / 256 + b / 256;
  if constexpr (Mode == 1) return a / 256 - b / 256;
  if constexpr (Mode == 2) return b / 256 - a / 256;
  if constexpr (Mode == 3) return b * (a * 4 / 256) / 65536;
  if constexpr (Mode == 4) return b >= a ? b * 2 / 256 : a * 2 / 256;
  if constexpr (Mode == 5) return a >= b ? b * 2 / 256 : a * 2 / 256;
  return 0;
}

template <int Mode>
void MixLayers(const uint32_t* A, const uint32_t* B, uint32_t* L, int64_t n, int64_t wa, int64_t wb) {
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t pa = A[i], pb = B[i];
    uint32_t out = L[i] & 0xFF000000u;
    for (int s = 0; s < 24; s += 8) {
      const int64_t v = MixByte<Mode>(wa * ((pa >> s) & 0xFF), wb * ((pb >> s) & 0xFF));
      out |= static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255)) << s;
    }
    L[i] = out;
  }
}

}  // namespace

void Mixer(TextureOpContext& c) {
  const uint32_t* A = LayerPixels(c.ws, c.size, c.p[0]);
  const uint32_t* B = LayerPixels(c.ws, c.size, c.p[1]);
  if (!A || !B) return;
  // The weights reach 512 on the slider; limiting them to +-65536 keeps every product of the
  // multiply mode inside 64 bits and changes nothing a user can set.
  const int64_t wa = std::clamp<int64_t>(c.p[2], -65536, 65536);
  const int64_t wb = std::clamp<int64_t>(c.p[3], -65536, 65536);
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

// Fades the pixel pair (near, far) at band position j of w toward their common average.
inline void FadePair(uint32_t& near, uint32_t& far, int64_t j, int64_t w) {
  uint32_t a = near & 0xFF000000u, b = far & 0xFF000000u;
  for (int s = 0; s < 24; s += 8) {
    const int64_t cv = (near >> s) & 0xFF, ev = (far >> s) & 0xFF;
    const int64_t f = (w - j) * ((cv + ev) >> 1) / w;
    a |= (static_cast<uint32_t>(f + j * cv / w) & 0xFF) << s;
    b |= (static_cast<uint32_t>(f + j * ev / w) & 0xFF) << s;
  }
  near = a;
  far = b;
}

}  // namespace

void CrossFade(TextureOpContext& c) {
  const int64_t S = c.size;
  // The band is at most half the picture: wider values (beyond the slider) would make the two
  // bands overlap and fade pixels the other side has already faded, or run off the row.
  const int64_t w = std::min<int64_t>(int64_t{c.p[0]} * S / 512, S / 2);
  if (w <= 0) return;
  uint32_t* L = c.target;
  if (c.p[1] == 0) {
    for (int64_t y = 0; y < S; ++y) {
      uint32_t* row = L + y * S;
      for (int64_t j = 0; j < w; ++j) FadePair(row[j], row[S - 1 - j], j, w);
    }
  } else if (c.p[1] == 1) {
    for (int64_t i = 0; i < w; ++i) {
      uint32_t* near = L + i * S;
      uint32_t* far = L + (S - 1 - i) * S;
      for (int64_t x = 0; x < S; ++x) FadePair(near[x], far[x], i, w);
    }
  }
}

// ---- whole-layer byte operations ---------------------------------------------------------------

namespace {

template <class F>
void EachPixel(TextureOpContext& c, F f) {
  uint32_t* L = c.target;
  const int64_t n = Count(c);
  for (int64_t i = 0; i < n; ++i) L[i] = f(L[i]);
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
  // Negative scales (beyond the slider) are also limited below, at 0.
  auto table = [](int32_t scale, uint8_t out[256]) {
    for (int v = 0; v < 256; ++v)
      out[v] = static_cast<uint8_t>(std::clamp<int64_t>(int64_t{scale} * v / 128, 0, 255));
  };
  uint8_t red[256], green[256], blue[256];
  table(c.p[0], red);
  table(c.p[1], green);
  table(c.p[2], blue);
  ApplyTables(c, blue, green, red);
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
  EachPixel(c, [&](uint32_t px) {
    const int64_t B = Blue(px), G = Green(px), R = Red(px);
    const uint32_t r = AdjustByte(B * w3 + G * w2 + R * w1, bb, cc);
    const uint32_t g = AdjustByte(R * w3 + B * w2 + G * w1, bb, cc);
    const uint32_t b = AdjustByte(G * w3 + R * w2 + B * w1, bb, cc);
    return (px & 0xFF000000u) | (r << 16) | (g << 8) | b;
  });
}

namespace {
const TextureOpBinding kBindings[] = {
    {"Mixer", Mixer},
    {"CrossFade", CrossFade},
    {"Clear", Clear},
    {"ClearRGB", ClearRGB},
    {"CopyBlueToAlfa", CopyBlueToAlfa},
    {"ClearAlfa", ClearAlfa},
    {"InvertAlfa", InvertAlfa},
    {"Invert", Invert},
    {"ScaleColor", ScaleColor},
    {"AdjustColor", AdjustColor},
    {"SinColor", SinColor},
};
}  // namespace

TextureOpBindings ColourBindings() { return {kBindings, sizeof kBindings / sizeof kBindings[0]}; }

}  // namespace terra

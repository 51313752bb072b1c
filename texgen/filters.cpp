// Filters and distortions. Every operation reads the previous layer (c.previous) and writes the
// target layer (c.target, a copy of it on entry).
//
// Parameters: the interpreter clamps them to the slider ranges, but the functions here are also
// called with whatever a caller passes (AddSprite hands RotorZoomTransform its own values), so
// every operation keeps its reads and writes inside the layers and scratch zones for any int32
// parameter: intermediate products are formed in 64 bits where a wide value could overflow
// 32, and every computed source position is bounds-checked (or wrapped) before it is read.
#include "texgen/filters.h"

#include <cmath>
#include <cstdint>

namespace terra {

namespace {
constexpr double K = 0.017444444444444446;  // the degree factor the operations were tuned with
}  // namespace

void RotorZoomTransform(const uint32_t* source, uint32_t* target, int size, const int32_t p[6]) {
  const int64_t S = size;
  const int64_t h = S / 2;
  const int64_t t1 = -(255 - int64_t{p[0]}) * S / 256;
  const int64_t u = (-h - t1) * p[3] / 64;
  const int64_t t2 = -(255 - int64_t{p[1]}) * S / 256;
  const int64_t v = (-h - t2) * p[3] / 64;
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
  for (int64_t y = 0; y < S; ++y) {
    double X = rowX, Y = rowY;
    uint32_t* out = target + y * S;
    for (int64_t x = 0; x < S; ++x) {
      const double sx = stretchX * X / 64;
      const double sy = stretchY * Y / 64;
      if (sx >= 0 && sx < limit && sy >= 0 && sy < limit) {
        const uint32_t px = source[static_cast<int64_t>(sx) + static_cast<int64_t>(sy) * S];
        out[x] = (out[x] & 0xFF000000u) | (px & 0x00FFFFFFu);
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
const TextureOpBinding kBindings[] = {
    {"RotorZoom", RotorZoom},
};
}  // namespace

TextureOpBindings FilterBindings() { return {kBindings, sizeof kBindings / sizeof kBindings[0]}; }

}  // namespace terra

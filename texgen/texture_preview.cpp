#include "texgen/texture_preview.h"

#include <cmath>

#include "texgen/operations.h"

namespace terra {

namespace {
constexpr double K = kTurnDegree;
}

void DrawTexturePreview(const uint32_t* layer, int size, int zoom, int angle, int px, int py,
                        bool blackBackground, int width, int height, uint32_t* out) {
  const uint32_t background = blackBackground ? 0u : 0x80808080u;
  const double theta = angle * 1.40625 * K;
  const double theta3 = (angle * 1.40625 - 45) * K;
  const double z = zoom;
  const double m = z * std::cos(theta) / 64;
  const double o = z * std::sin(theta) / 64;
  const double h = -px, l = py;
  const double g = size / 2;
  const double W = width, H = height;
  // The 45-degree terms put the layer's centre near the window's centre at every angle.
  const double syStart = g - z * H * std::cos(theta3) * 0.0109375 + h * std::sin(theta) + l * std::cos(theta);
  const double sxStart = g + z * W * std::sin(theta3) * 0.0109375 - l * std::sin(theta) + h * std::cos(theta);
  for (int i = 0; i < height; ++i) {
    // Row i counts from the window's bottom, as the bitmap it was made for.
    uint32_t* row = out + static_cast<size_t>(height - 1 - i) * width;
    double sy = syStart + i * m;
    double sx = sxStart - i * o;
    for (int j = 0; j < width; ++j) {
      if (layer && sx >= 0 && sx < size && sy >= 0 && sy < size)
        row[j] = layer[static_cast<int>(sx) + static_cast<size_t>(static_cast<int>(sy)) * size];
      else
        row[j] = background;
      sy += o;
      sx += m;
    }
  }
}

}  // namespace terra

/*
 * Turns block sizes and layer numbers into pixel counts and pointers; the counts on either side of
 * the base bound BlockPixel and LayerPixels.
 */
#include "texgen/layer_stack.h"

#include <algorithm>

namespace terra {

int64_t PixelsAfterBase(const PixelBlock& b) {
  // The unsigned subtraction below would wrap for a shorter block.
  if (b.bytes <= kBlockBaseOffset) return 0;
  return static_cast<int64_t>((b.bytes - kBlockBaseOffset) / 4);
}

int64_t PixelsBeforeBase(const PixelBlock& b) {
  return static_cast<int64_t>(std::min(b.bytes, kBlockBaseOffset) / 4);
}

uint32_t* BlockBase(const PixelBlock& b) {
  return reinterpret_cast<uint32_t*>(b.data + kBlockBaseOffset);
}

uint32_t BlockPixel(const PixelBlock& b, int64_t i) {
  if (!b.data || i < -PixelsBeforeBase(b) || i >= PixelsAfterBase(b)) return 0;
  return BlockBase(b)[i];
}

int MaxLayer(const LayerStack& s, int size) {
  const int64_t layerPixels = static_cast<int64_t>(size) * size;
  if (layerPixels <= 0) return -1;
  // With kLayerStackBytes at size 2048, 23951424 / 4194304 gives 5, so the highest layer is 4.
  return static_cast<int>(PixelsAfterBase(s.layers) / layerPixels) - 1;
}

uint32_t* LayerPixels(const LayerStack& s, int size, int k) {
  const int64_t layerPixels = static_cast<int64_t>(size) * size;
  if (!s.layers.data || layerPixels <= 0 || k < -1) return nullptr;
  const int64_t start = k * layerPixels;
  // Layer -1 at size 1024 starts at -1048576, exactly the room before the base; at 2048 it does
  // not fit.
  if (start < -PixelsBeforeBase(s.layers) || start + layerPixels > PixelsAfterBase(s.layers))
    return nullptr;
  return BlockBase(s.layers) + start;
}

}  // namespace terra

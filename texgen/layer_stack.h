#pragma once
// The two large blocks the texture operations work in: the layer stack and the scratch buffer.
//
// Both keep 4 MiB before their base, so layer -1 (and anything an operation reads just before a
// layer) lies inside the block and reads zeros. Layer k of size S starts k*S*S pixels after the
// layer stack's base. Every access is bounded by the block's own ends, never by the layer count.
#include <cstddef>
#include <cstdint>

namespace terra {

constexpr int kTextureSizes[7] = {32, 64, 128, 256, 512, 1024, 2048};
constexpr size_t kLayerStackBytes = 100'000'000;
constexpr size_t kScratchBufferBytes = 16'777'216;
constexpr size_t kBlockBaseOffset = 4'194'304;

// Pixel helpers: a pixel is the little-endian word 0xAARRGGBB (blue in the lowest byte).
inline uint32_t Blue(uint32_t px) { return px & 0xFF; }
inline uint32_t Green(uint32_t px) { return (px >> 8) & 0xFF; }
inline uint32_t Red(uint32_t px) { return (px >> 16) & 0xFF; }
inline uint32_t Alpha(uint32_t px) { return px >> 24; }
inline uint32_t WithRgb(uint32_t px, uint32_t r, uint32_t g, uint32_t b) {
  return (px & 0xFF000000u) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

// A block whose base lies kBlockBaseOffset (4 MiB) into it; pixels are addressed from the base,
// negative = before it. Whoever hands the block over owns it (app/editor_state.h in the editor).
struct PixelBlock {
  uint8_t* data = nullptr;
  size_t bytes = 0;
};

// Whole pixels after, and before, the base that still lie inside the block.
int64_t PixelsAfterBase(const PixelBlock& b);
int64_t PixelsBeforeBase(const PixelBlock& b);
uint32_t* BlockBase(const PixelBlock& b);
// The pixel fromBase pixels from the base, or 0 outside the block.
uint32_t BlockPixel(const PixelBlock& b, int64_t fromBase);

struct LayerStack {
  PixelBlock layers;   // the layer stack
  PixelBlock scratch;  // the scratch buffer
};

// Highest layer number that fits at size S: floor((pixels after base) / (S*S)) - 1.
int MaxLayer(const LayerStack& s, int size);
// Layer k (k >= -1) of the given size, or nullptr when any part lies outside the block.
uint32_t* LayerPixels(const LayerStack& s, int size, int k);

}  // namespace terra

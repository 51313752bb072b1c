/*
 * Unpacks a layer's 0xAARRGGBB words into RGBA bytes with the row order reversed, and passes that
 * buffer on to be written as a PNG.
 */
#include "texgen/layer_image.h"

#include "platform/image_file.h"

namespace terra {

std::vector<uint8_t> LayerAsViewImage(const uint32_t* layer, int size) {
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
  for (int row = 0; row < size; ++row) {
    // At size 256, output row 0 reads layer row 255.
    const uint32_t* src = layer + static_cast<size_t>(size - 1 - row) * size;
    uint8_t* dst = rgba.data() + static_cast<size_t>(row) * size * 4;
    for (int x = 0; x < size; ++x) {
      const uint32_t px = src[x];
      dst[x * 4 + 0] = static_cast<uint8_t>(px >> 16);
      dst[x * 4 + 1] = static_cast<uint8_t>(px >> 8);
      dst[x * 4 + 2] = static_cast<uint8_t>(px);
      dst[x * 4 + 3] = static_cast<uint8_t>(px >> 24);
    }
  }
  return rgba;
}

std::string WriteLayerPng(const std::string& path, const uint32_t* layer, int size, bool alpha) {
  const std::vector<uint8_t> rgba = LayerAsViewImage(layer, size);
  // The buffer has four bytes per pixel either way; only this count carries the alpha choice.
  return WritePng(path, size, size, rgba.data(), alpha ? 4 : 3);
}

}  // namespace terra

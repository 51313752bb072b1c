#pragma once
// A layer as the texture view shows it: its last row at the top.
#include <cstdint>
#include <string>
#include <vector>

namespace terra {

// RGBA bytes (red, green, blue, alpha), top row first = the layer's last row.
std::vector<uint8_t> LayerAsViewImage(const uint32_t* layer, int size);

// Writes the layer as an 8-bit PNG: RGB, or RGBA with the layer's alpha bytes unchanged.
// Returns an empty string or the message.
std::string WriteLayerPng(const std::string& path, const uint32_t* layer, int size, bool alpha);

}  // namespace terra

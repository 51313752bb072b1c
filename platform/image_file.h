#pragma once
// Pictures out of the engine: 8-bit PNG files, for the command-line tool and the tests.
#include <cstdint>
#include <string>
#include <vector>

namespace terra {

// rgba: width × height pixels, 4 bytes each in the order red, green, blue, alpha, top row first.
// channels 3 drops alpha. Returns an empty string on success, else a message naming the file.
// compression: the zlib level 0..9, or -1 for libpng's default; kFastPng trades a larger file
// for a several times quicker encoding (the pixels are the same at every level).
constexpr int kFastPng = 1;
std::string WritePng(const std::string& path, int width, int height, const uint8_t* rgba,
                     int channels, int compression = -1);

// Reads an 8-bit RGB or RGBA PNG into rgba (4 bytes per pixel, top row first). Used by tests.
std::string ReadPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba);

}  // namespace terra

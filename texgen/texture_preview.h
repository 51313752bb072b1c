#pragma once
// The texture view's picture: one layer of the current slot, turned, zoomed and panned, drawn
// into a window-sized image. The view's own input sets the state; this only draws.
#include <cstdint>

namespace terra {

struct TextureViewState {
  // Two pan pairs (px, py): pan[1] while the alternative mode is on, pan[0] otherwise, so the
  // author can keep two places of a large texture and switch between them.
  int32_t pan[2][2] = {};
  int32_t alternativeMode = 0;
  int32_t angle = 0;            // 256ths of a full turn
  int32_t blackBackground = 0;  // 1: black outside the layer, else grey

  int32_t* CurrentPan() { return pan[alternativeMode ? 1 : 0]; }
};

// Draws layer (size x size pixels, row 0 first) into out, width x height pixels with rows top
// first (out's row 0 is the window's top row, the formula's row height - 1). zoom 64 shows one
// layer pixel per window pixel; larger values show more of the layer. Outside the layer (or for
// a null layer) the pixel is 0 with the black background, else 0x80808080.
void DrawTexturePreview(const uint32_t* layer, int size, int zoom, int angle, int px, int py,
                        bool blackBackground, int width, int height, uint32_t* out);

}  // namespace terra

#pragma once
// Filters and distortions: operations that reshape or smooth an existing picture.
#include <cstdint>

#include "texgen/texture_program.h"

namespace terra {

// The rotate-and-zoom transformation with its own source and target (size × size pixels each),
// p = (x offset, y offset, angle, zoom, x stretch, y stretch). Shared by RotorZoom and AddSprite.
void RotorZoomTransform(const uint32_t* source, uint32_t* target, int size, const int32_t p[6]);

}  // namespace terra

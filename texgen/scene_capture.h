#pragma once
// RenderScene: a scene drawn by the frame renderer becomes the layer's picture. The renderer
// installs the drawing itself as TextureHooks::renderScene; without a renderer the operation is
// reported as unavailable rather than silently leaving the layer as it was.
#include "texgen/texture_program.h"

namespace terra {

void RenderScene(TextureOpContext& c);

}  // namespace terra

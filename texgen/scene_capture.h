#pragma once
// RenderScene: a scene drawn by the frame renderer becomes the layer's picture. The renderer
// installs the drawing itself as TextureHooks::renderScene (a SceneCaptureHook, handed to the
// operation in its context); without a renderer the operation is reported as unavailable rather
// than silently leaving the layer as it was.
#include "texgen/operations.h"

namespace terra {

void RenderScene(TextureOpContext& c);

}  // namespace terra

#include "texgen/scene_capture.h"

namespace terra {

void RenderScene(TextureOpContext& c) {
  if (c.p[0] >= 128) return;  // scene numbers from 128 on mean "keep the previous layer"
  if (c.renderScene.draw) c.renderScene.draw(c.renderScene.user, c);
}

}  // namespace terra

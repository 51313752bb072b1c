#include "texgen/scene_capture.h"

namespace terra {

void RenderScene(TextureOpContext& c) {
  if (c.p[0] >= 128) return;  // scene numbers from 128 on mean "keep the previous layer"
  if (c.ws.hooks.renderScene) c.ws.hooks.renderScene(c.ws.hooks.user, c);
}

namespace {
const TextureOpBinding kBindings[] = {{"RenderScene", RenderScene}};
}  // namespace

TextureOpBindings SceneCaptureBindings() { return {kBindings, 1}; }

}  // namespace terra

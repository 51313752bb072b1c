#include "app/view3d.h"

#include "render/frame_renderer.h"

namespace terra {

void View3DKey(Application& app, const KeyEvent& key, bool down) {}
void View3DPointer(Application& app, PointerAction action, const PointerEvent& e) {}
void View3DResized(Application& app, int width, int height) {}
void View3DIdle(Application& app, uint32_t nowMs) {}

void DrawViewFrame(Application& app) {
  if (!app.device || !app.ui) return;
  PresentTarget target;
  target.user = app.ui;
  target.present = [](void* user, const uint32_t* pixels, int width, int height, int pitch) {
    static_cast<Ui*>(user)->SetImage(WindowId::View3D, 0, {pixels, width, height, pitch / 4});
  };
  app.device->SetPresentTarget(target);
  DrawView(*app.renderer);
  app.device->SetPresentTarget({});
}

}  // namespace terra

#pragma once
// The 3D view window: navigation, picking, drags, camera slots, popups, and when frames are drawn.
#include "app/editor.h"

namespace terra {

// The 3D view's own modes and the pointer's last place.
struct ViewState {};

void View3DKey(Application& app, const KeyEvent& key, bool down);
void View3DPointer(Application& app, PointerAction action, const PointerEvent& e);
void View3DResized(Application& app, int width, int height);
void View3DIdle(Application& app, uint32_t nowMs);
// Draws the view of the current scene and hands the picture to the 3D view window.
void DrawViewFrame(Application& app);

}  // namespace terra

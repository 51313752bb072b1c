#include "app/texture_editor.h"

namespace terra {

void RefreshTexturePanel(Application& app) {}
void TexturePanelControl(Application& app, int control, ControlEvent event) {}
void TextureViewKey(Application& app, const KeyEvent& key, bool down) {}
void TextureViewPointer(Application& app, PointerAction action, const PointerEvent& e) {}

}  // namespace terra

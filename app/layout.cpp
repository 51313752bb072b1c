#include "app/layout.h"

namespace terra {

void PointerInWindow(Application& app, WindowId w) {}
bool RunLayoutCommand(Application& app, int command) { return false; }
bool LayoutKey(Application& app, const KeyEvent& key) { return false; }
void UpdateRecentList(Application& app) {}

}  // namespace terra

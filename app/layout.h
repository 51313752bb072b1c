#pragma once
// Window layout schemes, the show/hide switches with their hidden flags, the window autofocus,
// and the recent-packs list.
#include "app/editor.h"

namespace terra {

struct LayoutState {};

// The pointer is over window w: the window autofocus hands over to it.
void PointerInWindow(Application& app, WindowId w);
// The View menu's scheme and autofocus commands, the Windows menu's show/hide switches and the
// recent-pack entries of the File menu. Returns false for any other number.
bool RunLayoutCommand(Application& app, int command);
// Tab and F1–F5. Returns false for any other key.
bool LayoutKey(Application& app, const KeyEvent& key);
// After a pack was loaded or saved under packPath.
void UpdateRecentList(Application& app);

}  // namespace terra

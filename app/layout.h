#pragma once
// Window layout schemes, the window autofocus, and the recent-packs list.
#include "app/editor.h"

namespace terra {

struct LayoutState {};

// The pointer is over window w: the window autofocus hands over to it.
void PointerInWindow(Application& app, WindowId w);

}  // namespace terra

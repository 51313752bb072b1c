#pragma once
// The main window: its command procedure (RunCommand, in app/editor.h), its keys and its title.
#include "app/editor.h"

namespace terra {

void MainWindowKey(Application& app, const KeyEvent& key);

}  // namespace terra

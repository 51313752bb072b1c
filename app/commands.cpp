#include "app/commands.h"

#include "app/layout.h"
#include "app/panels.h"
#include "app/undo.h"
#include "app/view3d.h"

namespace terra {

bool RunCommand(Application& app, int command) { return false; }

void MainWindowKey(Application& app, const KeyEvent& key) {}

bool CloseRequested(Application& app, WindowId w) { return true; }

void RefreshAllPanels(Application& app) {}

}  // namespace terra

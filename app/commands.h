#pragma once
// The main window: its command procedure (RunCommand, in app/editor.h), its keys and its title,
// the Scenes menu, and what every edit and every load or save tells the title.
#include <string>
#include <vector>

#include "app/editor.h"

namespace terra {

void MainWindowKey(Application& app, const KeyEvent& key);

// The windowed steps of start-up, after StartUp: every panel refreshed from the tables, the undo
// history started from the empty project, the layout started (StartLayout: the recent list, the
// schemes a first start writes, scheme 1 applied), the tracker list filled, the unsaved work of a
// run that did not end cleanly offered (StartUndoSession), the pack named by the command line
// opened (OpenPackFromCommandLine), and the keyboard focus given to the 3D view. args are the command line's
// arguments after the program's name; together, joined by blanks, they name one pack (a path
// with blanks needs no quotes).
void StartEditor(Application& app, const std::vector<std::string>& args);

// Opens a pack without a dialog (recent entries, the command line). With unsaved changes the
// user is asked first (Save / Discard / Cancel). A pack that cannot be read is reported and
// leaves the project as it was. Returns true when the pack was loaded.
bool LoadPackFromPath(Application& app, const std::string& path, bool withTextures);

// An edit of the project: counted in unsavedChanges and marked in the main window's title.
void MarkUnsaved(Application& app);
// The main window's title: the pack's path (or the program's name before any load or save), with
// " *" while there are unsaved changes.
std::string MainWindowTitle(const Application& app);
void ShowMainWindowTitle(Application& app);
// The Scenes menu from sceneCount: entries "0" .. sceneCount - 1, the current scene checked.
void RebuildScenesMenu(Application& app);
// The 3D view's title after a scene change: "3d view : angle xz: A scene:S camera:C".
void ShowSceneTitle(Application& app);

}  // namespace terra

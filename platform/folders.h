#pragma once
// Where the program's resources and the user's state live.
#include <string>

namespace terra {

// Folder of the running executable, ending in '/'. Resources (font, help page) are read from
// here, or from the install's share folder when they are not beside the executable.
std::string ProgramFolder();

// Resource lookup: beside the executable first, then ../share/terramolder/. Returns the path of
// the first existing candidate, or the path beside the executable when none exists.
std::string ResourcePath(const std::string& name);

// Per-user state (layout schemes, recent packs, undo snapshots, the preview WAV):
// $TERRAMOLDER_STATE_DIR, else $XDG_STATE_HOME/terramolder, else ~/.local/state/terramolder.
// Created on first use; ends in '/'.
std::string StateFolder();

}  // namespace terra

#pragma once
// The pack file type on the desktop: a shared-mime-info package that names *.tsc
// "Terramolder Complex Pack" and a .desktop entry that opens such files with the executable that
// was started last, both under the user's XDG data folder. Written at every start (unless
// TERRAMOLDER_NO_REGISTER=1), so a pack opens from a file manager as `terramolder pack.tsc`.
#include <string>
#include <vector>

namespace terra {

constexpr const char* kPackMimeType = "application/x-terramolder-pack";

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; empty when neither is
// known. Ends without '/'.
std::string UserDataFolder();

// The texts written, for the given executable.
std::string PackMimeInfo();
std::string DesktopEntry(const std::string& executable);
// The executable as one argument of an Exec line: quoted, with the characters the desktop entry
// format reserves escaped. Empty when the path cannot be written there (a control character).
std::string DesktopExecArgument(const std::string& path);

struct FileTypeRegistration {
  std::vector<std::string> written;  // files that were new or changed
  std::vector<std::string> ran;      // the cache updaters run, by name
  std::string problem;               // why nothing could be written; empty when all went well
};

// Writes both files under dataFolder (applications/terramolder.desktop,
// mime/packages/terramolder.xml), each only when its text differs, and then runs
// update-mime-database and update-desktop-database over those folders when something changed
// and they are found on PATH: as argument vectors, never through a shell, their output dropped.
// Every failure is left quiet except in the result: registration must never stop the editor.
FileTypeRegistration RegisterFileType(const std::string& executable, const std::string& dataFolder);

// What the editor calls at start: nothing when TERRAMOLDER_NO_REGISTER is 1 or no data folder is
// known, else RegisterFileType for the running executable under UserDataFolder().
FileTypeRegistration RegisterFileTypeAtStart();

}  // namespace terra

#pragma once
// The editor's start: the command line, the windows, the core's start-up, the pack named on the
// command line, the file-type registration, and the screenshot mode.
//
//   terramolder [pack.tsc]
//   terramolder --screenshot out.png [pack.tsc]
#include <string>

namespace terra::qt {

struct EditorArguments {
  std::string pack;        // the pack to open: the words that are no option, joined by blanks
  std::string screenshot;  // where --screenshot writes the picture of the main window
  bool help = false;
  std::string error;       // a command line that cannot be followed
};

EditorArguments ParseEditorArguments(int argc, char** argv);

// Runs the editor to its end; returns the process's exit status.
int RunEditor(int argc, char** argv);

}  // namespace terra::qt

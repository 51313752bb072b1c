#pragma once
// The application as the pack subcommands start it: the composition root with a small device
// whose textures the pack's programs upload into (height maps read them back), and a Ui that
// prints what a window would have shown.
#include <string>

#include "app/project_files.h"
#include "app/startup.h"
#include "platform/ui.h"

namespace terra::cli {

struct LoadedProject {
  HeadlessUi ui;
  Application app;

  LoadedProject();
  // Loads a pack with its textures; returns an empty string or the message. Commands that need
  // no pixel (export, stats) take the programs without running them.
  std::string Load(const std::string& path, bool runPrograms = true);
};

}  // namespace terra::cli

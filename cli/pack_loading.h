#pragma once
// The application as the pack subcommands start it: the composition root with a device of the
// view's size (the pack's programs upload into its textures, height maps read them back, and a
// RenderScene command draws a frame on it), a clock that stands still unless a command moves it,
// and a Ui that prints what a window would have shown.
#include <string>

#include "app/project_files.h"
#include "app/startup.h"
#include "platform/clock.h"
#include "platform/ui.h"

namespace terra::cli {

struct LoadedProject {
  HeadlessUi ui;
  // The animation clock of every frame drawn, also inside a load: the same picture on every run.
  ManualClock clock;
  Application app;

  LoadedProject();
  // Loads a pack with its textures; returns an empty string or the message. Commands that need
  // no pixel (export, stats) take the programs without running them.
  std::string Load(const std::string& path, bool runPrograms = true);
};

}  // namespace terra::cli

#include "cli/pack_loading.h"

namespace terra::cli {

LoadedProject::LoadedProject() {
  ui.echoToStderr = true;
  StartOptions options;
  options.deviceThreads = 0;  // the process's thread budget; the picture is the same for any count
  options.clock = &clock;
  StartUp(app, ui, options);
}

std::string LoadedProject::Load(const std::string& path, bool runPrograms) {
  if (auto refused = LoadPack(app, path, ui, true, runPrograms)) return refused->message;
  return {};
}

}  // namespace terra::cli

#include "cli/pack_loading.h"

namespace terra::cli {

LoadedProject::LoadedProject() {
  ui.echoToStderr = true;
  StartOptions options;
  // The back buffer is never drawn into here; the device only holds the slot textures.
  options.deviceWidth = 64;
  options.deviceHeight = 64;
  options.deviceThreads = 1;
  StartUp(app, ui, options);
}

std::string LoadedProject::Load(const std::string& path, bool runPrograms) {
  if (auto refused = LoadPack(app, path, ui, true, runPrograms)) return refused->message;
  return {};
}

}  // namespace terra::cli

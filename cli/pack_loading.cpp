#include "cli/pack_loading.h"

namespace terra::cli {

LoadedProject::LoadedProject() {
  ui.echoToStderr = true;
  StartOptions options;
  options.deviceThreads = 0;  // the process's thread budget; the picture is the same for any count
  options.clock = &clock;
  StartUp(app, ui, options);
  // The command line has no texture view: a listing run's layers still go to the slot textures
  // (scenes and height maps read them), but drawing each one into a window nobody sees is left
  // out, and with it its cost in the time `texture` reports. No layer or texture changes.
  app.textures->hooks.previewAndUpload = app.textures->hooks.upload;
}

std::string LoadedProject::Load(const std::string& path, bool runPrograms) {
  if (auto refused = LoadPack(app, path, ui, true, runPrograms)) return refused->message;
  return {};
}

}  // namespace terra::cli

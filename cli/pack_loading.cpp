#include "cli/pack_loading.h"

#include "persist/pack.h"
#include "platform/file_io.h"
#include "texgen/texture_upload.h"

namespace terra::cli {

LoadedProject::LoadedProject() {
  ui.echoToStderr = true;
  StartUp(app, ui, "");
  // The back buffer is never drawn into here; the device only holds the slot textures.
  DeviceOptions options;
  options.width = 64;
  options.height = 64;
  options.threads = 1;
  device.reset(CreateDevice(options));
  if (device) InstallTextureUpload(*app.textures, *device);
}

LoadedProject::~LoadedProject() { ReleaseSlotTextures(*app.textures); }

Project LoadedProject::View() {
  return Project{app.editor, *app.scenes, *app.materials, *app.cameras, *app.track, *app.textures,
                 app.workspace.fontBitmap.data(), app.workspace.programFolder};
}

std::string LoadedProject::Load(const std::string& path) {
  Project p = View();
  app.textures->sourceFolder = FolderOf(path);  // LoadTGA looks beside the pack first
  if (auto refused = ReadPack(path, true, p, ui)) return refused->message;
  return {};
}

}  // namespace terra::cli

#pragma once
// A whole project for the pack subcommands: the application's tables, a small software device
// whose textures the pack reader uploads into (height maps read them back), and the Project view
// the persist functions take.
#include <memory>
#include <string>

#include "app/startup.h"
#include "persist/project.h"
#include "platform/ui.h"
#include "render/device_ops.h"

namespace terra::cli {

struct LoadedProject {
  HeadlessUi ui;
  Application app;
  DevicePtr device;

  LoadedProject();
  ~LoadedProject();
  Project View();
  // Loads a pack with its textures; returns an empty string or the message.
  std::string Load(const std::string& path);
};

}  // namespace terra::cli

#pragma once
// The headless part of start-up, shared by the editor, the command-line tool and the tests.
#include <memory>
#include <string>

#include "app/editor_state.h"
#include "geometry/object_record.h"
#include "render/camera_slots.h"
#include "render/materials.h"
#include "render/track.h"
#include "texgen/texture_program.h"

namespace terra {

struct Ui;

// Everything the process owns. Later subsystems add their tables here.
struct Application {
  EditorState editor;
  Workspace workspace;
  std::unique_ptr<TextureWorkspace> textures = std::make_unique<TextureWorkspace>();
  std::unique_ptr<SceneTables> scenes = std::make_unique<SceneTables>();
  std::unique_ptr<MaterialTable> materials = std::make_unique<MaterialTable>();
  std::unique_ptr<CameraSlots> cameras = std::make_unique<CameraSlots>();
  std::unique_ptr<TrackTable> track = std::make_unique<TrackTable>();
};

// Start values of the camera, the workspace blocks, the font, empty texture slots. A missing or
// short font file is reported through ui once; start-up goes on and text draws nothing then.
// Returns false when the font could not be read.
bool StartUp(Application& app, Ui& ui, const std::string& programFolder);

// Reads the font file named by editor.fontFile from the program folder into fontBitmap.
// Returns an empty string on success, else the message.
std::string ReadFont(Application& app);

}  // namespace terra

#pragma once
// A project over heap tables for the fuzz targets: one per process, reused by every input (each
// reader either commits a whole file or leaves the project as it was, so reuse is itself a test).
#include <array>
#include <memory>

#include "persist/project.h"
#include "platform/page_block.h"

namespace terra::fuzz {

struct FuzzProject {
  EditorState editor;
  std::unique_ptr<SceneTables> scenes = std::make_unique<SceneTables>();
  std::unique_ptr<MaterialTable> materials = std::make_unique<MaterialTable>();
  std::unique_ptr<CameraSlots> cameras = std::make_unique<CameraSlots>();
  std::unique_ptr<TrackTable> track = std::make_unique<TrackTable>();
  std::unique_ptr<TextureWorkspace> textures = std::make_unique<TextureWorkspace>();
  std::array<uint8_t, kFontBytes> font{};
  PageBlock layers{kLayerStackBytes};
  PageBlock scratch{kScratchBufferBytes};

  FuzzProject() {
    AttachBlocks(*textures, layers.data(), layers.size(), scratch.data(), scratch.size());
    textures->fontBitmap = font.data();
    EmptyAllSlots(*textures);
  }
  Project View() {
    // No font file is ever found here: the folder does not exist.
    return Project{editor, *scenes, *materials, *cameras, *track, *textures, font.data(),
                   "/nonexistent/"};
  }
};

inline FuzzProject& Shared() {
  static FuzzProject* p = new FuzzProject;
  return *p;
}

}  // namespace terra::fuzz

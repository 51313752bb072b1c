#pragma once
// What a complex pack holds, as references to the live tables. The pack reader parses into a
// fresh staging copy of these (on the heap: the scene tables alone are megabytes) and commits it
// only when the whole file made sense.
#include <cstdint>
#include <string>

#include "app/editor_state.h"
#include "geometry/object_record.h"
#include "render/camera_slots.h"
#include "render/materials.h"
#include "render/track.h"
#include "texgen/texture_program.h"

namespace terra {

struct Project {
  EditorState& editor;  // scene and object counts, selections, camera, pack path, font name
  SceneTables& scenes;
  MaterialTable& materials;
  CameraSlots& cameras;
  TrackTable& track;
  TextureWorkspace& textures;
  uint8_t* fontBitmap = nullptr;  // kFontBytes; re-read when a pack names its font
  std::string programFolder;      // where the font file is read from (ends in '/')
};

// A file refused by a reader: the message names the file and the first thing wrong,
// e.g. "demo.tsc: section:materials missing".
struct ReadError {
  std::string message;
};

// Save commands append their extension when the chosen name does not contain it anywhere (so a
// name ending in ".tsc.bak" keeps its name).
std::string WithExtension(const std::string& name, const std::string& extension);

// The largest material index used by any object of any scene, and the largest texture slot
// referenced by any object or by materials 0 .. that index (displacement map, stage 1 and 2).
struct UsedRange {
  int lastMaterial = 0;
  int lastTextureSlot = 0;
};
UsedRange UsedMaterialsAndSlots(const EditorState& editor, const SceneTables& scenes,
                                const MaterialTable& materials);

}  // namespace terra

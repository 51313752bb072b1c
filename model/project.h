#pragma once
// The project: everything a pack stores, as one value. It can be copied (undo snapshots, merges,
// staged reads), compared and written without a device, a panel or a cursor: selections and view
// modes belong to the editing session (app/session.h), layers and device textures to the
// interpreter and the device.
//
// About 17 MB: always on the heap (NewProject()).
#include <cstdint>
#include <memory>

#include "model/camera_slots.h"
#include "model/materials.h"
#include "model/scene.h"
#include "model/texture_slots.h"
#include "model/track.h"

namespace terra {

constexpr int kFontNameBytes = 100;

struct Project {
  uint8_t sceneCount = 1;                // scenes 0 .. sceneCount - 1 are in use (1..64)
  uint8_t objectCount[kMaxScenes] = {};  // per scene, objects in use; 255 is a full scene
  SceneTables scenes;
  MaterialTable materials;
  CameraSlots cameras;
  TrackTable track;
  TextureSlot slots[kTextureSlotCount];
  char fontFile[kFontNameBytes] = "micra.wbmp";  // the bitmap font's file name, stored in packs

  bool operator==(const Project&) const = default;
};

inline std::unique_ptr<Project> NewProject() { return std::make_unique<Project>(); }

// The largest material index used by any object of any scene, and the largest texture slot
// referenced by any object or by materials 0 .. that index (displacement map, stage 1 and 2).
struct UsedRange {
  int lastMaterial = 0;
  int lastTextureSlot = 0;
};
UsedRange UsedMaterialsAndSlots(const Project& project);

}  // namespace terra

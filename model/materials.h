#pragma once
// The material table: 256 device materials with the extras the renderer and the height-mapped
// primitives read (two extra texture stages, a displacement map and its depth) and a name.
// Materials also colour lights and fog. Plain data; the pack, the scene layer files, the header
// export and the timeline read and write it.
#include <cstdint>

#include "device/device_ops.h"

namespace terra {

constexpr int kMaterialCount = 256;
// Packs, material files and the export store materials 0..254; material 255 is never saved.
constexpr int kStoredMaterialCount = 255;
constexpr int kMaterialNameBytes = 100;

// Combination types of the extra stages 1 and 2.
enum MaterialStageType : uint8_t {
  kStageDisabled = 0,
  kStageAddReflection = 1, kStageSubtractReflection = 2, kStageModulateReflection = 3,
  kStageAddSphereMap = 4, kStageSubtractSphereMap = 5, kStageModulateSphereMap = 6,
  kStageAddUv = 7, kStageSubtractUv = 8, kStageModulateUv = 9,
  kStageBumpEnvironment = 10,  // stage 1 only
  kStageDisplacementSampler = 11,  // stage 1 only
};

struct MaterialRecord {
  // Colour components 0..1 as edited (stored x 64); alphas and emissive are never edited.
  DeviceMaterial material;
  uint8_t stage1Slot = 0;
  uint8_t stage1Type = 0;
  uint8_t stage2Slot = 0;
  uint8_t stage2Type = 0;
  int32_t displaceDepth = 0;
  int32_t displaceSlot = 0;  // a texture slot number, 0..255
  char materialName[kMaterialNameBytes] = {};  // NUL-terminated
  bool operator==(const MaterialRecord&) const = default;
};

struct MaterialTable {
  MaterialRecord materials[kMaterialCount];
  bool operator==(const MaterialTable&) const = default;
};

}  // namespace terra

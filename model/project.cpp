/*
 * Finds how far into the material and texture tables a project reaches, taking objects first
 * because their highest material bounds the second scan.
 */
#include "model/project.h"

#include <algorithm>

namespace terra {

UsedRange UsedMaterialsAndSlots(const Project& p) {
  UsedRange u;
  const int sceneCount = std::min<int>(p.sceneCount, kMaxScenes);
  for (int s = 0; s < sceneCount; ++s) {
    for (int o = 0; o < p.objectCount[s]; ++o) {
      const ObjectRecord& ob = p.scenes.objects[s][o];
      u.lastMaterial = std::max<int>(u.lastMaterial, ob.material);
      u.lastTextureSlot = std::max<int>(u.lastTextureSlot, ob.textureSlot);
    }
  }
  // Materials below the highest index count even if no object uses them; without objects, material
  // 0 is still scanned.
  for (int m = 0; m <= u.lastMaterial && m < kMaterialCount; ++m) {
    const MaterialRecord& r = p.materials.materials[m];
    u.lastTextureSlot = std::max({u.lastTextureSlot, static_cast<int>(r.displaceSlot),
                                  static_cast<int>(r.stage1Slot), static_cast<int>(r.stage2Slot)});
  }
  return u;
}

}  // namespace terra

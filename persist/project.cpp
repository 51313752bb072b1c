#include "persist/project.h"

#include <algorithm>

namespace terra {

std::string WithExtension(const std::string& name, const std::string& extension) {
  if (name.find(extension) != std::string::npos) return name;
  return name + extension;
}

UsedRange UsedMaterialsAndSlots(const EditorState& editor, const SceneTables& scenes,
                                const MaterialTable& materials) {
  UsedRange u;
  const int sceneCount = std::min<int>(editor.sceneCount, kMaxScenes);
  for (int s = 0; s < sceneCount; ++s) {
    for (int o = 0; o < editor.objectCount[s]; ++o) {
      const ObjectRecord& ob = scenes.objects[s][o];
      u.lastMaterial = std::max<int>(u.lastMaterial, ob.material);
      u.lastTextureSlot = std::max<int>(u.lastTextureSlot, ob.textureSlot);
    }
  }
  for (int m = 0; m <= u.lastMaterial && m < kMaterialCount; ++m) {
    const MaterialRecord& r = materials.materials[m];
    u.lastTextureSlot = std::max({u.lastTextureSlot, static_cast<int>(r.displaceSlot),
                                  static_cast<int>(r.stage1Slot), static_cast<int>(r.stage2Slot)});
  }
  return u;
}

}  // namespace terra

#pragma once
// The scene_meshes target's run, shared with the test that replays its kept inputs: a scene
// layer read into scene 0, its clones expanded and every object built as the renderer builds
// them before a draw (the actions and layers run their stacks and make no mesh), through the
// mesh command's camera at the origin looking along -z.
//
// The builds are kept small here, not in the reader: grids are at most 12 x 12, a master has at
// most 8 copies and a stack at most 8 modifiers, and objects whose points times the modifier
// steps over their control chain would exceed a budget are not built.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string_view>

#include "fuzz/digest.h"
#include "geometry/camera.h"
#include "geometry/clones.h"
#include "geometry/mesh_builder.h"
#include "geometry/modifiers.h"
#include "persist/project.h"
#include "persist/scene_layer.h"
#include "texgen/texture_upload.h"

namespace terra::fuzz {

class SceneMeshesRun {
 public:
  static constexpr int kGridCap = 12;
  static constexpr int kCloneCap = 8;
  static constexpr int kModifierCap = 8;
  static constexpr int64_t kStepBudget = 1 << 17;
  // Height maps: an object's material picks slot material & 3 and, from a table that includes
  // the extremes a material file may hold, the depth. Slot 2 is a render target (read as flat).
  static constexpr int kPictureSlots = 2;  // slot k holds a (32 << k) x (32 << k) picture
  static constexpr int32_t kDepths[8] = {0, 1, -1, 64, -300, 4096, INT32_MAX, INT32_MIN};

  // The picture of slot k, row by row `pitch` pixels apart.
  static void FillPicture(uint32_t* pixels, int pitch, int size) {
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        pixels[y * pitch + x] = 0xFF000000u | static_cast<uint32_t>((x * 37 + y * 11) & 0xFF) * 0x010101u;
  }

  // textures: slots 0 .. kPictureSlots - 1 hold the pictures FillPicture makes, the others none.
  explicit SceneMeshesRun(const SlotTextures* textures) {
    project_->slots[2].type = 1;
    env_.camera[kCamAimZ] = -100;
    env_.rotation = SetupCamera(env_.camera);
    env_.animTime = 1.5;
    env_.slots = project_->slots;
    env_.textures = textures;
    env_.displacement = {nullptr, [](const void*, int material, int32_t* slot, int32_t* depth) {
                           *slot = material & 3;
                           *depth = kDepths[(material >> 2) & 7];
                         }};
  }

  // 0 when the layer is refused, else a digest of every mesh built.
  uint64_t Run(std::string_view text) {
    Project& p = *project_;
    SceneTables& tables = p.scenes;
    // Records past the file's count keep what they held: start each input from an empty scene.
    std::fill(std::begin(tables.objects[0]), std::end(tables.objects[0]), ObjectRecord{});
    std::fill(std::begin(tables.clones[0]), std::end(tables.clones[0]), CloneRecord{});
    std::fill(std::begin(tables.stacks[0]), std::end(tables.stacks[0]), ModifierStack{});
    p.objectCount[0] = 0;
    if (ReadSceneLayerText(text, "fuzz.tsl", 0, p)) return 0;

    for (int i = 0; i < kObjectSlots; ++i) {
      ObjectRecord& o = tables.objects[0][i];
      o.gridU = std::min<uint8_t>(o.gridU, kGridCap);
      o.gridV = std::min<uint8_t>(o.gridV, kGridCap);
      CloneRecord& c = tables.clones[0][i];
      c.cloneCount = std::min<uint8_t>(c.cloneCount, kCloneCap);
      ModifierStack& m = tables.stacks[0][i];
      m.count = std::min<uint8_t>(m.count, kModifierCap);
    }
    const int count = p.objectCount[0];
    ExpandClonesIn(tables, 0, count);

    MeshBuilder& b = *builder_;
    b.loftTilt = 0;  // the one value a build takes from the one before, as a fresh builder has it
    uint64_t h = Digest(&count, sizeof count);
    int64_t steps = 0;
    for (int i = 0; i < count; ++i) {
      const ObjectRecord& o = tables.objects[0][i];
      const int64_t cost = GridPoints(o) * (1 + ControlChainSteps(tables, 0, i));
      if (steps + cost > kStepBudget) continue;
      steps += cost;
      BuildObjectMeshAt(b, tables, 0, i, env_);
      const int32_t built[4] = {i, b.vertexCount, b.triangleCount, b.timeSpeed};
      h = Digest(built, sizeof built, h);
      h = Digest(b.vertices.get(), sizeof(MeshVertex) * std::max(b.vertexCount, 0), h);
    }
    return h | 1;
  }

 private:
  static int64_t GridPoints(const ObjectRecord& o) {
    const int64_t points = (o.gridU + 1) * (o.gridV + 1);
    return TypeIsSixFace(o.type) ? 6 * points : points;
  }

  std::unique_ptr<Project> project_ = NewProject();
  std::unique_ptr<MeshBuilder> builder_ = std::make_unique<MeshBuilder>();
  MeshEnvironment env_;
};

}  // namespace terra::fuzz

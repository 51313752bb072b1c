// Scene layer, then its clones expanded and every object built as the renderer builds them
// before a draw (the actions and layers run their stacks and make no mesh), through the mesh
// command's camera at the origin looking along -z.
//
// The builds are kept small here, not in the reader: grids are at most 12 x 12, a master has at
// most 8 copies and a stack at most 8 modifiers, and objects whose points times the modifier
// steps over their control chain would exceed a budget are not built.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string_view>

#include "geometry/camera.h"
#include "geometry/clones.h"
#include "geometry/mesh_builder.h"
#include "geometry/modifiers.h"
#include "persist/project.h"
#include "persist/scene_layer.h"
#include "texgen/texture_upload.h"

// The builder reads height maps through a texture lock. The device is not part of the fuzz
// build; these textures are plain pictures whose lock hands out their pixels.
namespace terra {
bool DeviceTexture::LockRect(uint32_t level, LockedRect* out, const Rect*, uint32_t) {
  if (level != 0 || !out || !level0.pixels || level0.locked) return false;
  level0.locked = true;
  out->pitch = level0.pitch;
  out->bits = level0.pixels;
  return true;
}
bool DeviceTexture::UnlockRect(uint32_t level) {
  if (level != 0 || !level0.locked) return false;
  level0.locked = false;
  return true;
}
}  // namespace terra

namespace {

constexpr int kGridCap = 12;
constexpr int kCloneCap = 8;
constexpr int kModifierCap = 8;
constexpr int64_t kStepBudget = 1 << 17;

// Height maps: slot 0 a 32 x 32 picture, slot 1 a 64 x 64 one, slot 2 a render target (read as
// flat), slot 3 without a texture. An object's material picks the slot and, from a table that
// includes the extremes a material file may hold, the depth.
constexpr int32_t kDepths[8] = {0, 1, -1, 64, -300, 4096, INT32_MAX, INT32_MIN};

struct Scene {
  std::unique_ptr<terra::Project> project = terra::NewProject();
  std::unique_ptr<terra::MeshBuilder> builder = std::make_unique<terra::MeshBuilder>();
  terra::SlotTextures* textures = new terra::SlotTextures();  // kept: its release needs the device
  terra::DeviceTexture pictures[2];
  terra::MeshEnvironment env;

  Scene() {
    for (int k = 0; k < 2; ++k) {
      terra::DeviceTexture& t = pictures[k];
      t.size = 32 << k;
      t.storage = std::make_unique<uint32_t[]>(static_cast<size_t>(t.size) * t.size);
      for (int i = 0; i < t.size * t.size; ++i)
        t.storage[i] = 0xFF000000u | static_cast<uint32_t>((i * 37 + (i >> 5) * 11) & 0xFF) * 0x010101u;
      t.level0.width = t.level0.height = t.size;
      t.level0.pitch = 4 * t.size;
      t.level0.pixels = t.storage.get();
      t.level0.container = &t;
      textures->texture[k] = &t;
    }
    project->slots[2].type = 1;
    env.camera[terra::kCamAimZ] = -100;
    env.rotation = terra::SetupCamera(env.camera);
    env.animTime = 1.5;
    env.slots = project->slots;
    env.textures = textures;
    env.displacement = {nullptr, [](const void*, int material, int32_t* slot, int32_t* depth) {
                          *slot = material & 3;
                          *depth = kDepths[(material >> 2) & 7];
                        }};
  }
};

int64_t GridPoints(const terra::ObjectRecord& o) {
  const int64_t points = (o.gridU + 1) * (o.gridV + 1);
  return terra::TypeIsSixFace(o.type) ? 6 * points : points;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scene* s = new Scene();
  terra::Project& p = *s->project;
  terra::SceneTables& tables = p.scenes;
  // Records past the file's count keep what they held: start each input from an empty scene.
  std::fill(std::begin(tables.objects[0]), std::end(tables.objects[0]), terra::ObjectRecord{});
  std::fill(std::begin(tables.clones[0]), std::end(tables.clones[0]), terra::CloneRecord{});
  std::fill(std::begin(tables.stacks[0]), std::end(tables.stacks[0]), terra::ModifierStack{});
  p.objectCount[0] = 0;
  if (terra::ReadSceneLayerText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.tsl",
                                0, p))
    return 0;

  for (int i = 0; i < terra::kObjectSlots; ++i) {
    terra::ObjectRecord& o = tables.objects[0][i];
    o.gridU = std::min<uint8_t>(o.gridU, kGridCap);
    o.gridV = std::min<uint8_t>(o.gridV, kGridCap);
    terra::CloneRecord& c = tables.clones[0][i];
    c.cloneCount = std::min<uint8_t>(c.cloneCount, kCloneCap);
    terra::ModifierStack& m = tables.stacks[0][i];
    m.count = std::min<uint8_t>(m.count, kModifierCap);
  }
  const int count = p.objectCount[0];
  terra::ExpandClonesIn(tables, 0, count);

  int64_t steps = 0;
  for (int i = 0; i < count; ++i) {
    const terra::ObjectRecord& o = tables.objects[0][i];
    const int64_t cost = GridPoints(o) * (1 + terra::ControlChainSteps(tables, 0, i));
    if (steps + cost > kStepBudget) continue;
    steps += cost;
    terra::BuildObjectMeshAt(*s->builder, tables, 0, i, s->env);
  }
  return 0;
}

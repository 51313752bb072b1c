// Meshes kept from frame to frame: every frame draws the bytes a full rebuild in draw order would
// (the renderer without kept meshes, object by object on one thread), and the first frame after a
// change builds only the objects whose inputs changed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "device/soft_device/call_log.h"
#include "headless_core.h"
#include "render/frame_renderer.h"
#include "texgen/texture_program.h"
#include "texgen/texture_upload.h"
#include "test_paths.h"

namespace terra::test {
namespace {

constexpr int kMapSlot = 4;

struct Scene : HeadlessCore {
  explicit Scene(bool keepMeshes) {
    if (!keepMeshes) r.meshes.budgetBytes = 0;
    r.builder->SetThreads(4);  // grids of several rows may be spread over threads as well
    Build();
  }
  ObjectRecord& Add(uint8_t type, int16_t x, int16_t y, int16_t z) { return HeadlessCore::Add(0, type, x, y, z); }
  void Modifier(int object, uint8_t kind, int16_t mx, int16_t my, int16_t mz, int16_t p2, int16_t p1) {
    ModifierStack& s = p.scenes.stacks[0][object];
    s.modifiers[s.count++] = ModifierRecord{mx, my, mz, p2, p1, kind};
  }
  // One of most things a build reads: stacks that animate and that set the time speed, control
  // links, clones, a height map, lofts that leave and take the carried tilt, a box, blending.
  void Build() {
    p.sceneCount = 2;
    Add(kTypeSphere, 0, 0, 640);                        // 0
    Modifier(0, kModTwistY, 0, 0, 0, 128, 32);
    ObjectRecord& moon = Add(kTypeSphere, 200, 0, 640);  // 1: follows 0
    moon.controlObject = 0;
    moon.controlKind = 1;
    Add(kTypeTorus, -200, 100, 700);                    // 2: animates
    Modifier(2, kModAnimaSin, 0, 0, 0, 64, 16);
    Modifier(2, kModBreath, 0, 0, 0, 96, 20);
    ObjectRecord& land = Add(kTypeLandscape, 0, -150, 900);  // 3: the height map
    land.material = 7;
    land.gridU = land.gridV = 24;
    // 4 takes the tilt that 5 leaves, one frame later; 5 is big enough to be built on its own
    // with its rows spread while the rest are built side by side.
    ObjectRecord& takes = Add(kTypeTubeWithLoft2, -100, 100, 800);  // 4
    takes.gridV = 1;
    Modifier(4, kModEmpty, 0, 0, 0, 200, 0);
    Modifier(4, kModEmpty, 0, 40, 60, 200, 0);
    ObjectRecord& leaves = Add(kTypeTubeWithLoft2, 100, 100, 800);  // 5
    leaves.gridU = 255;
    leaves.gridV = 4;
    for (int k = 0; k < 3; ++k) Modifier(5, kModEmpty, 0, static_cast<int16_t>(k * 30), static_cast<int16_t>(k * 40), 256, 0);
    ObjectRecord& box = Add(kTypeCube, 0, 200, 1000);  // 6: sets the time speed, blended
    box.gridU = box.gridV = 6;
    box.blend = 1;
    Modifier(6, kModTimeSpeed, 0, 0, 0, 300, 0);
    Add(kTypeFlat, 300, -100, 700);                     // 7: a clone master, 8 and 9 its copies
    p.scenes.clones[0][7] = CloneRecord{13, 2, 64, 77};
    Add(kTypeFlat, 0, 0, 0);
    Add(kTypeFlat, 0, 0, 0);

    MaterialRecord& ground = p.materials.materials[7];
    ground.displaceSlot = kMapSlot;
    ground.displaceDepth = 40;
    p.slots[kMapSlot].size = 32;
    app.textures->currentSize = 32;
    CreateSlotTexture(*app.slotTextures, *app.textures, kMapSlot, 0);
    Paint(3);
  }
  // Fills the height map with a pattern of the seed.
  void Paint(int seed) {
    DeviceTexture* t = app.slotTextures->texture[kMapSlot];
    LockedRect l;
    ASSERT_TRUE(t->LockRect(0, &l, nullptr, kLockDiscard));
    for (int y = 0; y < t->size; ++y)
      for (int x = 0; x < t->size; ++x)
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(l.bits) + y * l.pitch)[x] =
            static_cast<uint32_t>((x * seed + y * 7) & 0xFF);
    t->UnlockRect(0);
  }
  // The vertex bytes of every draw of one view, in order.
  std::vector<uint8_t> Draw() {
    CallLog log;
    r.device->SetCallLog(&log);
    DrawView(r);
    r.device->SetCallLog(nullptr);
    std::vector<uint8_t> bytes;
    for (const DeviceCall& c : log.calls)
      if (c.kind == DeviceCall::kDraw) bytes.insert(bytes.end(), log.data.begin() + static_cast<long>(c.offset),
                                                    log.data.begin() + static_cast<long>(c.offset + c.bytes));
    return bytes;
  }
};

struct Step {
  const char* name;
  std::function<void(Scene&)> edit;
  int built;  // objects the frame after the edit builds (-1: not checked)
};

// Every object of the scene is built when its inputs change: 10 objects.
const std::vector<Step>& Steps() {
  static const std::vector<Step> steps = {
      {"the first frame", [](Scene&) {}, 10},
      {"the second: the loft that takes the tilt sees the one the first frame left", [](Scene&) {}, 1},
      {"nothing changed", [](Scene&) {}, 0},
      {"an object moved", [](Scene& s) { s.p.scenes.objects[0][2].x += 5; }, 1},
      {"a modifier of a controlling object", [](Scene& s) { s.p.scenes.stacks[0][0].modifiers[0].p1 = 40; }, 2},
      {"the clock: only the animating object", [](Scene& s) { s.clock.now += 500; }, 1},
      {"the height map's picture", [](Scene& s) { s.Paint(5); }, 1},
      {"the height map's depth", [](Scene& s) { s.p.materials.materials[7].displaceDepth = 60; }, 1},
      {"a material's colour changes no mesh", [](Scene& s) { s.p.materials.materials[7].material.ambient.r = 0.5f; }, 0},
      {"the loft that leaves the tilt", [](Scene& s) { s.p.scenes.stacks[0][5].modifiers[1].my = 80; }, 1},
      {"the next frame: the loft that takes it", [](Scene&) {}, 1},
      {"a clone master: its copies too", [](Scene& s) { s.p.scenes.objects[0][7].y += 64; }, 3},
      {"the camera: everything", [](Scene& s) { s.e.camera[kCamEyeX] = 30; }, 10},
      {"the view mode: everything", [](Scene& s) { s.e.viewMode = 1; }, 10},
      {"the same again", [](Scene&) {}, 0},
      {"four views: each quarter's own", [](Scene& s) { s.e.view.quadView = 1; }, 30},
      {"four views again", [](Scene&) {}, 0},
      {"back to one view: kept from before", [](Scene& s) { s.e.view.quadView = 0; }, 0},
      {"a layer of this scene through a slot", [](Scene& s) {
         std::copy(kStartCamera, kStartCamera + kCameraFields, s.p.cameras.slots[5]);
         ObjectRecord& layer = s.p.scenes.objects[0][s.p.objectCount[0]++];
         layer = CreationRecord(kTypeRenderScene, 0);
         layer.y = 5;
       }, -1},
      {"the layer kept", [](Scene&) {}, 0},
  };
  return steps;
}

TEST(KeptMeshes, EveryFrameDrawsTheBytesOfAFullRebuild) {
  Scene kept(true), rebuilt(false);
  for (const Step& step : Steps()) {
    SCOPED_TRACE(step.name);
    step.edit(kept);
    step.edit(rebuilt);
    const std::vector<uint8_t> a = kept.Draw(), b = rebuilt.Draw();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b) << "the kept meshes differ from a rebuild";
    // What the builds leave for the next frame, handed on by kept meshes as well.
    EXPECT_EQ(kept.r.settings.timeSpeed, rebuilt.r.settings.timeSpeed);
    EXPECT_EQ(std::memcmp(&kept.r.builder->loftTilt, &rebuilt.r.builder->loftTilt, sizeof(double)), 0);
  }
}

TEST(KeptMeshes, TheFirstFrameAfterAChangeBuildsOnlyWhatChanged) {
  Scene s(true);
  s.e.view.hideLights = 1;  // the radius aid builds a sphere of its own each frame
  for (const Step& step : Steps()) {
    SCOPED_TRACE(step.name);
    step.edit(s);
    s.r.meshes.built = 0;
    DrawView(s.r);
    if (step.built >= 0) {
      EXPECT_EQ(s.r.meshes.built, step.built);
    }
    // The box, drawn last, leaves its time speed for the next frame whether built or kept.
    EXPECT_EQ(s.r.settings.timeSpeed, 300);
  }
}

TEST(KeptMeshes, AMeshTooLargeForTheBudgetIsBuiltWhereItIsDrawn) {
  Scene kept(true), rebuilt(false);
  kept.r.meshes.budgetBytes = 100 * sizeof(MeshVertex);  // no object of the scene fits
  for (int frame = 0; frame < 2; ++frame) {
    kept.clock.now = rebuilt.clock.now = 100u * frame;
    EXPECT_TRUE(kept.Draw() == rebuilt.Draw());
  }
  EXPECT_LE(kept.r.meshes.bytes, kept.r.meshes.budgetBytes);
}

}  // namespace
}  // namespace terra::test

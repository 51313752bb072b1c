// The frame renderer through the composition root and the software device: layers, the clock,
// picking, the light pass, the material stages, the acting object types in their list position and
// RenderScene's capture.
//
// The start camera (eye at the origin, aim (0, 0, 100)) looks along world +z with world y up the
// screen and world +x to the left (the world is right-handed): an object at (0, 0, 640) stands 10
// units deep at the view's centre.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "headless_core.h"
#include "render/frame_renderer.h"
#include "render/materials_lights.h"
#include "texgen/texture_program.h"
#include "texgen/texture_upload.h"
#include "test_paths.h"

namespace terra::test {
namespace {

constexpr uint32_t kBackground = 0x787878;

struct Renderer : HeadlessCore {
  // A sphere of radius 1 at depth 10, shifted across the view by dx units.
  ObjectRecord& Ball(int scene, int material, double dx = 0, double depth = 10) {
    ObjectRecord& o = Add(scene, kTypeSphere, static_cast<int16_t>(-dx * 64), 0, static_cast<int16_t>(depth * 64));
    o.material = static_cast<uint8_t>(material);
    return o;
  }
  void Ambient(int m, float red, float green, float blue) {
    p.materials.materials[m].material.ambient = {red, green, blue, 0};
  }
  uint32_t Pixel(int x, int y) {
    DeviceSurface* s = nullptr;
    r.device->GetRenderTarget(0, &s);
    LockedRect l;
    uint32_t v = 0;
    if (s->LockRect(&l, nullptr, kLockDiscard)) {
      v = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(l.bits) + y * l.pitch)[x] & 0xFFFFFF;
      s->UnlockRect();
    }
    s->Release();
    return v;
  }
  uint32_t Centre() { return Pixel(512, 384); }
  // Pixel of a point dx units across at depth 10 (the projection's m11 is 1).
  uint32_t Across(double dx) { return Pixel(512 + static_cast<int>(dx / 10 * 512), 384); }
};

// Where a point of the world lands: the normal view looks from the eye at the aim with world y up
// the screen; the up view looks straight down from the eye with the aim's direction up the screen,
// the bottom view straight up with it down the screen.
TEST(FrameRenderer, TheViewLooksFromTheEyeAtTheAimWithWorldYUp) {
  struct Case {
    const char* name;
    int32_t viewMode;
    double eye[3], aim[3];
    double at[3];  // the ball, world units
    int x, y;      // the view pixel it covers
  };
  // At depth 10 a unit is 51.2 pixels across and up (m11 = 1, m22 = 4/3 of a 4:3 view).
  const Case cases[] = {
      {"the aim at the centre", 0, {0, 0, 0}, {0, 0, 100}, {0, 0, 10}, 512, 384},
      {"an oblique camera's aim at the centre", 0, {5, -4, -7}, {1, 2, 3}, {1, 2, 3}, 512, 384},
      {"world y up the screen", 0, {0, 0, 0}, {0, 0, 100}, {0, 3, 10}, 512, 384 - 154},
      {"world +x to the left", 0, {0, 0, 0}, {0, 0, 100}, {3, 0, 10}, 512 - 154, 384},
      {"looking along -x, +z is to the left", 0, {0, 0, 0}, {-100, 0, 0}, {-10, 0, 3}, 512 - 154, 384},
      {"up view: below the eye at the centre", 1, {0, 0, 0}, {0, 0, 100}, {0, -10, 0}, 512, 384},
      {"up view: the aim's way up the screen", 1, {0, 0, 0}, {0, 0, 100}, {0, -10, 3}, 512, 384 - 154},
      {"bottom view: above the eye at the centre", 2, {0, 0, 0}, {0, 0, 100}, {0, 10, 0}, 512, 384},
      {"bottom view: the aim's way down the screen", 2, {0, 0, 0}, {0, 0, 100}, {0, 10, 3}, 512, 384 + 154},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renderer t;
    t.Ambient(0, 1, 0, 0);
    ObjectRecord& ball = t.Add(0, kTypeSphere, static_cast<int16_t>(c.at[0] * 64),
                               static_cast<int16_t>(c.at[1] * 64), static_cast<int16_t>(c.at[2] * 64));
    ball.sizeX = ball.sizeY = ball.sizeZ = 32;  // half a unit
    for (int i = 0; i < 3; ++i) {
      t.e.camera[kCamEyeX + i] = c.eye[i] * 64;
      t.e.camera[kCamAimX + i] = c.aim[i] * 64;
    }
    t.e.viewMode = c.viewMode;
    t.e.view.hideLights = 1;
    DrawView(t.r);
    EXPECT_EQ(t.Pixel(c.x, c.y), 0xFF0000u) << std::hex << t.Pixel(c.x, c.y);
    // Mirrored about the centre the view shows nothing: the ball is where the case says, not
    // on the far side of it.
    if (c.x != 512 || c.y != 384) {
      EXPECT_EQ(t.Pixel(1024 - c.x, 768 - c.y), kBackground);
    }
  }
}

// Lights reach the device in the mesh builder's order; the device carries them into its camera
// space with the view, so a sun straight above lights the ball's top, not its front or its side.
TEST(FrameRenderer, ASunAboveLightsTheTopOfABall) {
  Renderer t;
  t.Add(0, kTypeSun, 0, 640, 0).material = 3;  // above the eye: it shines straight down
  t.p.materials.materials[3].material.diffuse = {1, 1, 1, 0};
  t.p.materials.materials[1].material.diffuse = {1, 1, 1, 0};
  ObjectRecord& ball = t.Ball(0, 1);
  ball.sizeX = ball.sizeY = ball.sizeZ = 128;  // two units
  t.e.view.hideLights = 1;
  DrawView(t.r);
  // 102 pixels is the ball's radius on the screen.
  const int top = t.Pixel(512, 384 - 90) & 0xFF, bottom = t.Pixel(512, 384 + 40) & 0xFF;
  const int left = t.Pixel(512 - 50, 384 - 50) & 0xFF, right = t.Pixel(512 + 50, 384 - 50) & 0xFF;
  EXPECT_GT(top, 150);
  EXPECT_EQ(bottom, 0);
  EXPECT_NEAR(left, right, 30) << "nor from a side (the facets alone make some 20 levels)";
  EXPECT_GT(left, 40);
}

TEST(FrameRenderer, LayersChooseTheScenesAndCameras) {
  struct Case {
    const char* name;
    int layerScene, layerCamera;  // -2: no layer object
    bool ownBallShows, layerBallShows, shiftedBallShows;
  };
  const Case cases[] = {
      {"no layer: the edited scene with the current camera", -2, 0, true, false, false},
      {"one layer: only the named scene, through its camera slot", 1, 3, false, true, false},
      {"a layer naming scene 64 is ignored", 64, 3, true, false, false},
      {"a layer naming scene -1 is ignored", -1, 3, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renderer t;
    t.Ambient(0, 1, 0, 0);
    t.Ambient(1, 0, 1, 0);
    t.Ball(0, 0);
    t.Ball(1, 1, 3);
    std::copy(kStartCamera, kStartCamera + kCameraFields, t.p.cameras.slots[3]);
    if (c.layerScene != -2) {
      ObjectRecord& l = t.Add(0, kTypeRenderScene, static_cast<int16_t>(c.layerScene),
                              static_cast<int16_t>(c.layerCamera));
      (void)l;
    }
    t.e.view.hideLights = 1;
    DrawView(t.r);
    EXPECT_EQ(t.Centre() == 0xFF0000, c.ownBallShows) << std::hex << t.Centre();
    EXPECT_EQ(t.Across(3) == 0x00FF00, c.layerBallShows) << std::hex << t.Across(3);
    EXPECT_EQ(t.e.currentScene, 0) << "the edited scene is current again";
  }
}

TEST(FrameRenderer, TwoLayersOfOneSceneDrawItTwiceIntoOneDepthBuffer) {
  Renderer t;
  t.Ambient(0, 0, 0, 1);
  t.Ball(1, 0);
  std::copy(kStartCamera, kStartCamera + kCameraFields, t.p.cameras.slots[3]);
  std::copy(kStartCamera, kStartCamera + kCameraFields, t.p.cameras.slots[4]);
  t.p.cameras.slots[4][kCamEyeX] = 4 * 64;  // eye and aim 4 units along +x: the ball shows 4 units right
  t.p.cameras.slots[4][kCamAimX] = 4 * 64;
  t.Add(0, kTypeRenderScene, 1, 3);
  t.Add(0, kTypeRenderScene, 1, 4);
  t.e.view.hideLights = 1;
  DrawView(t.r);
  EXPECT_EQ(t.Centre(), 0x0000FFu);
  EXPECT_EQ(t.Across(4), 0x0000FFu);
  EXPECT_EQ(t.Across(-4), kBackground);
  EXPECT_EQ(t.r.settings.layerCount, 2);
}

TEST(FrameRenderer, TheClockScalesTicksUnlessFrozen) {
  struct Case {
    const char* name;
    int32_t frozen, speed, origin;
    uint32_t tick;
    double want;
  };
  const double k = 0.0030679618939757347;  // pi / 1024 as a float holds it
  const Case cases[] = {
      {"normal speed", 0, 256, 0, 1024, 1024 * k},
      {"double speed less the origin", 0, 512, 100, 1000, (2000 - 100) * k},
      {"frozen keeps the time", 1, 256, 0, 5000, 7.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renderer t;
    t.r.settings.animTime = 7.0;
    t.r.settings.clockFrozen = c.frozen;
    t.r.settings.timeSpeed = c.speed;
    t.r.settings.timeOrigin = c.origin;
    t.clock.now = c.tick;
    DrawView(t.r);
    EXPECT_NEAR(t.r.settings.animTime, c.want, 1e-12);
    EXPECT_EQ(t.r.settings.frameTick, c.tick) << "the timeline's tick goes on";
    EXPECT_EQ(t.app.textures->animTime, t.r.settings.animTime);
  }
}

TEST(FrameRenderer, PickingSelectsTheObjectNumberDrawn) {
  Renderer t;
  t.Ball(0, 0, -3);
  t.Ball(0, 0, 3);
  t.e.currentObject[0] = 0;
  EXPECT_EQ(PickView(t.r, 512 + 3 * 512 / 10, 384), 1);
  EXPECT_EQ(t.e.currentObject[0], 1);
  EXPECT_EQ(PickView(t.r, 512, 384), -1) << "the background is white";
  EXPECT_EQ(t.e.currentObject[0], 1);

  // A link pick makes the picked object the current one's control object.
  t.e.view.linkPick = 1;
  EXPECT_EQ(PickView(t.r, 512 - 3 * 512 / 10, 384), 0);
  EXPECT_EQ(t.e.currentObject[0], 1);
  EXPECT_EQ(t.p.scenes.objects[0][1].controlObject, 0);
  EXPECT_EQ(t.p.scenes.objects[0][1].controlKind, 1);
  EXPECT_EQ(t.e.view.linkPick, 0);

  // Four views: the quarter holding the pixel decides; the others leave the selection alone.
  t.e.view.quadView = 1;
  t.e.currentObject[0] = 0;
  EXPECT_EQ(PickView(t.r, 768 + 3 * 256 / 10, 576), 1);
  EXPECT_EQ(t.e.currentObject[0], 1);
}

TEST(FrameRenderer, ObjectNumber254SelectsNothing) {
  Renderer t;
  for (int i = 0; i < 254; ++i) t.Add(0, kTypeClearZBuffer);
  t.Ball(0, 0);
  ASSERT_EQ(t.p.objectCount[0], 255);
  t.e.currentObject[0] = 7;
  EXPECT_EQ(PickView(t.r, 512, 384), -1);
  EXPECT_EQ(t.e.currentObject[0], 7);
}

TEST(FrameRenderer, WithoutLightsTheAmbientColourShows) {
  Renderer t;
  MaterialRecord& m = t.p.materials.materials[2];
  m.material.ambient = {0.5f, 0, 0, 0};
  m.material.diffuse = {0, 1, 0, 0};
  t.Ball(0, 2);
  t.e.view.hideLights = 1;
  DrawView(t.r);
  EXPECT_EQ(t.Centre(), 0x800000u);
}

TEST(FrameRenderer, SunAndLampBecomeLights) {
  Renderer t;
  t.Add(0, kTypeSun, 0, 0, 640);
  ObjectRecord& lamp = t.Add(0, kTypeLamp, 64, 640, 0);
  lamp.sizeX = 100;
  lamp.sizeY = 32;
  t.p.materials.materials[0].material.diffuse = {0.25f, 0.5f, 0.75f, 0};
  DrawView(t.r);
  const DeviceLight& sun = t.r.lights[0];
  EXPECT_EQ(sun.type, LightType::Directional);
  // Towards the world origin, along world -z: towards the start camera's eye. Lights are given in
  // the mesh builder's order (x', z', y'), the space the view transform turns into the device's.
  EXPECT_NEAR(sun.direction.x, 0, 1e-6);
  EXPECT_NEAR(sun.direction.y, 10, 1e-6);
  EXPECT_NEAR(sun.direction.z, 0, 1e-6);
  EXPECT_EQ(sun.diffuse, (ColorValue{0.25f, 0.5f, 0.75f, 0}));
  const DeviceLight& l = t.r.lights[1];
  EXPECT_EQ(l.type, LightType::Point);
  EXPECT_FLOAT_EQ(l.range, 1.0f);
  EXPECT_FLOAT_EQ(l.attenuation1, 0.5f);
  EXPECT_NEAR(l.position.x, -1, 1e-6);  // world +x shows to the left
  EXPECT_NEAR(l.position.y, 0, 1e-6);   // on the eye's plane of sight: no depth
  // 10 units up: y' is stored third
  EXPECT_NEAR(l.position.z, 10, 1e-6);
}

TEST(FrameRenderer, StageTwoTakesItsTypeAlsoWhenStageOneIsOff) {
  struct Case {
    const char* name;
    uint8_t type;
    uint32_t colorOp, coordinates;  // coordinates 99: not set
  };
  const Case cases[] = {
      {"off", 0, kTopDisable, 99},
      {"modulate by the reflection vector", 3, kTopModulate, kTciCameraSpaceReflectionVector},
      {"subtract by the sphere map", 5, kTopSubtract, kTciSphereMap},
      {"add by the mesh's u, v", 7, kTopAdd, 0},
      {"bump environment does nothing on stage 2", 10, 12345, 99},
      {"displacement sampler does nothing on stage 2", 11, 12345, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renderer t;
    t.Ball(0, 4);
    MaterialRecord& m = t.p.materials.materials[4];
    m.stage1Type = 0;
    m.stage2Type = c.type;
    m.stage2Slot = 3;
    Device& d = *t.r.device;
    d.SetTextureStageState(2, TextureStageState::ColorOp, 12345);
    d.SetTextureStageState(2, TextureStageState::TexCoordIndex, 99);
    t.r.drawScene = 0;
    SetupMaterialStages(t.r, 0, 0);
    EXPECT_EQ(d.GetTextureStageState(1, TextureStageState::ColorOp), kTopDisable);
    EXPECT_EQ(d.GetTextureStageState(2, TextureStageState::ColorOp), c.colorOp);
    EXPECT_EQ(d.GetTextureStageState(2, TextureStageState::TexCoordIndex), c.coordinates);
  }
}

TEST(FrameRenderer, ClearZBufferLetsLaterObjectsDrawOverEarlierOnes) {
  for (bool clear : {false, true}) {
    SCOPED_TRACE(clear ? "with a depth clear between" : "without");
    Renderer t;
    t.Ambient(0, 1, 0, 0);
    t.Ambient(1, 0, 1, 0);
    t.Ball(0, 0, 0, 5);   // near, red
    if (clear) t.Add(0, kTypeClearZBuffer);
    t.Ball(0, 1, 0, 10);  // far, green
    t.e.view.hideLights = 1;
    DrawView(t.r);
    EXPECT_EQ(t.Centre(), clear ? 0x00FF00u : 0xFF0000u);
  }
}

TEST(FrameRenderer, CopyToTextureShowsThePictureSoFarWithinTheFrame) {
  Renderer t;
  TextureWorkspace& ws = *t.app.textures;
  t.p.slots[7].type = 1;
  t.p.slots[7].size = 32;
  ws.currentSize = 32;
  CreateSlotTexture(*t.app.slotTextures, ws, 7, 1);
  t.Ambient(0, 1, 0, 0);
  t.Ambient(1, 1, 1, 1);
  ObjectRecord& wall = t.Ball(0, 0, 0, 20);  // a red ball filling the whole picture
  wall.sizeX = wall.sizeY = wall.sizeZ = 64 * 19;
  t.Add(0, kTypeCopyToTexture).textureSlot = 7;
  t.Add(0, kTypeClearZBuffer);
  ObjectRecord& screen = t.Ball(0, 1, 0, 5);
  screen.textureSlot = 7;
  t.e.view.hideLights = 1;
  DrawView(t.r);
  const uint32_t c = t.Centre();
  EXPECT_GT(c >> 16 & 0xFF, 200u) << std::hex << c;
  EXPECT_LT(c >> 8 & 0xFF, 40u) << std::hex << c;
}

TEST(FrameRenderer, FogRunsFromAThirdOfItsSizesTimesTheZoom) {
  Renderer t;
  ObjectRecord& fog = t.Add(0, kTypeFog);
  fog.sizeX = 300;
  fog.sizeY = 900;
  t.Ambient(0, 1, 0.5f, 0);
  DrawView(t.r);
  const Device& d = *t.r.device;
  EXPECT_EQ(d.GetRenderState(RenderState::FogEnable), 1u);
  EXPECT_EQ(d.GetRenderState(RenderState::FogStart), FloatState(100));
  EXPECT_EQ(d.GetRenderState(RenderState::FogEnd), FloatState(300));
  EXPECT_EQ(d.GetRenderState(RenderState::FogVertexMode), kFogLinear);
  EXPECT_EQ(d.GetRenderState(RenderState::FogColor), 0xFF8000u) << "a full channel stays 255";
}

int uploads = 0;
void CountUpload(void*, TextureWorkspace&) { ++uploads; }

TEST(FrameRenderer, CalcTextureRegeneratesOnlyWithAnimationOn) {
  for (int32_t off : {1, 0}) {
    SCOPED_TRACE(off ? "animation off" : "animation on");
    Renderer t;
    TextureWorkspace& ws = *t.app.textures;
    TextureSlot& s = t.p.slots[5];
    s.program[1].operation = kOpInvert;
    s.commandEnd = 2;
    ws.hooks.upload = CountUpload;
    ws.animationOff = off;
    uploads = 0;
    t.Add(0, kTypeCalcTexture).textureSlot = 5;
    ObjectRecord& other = t.Add(0, kTypeCalcTexture);
    other.textureSlot = 255;  // outside the table: nothing
    t.e.view.hideLights = 1;
    const int slotBefore = ws.currentSlot;
    DrawView(t.r);
    EXPECT_EQ(uploads, off ? 0 : 1);
    EXPECT_EQ(ws.currentSlot, slotBefore);
    EXPECT_EQ(t.Centre(), kBackground) << "calc texture draws nothing";
  }
}

TEST(FrameRenderer, RenderSceneCapturesUpsideDownAndKeepsAlpha) {
  struct Case {
    const char* name;
    int size;
    std::vector<int> before;  // commands before RenderScene
    uint32_t alpha;
  };
  const Case cases[] = {
      {"opaque layer", 64, {kOpClearAlfa}, 0xFF000000u},
      {"transparent layer", 64, {kOpClearAlfa, kOpInvertAlfa}, 0},
      {"the largest slot", 2048, {kOpClearAlfa}, 0xFF000000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renderer t;
    TextureWorkspace& ws = *t.app.textures;
    t.Ambient(0, 1, 0, 0);
    t.Ball(1, 0, 0, 10).y = 4 * 64;  // world +y shows up the screen: the top half of the frame
    std::copy(kStartCamera, kStartCamera + kCameraFields, t.p.cameras.slots[2]);
    TextureSlot& s = t.p.slots[3];
    s.size = c.size;
    int n = 1;
    for (int op : c.before) s.program[n++].operation = op;
    s.program[n].operation = kOpRenderScene;
    s.program[n].p[0] = 1;
    s.program[n].p[1] = 2;
    s.commandEnd = n + 1;
    t.e.currentCameraSlot = 9;
    t.e.camera[kCamZoom] = 3;
    SelectTexture(ws, 3);
    const uint32_t* layer = LayerPixels(ws.stack, c.size, n);
    ASSERT_NE(layer, nullptr);
    const int S = c.size;
    const int rowOfBall = S - 1 - (384 - 4 * 512 / 10) * S / 768;  // the frame's top row is last
    EXPECT_EQ(layer[static_cast<size_t>(rowOfBall) * S + S / 2], c.alpha | 0xFF0000u);
    EXPECT_EQ(layer[static_cast<size_t>(S - 1 - rowOfBall) * S + S / 2], c.alpha | kBackground);
    EXPECT_EQ(t.e.currentScene, 0);
    EXPECT_EQ(t.e.currentCameraSlot, 9);
    EXPECT_EQ(t.e.camera[kCamZoom], 3);
    EXPECT_EQ(t.e.view.hideLights, 0);
    EXPECT_EQ(t.r.settings.captureRequest, 0);
  }
}

TEST(FrameRenderer, TheRadiusAidLeavesEveryObjectOfAFullSceneAlone) {
  Renderer t;
  for (int i = 0; i < 255; ++i) t.Ball(0, 0, i % 5 - 2);
  ModifierStack& st = t.p.scenes.stacks[0][3];
  st.count = 1;
  st.modifiers[0].kind = kModBreath;
  st.modifiers[0].p2 = 64;
  t.e.currentObject[0] = 3;
  t.e.currentModifier = 0;
  const ObjectRecord before = t.p.scenes.objects[0][254];
  DrawView(t.r);
  EXPECT_EQ(t.p.scenes.objects[0][254], before);
  EXPECT_EQ(t.p.scenes.stacks[0][254].count, 0);
}

TEST(FrameRenderer, IndicesOutsideTheirTablesAreIgnored) {
  Renderer t;
  t.Ball(0, 5).textureSlot = 254;
  t.Add(0, kTypeCopyToTexture).textureSlot = 255;
  MaterialRecord& m = t.p.materials.materials[5];
  m.stage1Type = 7;
  m.stage1Slot = 255;
  m.stage2Type = 1;
  m.stage2Slot = 254;
  ObjectRecord& filters = t.Add(0, kTypeSetTexFilter, 9, -1, 2);
  (void)filters;
  t.Add(0, kTypeSetShadeMode, 77);
  DrawView(t.r);
  const Device& d = *t.r.device;
  EXPECT_EQ(d.GetSamplerState(0, SamplerState::MagFilter), kFilterLinear);
  EXPECT_EQ(d.GetSamplerState(2, SamplerState::MagFilter), kFilterLinear);
  EXPECT_EQ(d.GetRenderState(RenderState::ShadeMode), kShadeGouraud);
}

}  // namespace
}  // namespace terra::test

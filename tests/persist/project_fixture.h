#pragma once
// A fresh project over heap tables, with a real texture workspace, for the persistence tests;
// and the demo project that examples/demo.tsc began as (the pack has grown since: more scenes,
// every acting object type, layers over a backdrop, a gallery of stage types).
#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "app/project_files.h"
#include "app/startup.h"
#include "persist/header_export.h"
#include "persist/pack.h"
#include "platform/ui.h"
#include "test_paths.h"

namespace terra::test {

// The application as the composition root assembles it (without a device: tests that need one
// install their own hooks or device), with short names for what the tests touch.
struct ProjectFixture {
  HeadlessUi startUi;
  Application app;
  Project& project = *app.project;
  EditorState& editor = app.editor;
  SceneTables* scenes = &app.project->scenes;
  MaterialTable* materials = &app.project->materials;
  CameraSlots* cameras = &app.project->cameras;
  TrackTable* track = &app.project->track;
  char* packPath = app.editor.packPath;

  ProjectFixture() {
    StartOptions o;
    o.programFolder = BinaryPath("bin/");
    o.withDevice = false;
    StartUp(app, startUi, o);
  }

  Application& View() { return app; }
  TextureWorkspace& ws() { return *app.textures; }

  // Appends an object to scene s and returns it.
  ObjectRecord& AddObject(int s, uint8_t type) {
    if (project.sceneCount <= s) project.sceneCount = static_cast<uint8_t>(s + 1);
    ObjectRecord& o = scenes->objects[s][project.objectCount[s]++];
    o = ObjectRecord{};
    o.type = type;
    return o;
  }
  void AddModifier(int s, int object, uint8_t kind, std::initializer_list<int16_t> v) {
    ModifierStack& st = scenes->stacks[s][object];
    ModifierRecord& m = st.modifiers[st.count++];
    m = ModifierRecord{};
    m.kind = kind;
    int16_t* f[5] = {&m.mx, &m.my, &m.mz, &m.p2, &m.p1};
    int k = 0;
    for (int16_t x : v) *f[k++] = x;
  }
  // Sets slot s to a program of (operation, parameters, text) commands.
  struct Command {
    int op;
    std::initializer_list<int32_t> p;
    const char* text = "";
  };
  void SetSlot(int s, int size, const char* name, std::initializer_list<Command> program, int type = 0) {
    TextureSlot& slot = ws().slots[s];
    slot.size = size;
    slot.type = type;
    std::snprintf(slot.name, sizeof slot.name, "%s", name);
    int n = 1;
    for (const Command& c : program) {
      TextureCommand& cmd = slot.program[n++];
      cmd = TextureCommand{};
      cmd.operation = c.op;
      int k = 0;
      for (int32_t v : c.p) cmd.p[k++] = v;
      std::snprintf(cmd.text, sizeof cmd.text, "%s", c.text);
    }
    slot.commandEnd = n;
    if (ws().currentSlot == s) {
      ws().currentSize = size;
      ws().currentStep = n;
    }
  }
  MaterialRecord& Material(int m, float r, float g, float b, float power, const char* name) {
    MaterialRecord& x = materials->materials[m];
    x.material.diffuse = {r, g, b, 0};
    x.material.ambient = {r / 2, g / 2, b / 2, 0};
    x.material.specular = {1, 1, 1, 0};
    x.material.power = power;
    std::snprintf(x.materialName, sizeof x.materialName, "%s", name);
    return x;
  }
};

// A small real project: three scenes; spheres, tubes, a landscape with a displacement map, a
// cube, a torus, lights, a render-scene layer, a fog; modifier stacks, clones and control links;
// materials with stages; camera slots; a short track; textures from every operation group.
inline void BuildDemoProject(ProjectFixture& f) {
  f.project.sceneCount = 1;
  // Textures.
  f.SetSlot(0, 256, "stone", {{kOpClouds, {40, 7, 64}}, {kOpEmboss, {}}, {kOpScaleColor, {200, 180, 150}}});
  f.SetSlot(1, 128, "plasma", {{kOpPlasm, {128, 0, 128, 64}}, {kOpTwirl, {128, 128, 128, 192, 128}},
                              {kOpSinColor, {64, 128, 192, 32}}});
  f.SetSlot(2, 128, "cells", {{kOpCells, {3, 100, 32, 64}}, {kOpBlur, {2, 0}}, {kOpSharpen, {}},
                             {kOpInvert, {}}});
  f.SetSlot(3, 64, "logo", {{kOpLGradient, {255, 200, 0, 0, 0, 64}},
                           {kOpBox, {128, 64, 200, 40, 32, 32, 32}},
                           {kOpDrwTxt, {20, 100, 16}, "TERRA, END"},
                           {kOpMixer, {1, 3, 128, 128, 0}}});
  f.SetSlot(4, 128, "height map end", {{kOpCircle, {128, 128, 90, 255, 255, 255}},
                                       {kOpBlur, {4, 0}},
                                       {kOpSinDistort, {16, 32, 16, 32}}});
  f.SetSlot(5, 128, "animated", {{kOpChessField, {31, 31}}, {kOpSetTxBase, {0, 0, 128, 0, 0, 0, 0}},
                                 {kOpSetTxAmp, {0, 0, 64, 0, 0, 0, 0}},
                                 {kOpSinAnimP, {3}}, {kOpRotorZoom, {128, 128, 0, 64, 64, 64}}});
  f.SetSlot(6, 128, "view", {{kOpRenderScene, {1, 2}}, {kOpAdjustColor, {10, 20, 30}}});
  f.SetSlot(7, 256, "target", {}, 1);
  f.SetSlot(9, 64, "", {});

  // Materials.
  f.Material(0, 1.0f, 1.0f, 1.0f, 12.7f, "white");
  MaterialRecord& chrome = f.Material(1, 0.8f, 0.8f, 0.9f, 40, "chrome");
  chrome.stage1Type = kStageAddSphereMap;
  chrome.stage1Slot = 1;
  MaterialRecord& ground = f.Material(2, 0.5f, 0.45f, 0.3f, 5, "ground");
  ground.displaceSlot = 4;
  ground.displaceDepth = 48;
  ground.stage1Type = kStageModulateUv;
  ground.stage1Slot = 2;
  ground.stage2Type = kStageAddReflection;
  ground.stage2Slot = 3;
  f.Material(3, 1.0f, 0.9f, 0.7f, 0, "sun light");
  f.Material(4, 0.2f, 0.3f, 0.5f, 0, "fog");

  // Scene 0: the world.
  ObjectRecord& land = f.AddObject(0, kTypeLandscape);
  land.sizeX = 640;
  land.sizeY = 640;
  land.y = -300;
  land.material = 2;
  land.textureSlot = 0;
  land.repeatU = land.repeatV = 4;
  ObjectRecord& ball = f.AddObject(0, kTypeSphere);
  ball.x = -1;
  ball.y = 128;
  ball.sizeX = -300;
  ball.material = 1;
  ball.textureSlot = 1;
  f.AddModifier(0, 1, kModTwistY, {0, 0, 0, 128, 32});
  f.AddModifier(0, 1, kModAnimaSpeed, {0, 0, 0, 0, 200});
  f.AddModifier(0, 1, kModAnimaSin, {0, 0, 0, 0, 16});
  f.AddModifier(0, 1, kModBreath, {0, 64, 0, 96, 20});
  ObjectRecord& ring = f.AddObject(0, kTypeTorus);
  ring.z = 400;
  ring.gridV = 24;
  ring.sizeY = 20;
  ring.material = 1;
  ring.textureSlot = 2;
  ring.controlObject = 1;
  ring.controlKind = 1;
  f.AddModifier(0, 2, kModGlobalRotateX, {0, 0, 0, 0, 16});
  ObjectRecord& pillar = f.AddObject(0, kTypeCylinder);
  pillar.x = 300;
  pillar.sizeZ = 200;
  pillar.gridU = 12;
  pillar.gridV = 4;
  pillar.textureSlot = 3;
  pillar.blend = 1;
  f.scenes->clones[0][3] = CloneRecord{3, 2, 640, 7};
  f.AddObject(0, kTypeCylinder);  // the two generated copies
  f.AddObject(0, kTypeCylinder);
  ObjectRecord& sun = f.AddObject(0, kTypeSun);
  sun.z = 640;
  sun.material = 3;
  ObjectRecord& lamp = f.AddObject(0, kTypeLamp);
  lamp.x = 100;
  lamp.sizeX = 100;
  lamp.sizeY = 8;
  lamp.material = 3;
  ObjectRecord& fog = f.AddObject(0, kTypeFog);
  fog.sizeX = 500;
  fog.sizeY = 3000;
  fog.material = 4;
  ObjectRecord& layer = f.AddObject(0, kTypeRenderScene);
  layer.x = 1;
  layer.y = 1;

  // Scene 1: an object study with a loft and a six-face box.
  ObjectRecord& box = f.AddObject(1, kTypeCube);
  box.gridU = box.gridV = 8;
  box.normalMode = 2;
  box.textureSlot = 2;
  f.AddModifier(1, 0, kModBendX, {0, 0, 0, 200, 24});
  f.AddModifier(1, 0, kModTexZoom, {0, 0, 0, 128, 128});
  ObjectRecord& loft = f.AddObject(1, kTypeTubeWithLoft);
  loft.gridV = 3;
  loft.x = -400;
  f.AddModifier(1, 1, kModEmpty, {0, 0, -100, 256, 0});
  f.AddModifier(1, 1, kModEmpty, {20, 0, 0, 200, 0});
  f.AddModifier(1, 1, kModEmpty, {0, 30, 100, 128, 0});
  ObjectRecord& spin = f.AddObject(1, kTypeFlat);
  spin.textureSlot = 5;
  spin.z = 200;
  f.scenes->clones[1][2] = CloneRecord{13, 1, 64, 12345};
  f.AddObject(1, kTypeFlat);
  ObjectRecord& sun1 = f.AddObject(1, kTypeSun);
  sun1.y = 640;
  sun1.material = 3;

  // Scene 2: empty, kept for later.
  f.project.sceneCount = 3;

  // Cameras.
  double views[4][8] = {{0, 0, -640, 0, 0, 0, 0, 1},
                        {300, 200, -500, 0, 0, 0, 0.5, 1.5},
                        {-400, 100, -300, 0, 50, 0, 0, 1},
                        {0, 900, -10, 0, 0, 0, 0.25, 2}};
  std::memcpy(f.cameras->slots, views, sizeof views);
  std::memcpy(f.editor.camera, views[0], sizeof f.editor.camera);

  // Track: every command. The camera work runs in scenes drawn without layers, since a layer
  // draws with its own camera slot and the track moves the current camera: the pack's stage
  // gallery (scene 3) opens with a slide from slot 0 to slot 6; the world follows through its
  // layers while its chrome slides to the fog colour and the camera is set for the study; the
  // study slides slots 1, 2, 3 (Catmull-Rom), moves an object onto the box, slides a material,
  // freezes the animation, runs faster rows, follows the cube from the sun, restarts the
  // animation and returns to a slot. A scene slide's end row begins the next slide, towards the
  // scene of the next SldScn row or else of row 998 (empty: scene 0): a slide into the world
  // from another scene would also slide its layer objects' scene and camera-slot numbers, so the
  // world slides from itself and stands still.
  const TrackRow rows[] = {
      {kTrackSetScn, 3, 0, 0, 0},  {kTrackSldCam, 0, 0, 0, 0},  {kTrackCamITp, 0, 0, 0, 0},
      {kTrackEmpty, 0, 0, 0, 0},   {kTrackSldCam, 6, 0, 0, 0},  {kTrackSetScn, 0, 0, 0, 0},
      {kTrackSldMat, 1, 4, 0, 0},  {kTrackSetCam, 1, 0, 0, 0},  {kTrackCamITp, 2, 0, 0, 0},
      {kTrackStopMat, 1, 0, 0, 0}, {kTrackSetScn, 1, 0, 0, 0},  {kTrackSldCam, 1, 0, 0, 0},
      {kTrackSldObj, 2, 0, 1, 0},  {kTrackMatITp, 1, 0, 0, 0},  {kTrackSldCam, 2, 0, 0, 0},
      {kTrackStopObj, 2, 0, 0, 0}, {kTrackSldMat, 0, 2, 0, 0},  {kTrackSldCam, 3, 0, 0, 0},
      {kTrackSetSpd, 4, 0, 0, 0},  {kTrackPAnim, 1, 0, 0, 0},   {kTrackCamCap, 0, 4, 0, 0},
      {kTrackStopMat, 0, 0, 0, 0}, {kTrackPAnim, 0, 0, 0, 0},   {kTrackSetCam, 2, 0, 0, 0},
      {kTrackSldScn, 0, 0, 0, 0},  {kTrackEmpty, 0, 0, 0, 0},   {kTrackEmpty, 0, 0, 0, 0},
      {kTrackSldScn, 0, 0, 0, 0},  {kTrackSetScn, 0, 0, 0, 0},  {kTrackSetSpd, 8, 0, 0, 0}};
  std::memcpy(f.track->tracks[0], rows, sizeof rows);
  std::snprintf(f.track->musicName, sizeof f.track->musicName, "%s", "demo.mod");
}

}  // namespace terra::test

namespace terra {

// The file commands as the tests call them, over the fixture's application (test code only:
// overloads of the persist functions taking the whole application).
inline std::string PackText(Application& a) {
  StoreCurrentSlot(*a.textures);
  return terra::PackText(*a.project, a.editor.currentScene);
}
inline std::string WritePack(Application& a, const std::string& path) { return SavePack(a, path); }
inline std::optional<ReadError> ReadPackText(std::string_view text, const std::string& name,
                                             bool withTextures, Application& a, Ui& ui) {
  return LoadPackText(a, text, name, ui, withTextures);
}
inline std::optional<ReadError> ReadPack(const std::string& path, bool withTextures, Application& a,
                                         Ui& ui) {
  return LoadPack(a, path, ui, withTextures);
}
inline std::string HeaderText(Application& a) { return HeaderOf(a); }

}  // namespace terra

// The session's file commands: what applying a loaded pack does, and what it leaves out for
// commands that need no pixel.
#include <gtest/gtest.h>

#include <memory>

#include "app/project_files.h"
#include "geometry/clones.h"
#include "platform/ui.h"
#include "test_paths.h"

namespace terra {
namespace {

struct Started {
  HeadlessUi ui;
  Application app;
  Started() {
    StartOptions o;
    o.programFolder = test::BinaryPath("bin/");
    o.deviceWidth = o.deviceHeight = 16;
    StartUp(app, ui, o);
  }
};

TEST(ProjectFiles, APackLoadedWithoutRunningTakesTheProgramsAndMakesNoPixel) {
  const std::string demo = test::SourcePath("examples/demo.tsc");
  Started full, quick;
  ASSERT_FALSE(LoadPack(full.app, demo, full.ui));
  // Mark the layer stack: a program that runs writes over layer 1.
  uint32_t* layer1 = LayerPixels(quick.app.textures->stack, 32, 1);
  layer1[0] = 0xDEADBEEF;
  ASSERT_FALSE(LoadPack(quick.app, demo, quick.ui, true, false));

  // Running the programs draws scene 1 for slot 6's RenderScene, and drawing a scene writes its
  // clone copies; nothing else of the project may differ.
  ExpandClonesIn(quick.app.project->scenes, 1, quick.app.project->objectCount[1]);
  EXPECT_TRUE(*quick.app.project == *full.app.project);
  EXPECT_EQ(quick.app.textures->currentSlot, full.app.textures->currentSlot);
  EXPECT_EQ(quick.app.textures->currentSize, full.app.textures->currentSize);
  EXPECT_EQ(quick.app.textures->currentStep, full.app.textures->currentStep);
  EXPECT_EQ(quick.app.texturePanel->slotNumber, full.app.texturePanel->slotNumber);
  EXPECT_STREQ(quick.app.texturePanel->name, full.app.texturePanel->name);
  EXPECT_EQ(layer1[0], 0xDEADBEEFu) << "no program ran";
  int made = 0;
  for (DeviceTexture* t : quick.app.slotTextures->texture) made += t != nullptr;
  EXPECT_EQ(made, 0);
  for (DeviceTexture* t : full.app.slotTextures->texture) made += t != nullptr;
  EXPECT_EQ(made, kTextureSlotCount);
  // The header is the same either way.
  EXPECT_EQ(HeaderOf(quick.app), HeaderOf(full.app));
}

TEST(ProjectFiles, ApplyingAPackSetsTheSessionFromIt) {
  Started s;
  s.app.editor.currentScene = 2;
  s.app.editor.currentMaterial = 7;
  s.app.editor.currentObject[1] = 200;
  s.app.editor.currentCameraSlot = 9;
  ASSERT_FALSE(LoadPack(s.app, test::SourcePath("examples/demo.tsc"), s.ui, false));
  const EditorState& e = s.app.editor;
  EXPECT_EQ(e.currentScene, 0);
  EXPECT_EQ(e.currentMaterial, 0);
  EXPECT_EQ(e.currentObject[1], 0) << "a selection beyond the scene's objects goes back to 0";
  EXPECT_EQ(e.currentCameraSlot, 0);
  for (int k = 0; k < kCameraFields; ++k) EXPECT_EQ(e.camera[k], s.app.project->cameras.slots[0][k]) << k;
  EXPECT_EQ(e.currentModifier, s.app.project->scenes.stacks[0][0].count - 1);
  EXPECT_EQ(e.packNamed, 1);
  EXPECT_STREQ(e.packPath, test::SourcePath("examples/demo.tsc").c_str());
}

}  // namespace
}  // namespace terra

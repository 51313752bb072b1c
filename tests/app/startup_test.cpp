/*
 * Runs StartUp with a HeadlessUi and a new Application, then inspects the state it leaves behind.
 * One test starts from the built program folder and checks the start values, the buffer sizes and
 * that the texture workspace shares memory with the application. The other starts from folders
 * whose font is missing, short or a directory, and expects one message and a false result with the
 * texture slots still set up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/startup.h"
#include "platform/ui.h"
#include "test_paths.h"

namespace terra {
namespace {

TEST(StartUp, SetsTheStartValues) {
  HeadlessUi ui;
  Application app;
  StartOptions o;
  o.programFolder = test::BinaryPath("bin/");
  ASSERT_TRUE(StartUp(app, ui, o)) << (ui.shown.empty() ? "" : ui.shown[0].text);
  EXPECT_TRUE(ui.shown.empty());
  const EditorState& e = app.editor;
  const double camera[8] = {0, 0, 0, 0, 0, 100, 0, 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(e.camera[i], camera[i]) << i;
  EXPECT_EQ(app.project->sceneCount, 1);
  EXPECT_EQ(e.currentScene, 0);
  EXPECT_STREQ(app.project->fontFile, "micra.wbmp");
  EXPECT_EQ(e.packPath[0], 0);

  const Workspace& w = app.workspace;
  // The capture of a RenderScene in the largest slot, which is more than the view's 1024 x 768.
  EXPECT_EQ(w.viewPixels.size(), 2048u * 2048 * 4);
  EXPECT_EQ(w.layerStack.size(), 100'000'000u);
  EXPECT_EQ(w.scratchBuffer.size(), 16'777'216u);
  EXPECT_EQ(w.viewWidth, 1024);
  EXPECT_EQ(w.viewHeight, 768);
  EXPECT_EQ(w.fontBitmap[2], 16);  // the font's header: width 16

  const TextureWorkspace& t = *app.textures;
  for (int s = 0; s < kTextureSlotCount; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(t.slots[s].size, 32);
    EXPECT_EQ(app.slotTextures->appliedSize[s], 32);
    EXPECT_EQ(t.slots[s].type, 0);
    // Commands are numbered from 1 and commandEnd is one past the last, so 1 means an empty
    // program.
    EXPECT_EQ(t.slots[s].commandEnd, 1);
    EXPECT_EQ(t.slots[s].name[0], 0);
  }
  EXPECT_EQ(t.currentSlot, 0);
  EXPECT_EQ(t.currentStep, 1);
  EXPECT_EQ(t.animationOff, 1);
  EXPECT_EQ(app.texturePanel->previewZoom, 64);
  // Compares addresses, not contents: a separate buffer holding equal bytes would fail here.
  EXPECT_EQ(t.stack.layers.data, w.layerStack.data());
  EXPECT_EQ(t.fontBitmap, w.fontBitmap);
  EXPECT_EQ(t.slots, app.project->slots);  // the interpreter runs the project's programs
  EXPECT_NE(app.device, nullptr);
}

TEST(StartUp, MissingOrShortFontIsReportedAndStartUpGoesOn) {
  struct Case {
    const char* name;
    int bytes;  // -1: no file, -2: a folder of that name
    const char* reason;
  };
  const Case cases[] = {{"missing", -1, "cannot open the font: No such file or directory"},
                        {"short", 1000, "the font is 1000 bytes"},
                        {"a folder", -2, "is a directory"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = test::TempFolder(std::string("font-") + c.name);
    // The temporary stream closes at the end of this statement, so all 1000 bytes are on disk
    // before StartUp reads them. With -1 neither branch runs and the folder has no font.
    if (c.bytes >= 0) std::ofstream(folder + "micra.wbmp") << std::string(c.bytes, 'x');
    if (c.bytes == -2) std::filesystem::create_directory(folder + "micra.wbmp");
    HeadlessUi ui;
    Application app;
    StartOptions o;
    o.programFolder = folder;
    o.withDevice = false;
    EXPECT_FALSE(StartUp(app, ui, o));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_NE(ui.shown[0].text.find("micra.wbmp"), std::string::npos) << ui.shown[0].text;
    EXPECT_NE(ui.shown[0].text.find(c.reason), std::string::npos) << ui.shown[0].text;
    EXPECT_EQ(app.textures->slots[253].commandEnd, 1);  // the rest of start-up still ran
    // The short file is filled with 'x', so a zero at index 100 shows that its bytes were not left
    // in the font buffer.
    EXPECT_EQ(app.workspace.fontBitmap[100], 0);
  }
}

}  // namespace
}  // namespace terra

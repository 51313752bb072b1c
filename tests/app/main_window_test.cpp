// The main window's commands and keys, driven as a person would: the Scenes menu, Clear scene,
// the file commands with their dialogs, the title and the questions before work is lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/layout.h"
#include "app/panels.h"
#include "editor_fixture.h"
#include "persist/pack.h"

namespace terra {
namespace {

using test::Editor;

// The pack that several tests load or copy. They count on it holding five scenes with scene 0
// current after loading, so a change to its scenes breaks their expectations.
std::string Demo() { return test::SourcePath("examples/demo.tsc"); }

// The menu list holds two fixed commands and then one entry per scene, with a star on the current
// one. Scene n therefore sits at index 2 + n, and command 32954 + n selects it.
TEST(MainWindow, ScenesAddDeleteAndSelect) {
  Editor ed;
  EXPECT_EQ(ed.ScenesMenu(), (std::vector<std::string>{"Add", "Del last scene", "0*"}));
  for (int i = 0; i < 63; ++i) ed.Command(32950);
  EXPECT_EQ(ed.project.sceneCount, 64);
  EXPECT_EQ(ed.ScenesMenu().back(), "63*");
  // With 64 scenes the list has 2 + 64 = 66 entries, written here as the 3 entries of a fresh
  // editor plus the 63 added.
  EXPECT_EQ(ed.ScenesMenu().size(), 3u + 63);
  EXPECT_EQ(ed.ui.WindowTitle(WindowId::View3D), "3d view : angle xz: 0 scene:63 camera:0");
  ed.Command(32950);  // a 65th scene is not added
  EXPECT_EQ(ed.project.sceneCount, 64);
  EXPECT_EQ(ed.ScenesMenu().size(), 3u + 63);

  ed.Command(32954 + 5);
  EXPECT_EQ(ed.Scene(), 5);
  EXPECT_EQ(ed.ScenesMenu()[2 + 5], "5*");
  EXPECT_EQ(ed.ScenesMenu()[2 + 63], "63");
  EXPECT_EQ(ed.ui.WindowTitle(WindowId::View3D), "3d view : angle xz: 0 scene:5 camera:0");

  // Scene 5 is current, yet the command removes scene 63, the last one. The selection then moves
  // to the new last scene, 62, rather than staying on 5.
  ed.Command(32951);
  EXPECT_EQ(ed.project.sceneCount, 63);
  EXPECT_EQ(ed.Scene(), 62) << "the new last scene becomes current";
  EXPECT_EQ(ed.ScenesMenu().back(), "62*");
  // From 63 scenes, 62 deletions reach the last one, so the remaining 8 of the 70 must be refused
  // without harm.
  for (int i = 0; i < 70; ++i) ed.Command(32951);
  EXPECT_EQ(ed.project.sceneCount, 1) << "the last scene stays";
  EXPECT_EQ(ed.ScenesMenu(), (std::vector<std::string>{"Add", "Del last scene", "0*"}));
}

// Deleting a scene leaves its data in the slot, and adding one again resets just part of it. Type,
// size and object count come back fresh, while the material, the normal mode and the modifier
// stack count keep the values set before the deletion.
TEST(MainWindow, ASceneAddedAgainGetsAFreshSphereInTheOldSlot) {
  Editor ed;
  ed.Command(32950);
  ed.Fill({8});
  ed.Object(0).material = 7;
  ed.Object(0).normalMode = 3;
  ed.Object(0).sizeX = 500;
  ed.Stack(0).count = 2;
  ed.Command(32951);
  ed.Command(32950);
  ASSERT_EQ(ed.Scene(), 1);
  EXPECT_EQ(ed.Count(), 1);
  const ObjectRecord& o = ed.Object(0);
  EXPECT_EQ(o.type, kTypeSphere);
  EXPECT_EQ(o.sizeX, 64);
  // These three values were set before the deletion and are meant to survive it. Clearing the
  // whole slot on Add would fail here.
  EXPECT_EQ(o.material, 7);
  EXPECT_EQ(o.normalMode, 3);
  EXPECT_EQ(ed.Stack(0).count, 2);
  EXPECT_EQ(ed.editor.currentModifier, 1);
}

TEST(MainWindow, ClearSceneAsksFirst) {
  struct Case {
    const char* name;
    MessageResult answer;
    int count;
  };
  // Both answers start from the same three objects. Cancel must leave all three, and Ok must leave
  // a single sphere.
  for (const Case& c : {Case{"cancel", MessageResult::Cancel, 3}, Case{"ok", MessageResult::Ok, 1}}) {
    SCOPED_TRACE(c.name);
    Editor ed;
    ed.Fill({8, 13, 13});
    ed.Object(0).material = 4;
    ed.Stack(0).count = 5;
    // The answer is queued before the command because the question is put and answered while the
    // command runs.
    ed.ui.answers = {c.answer};
    ed.Command(32779);
    // An assertion that ends the test here keeps the lines below from indexing an empty list when
    // no question was shown.
    ASSERT_EQ(ed.ui.shown.size(), 1u);
    EXPECT_EQ(ed.ui.shown[0].text, "Do yo want to clear scene?");
    EXPECT_EQ(ed.ui.shown[0].caption, "Attention!!!");
    EXPECT_EQ(ed.ui.shown[0].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(ed.Count(), c.count);
    if (c.count == 1) {
      EXPECT_EQ(ed.Object(0).type, kTypeSphere);
      // Clearing differs from adding a scene over an old slot: the sphere has size 32 instead of
      // 64, and the material and the modifier count go back to 0 instead of being kept.
      EXPECT_EQ(ed.Object(0).sizeX, 32);
      EXPECT_EQ(ed.Object(0).material, 0);
      EXPECT_EQ(ed.Stack(0).count, 0);
      EXPECT_EQ(ed.ui.Items(WindowId::ObjectsPanel, 1233), std::vector<std::string>{"0:sphere"});
    }
  }
}

TEST(MainWindow, TextureAndMaterialAutofocusToggles) {
  Editor ed;
  EXPECT_FALSE(ed.ui.MenuCheck(32785));
  ed.Command(32785);
  EXPECT_EQ(ed.editor.textureMaterialAutofocus, 1);
  EXPECT_TRUE(ed.ui.MenuCheck(32785));
  // With it on, selecting an object makes its material current.
  ed.Fill({0, 8});
  // The material is written straight into the record, so the current material can follow it only
  // through the SelectObject call below.
  ed.Object(0).material = 12;
  SelectObject(ed.app, 0);
  EXPECT_EQ(ed.editor.currentMaterial, 12);
  EXPECT_EQ(ed.Text(WindowId::MaterialPanel, 1091), "12");
  ed.Command(32785);
  EXPECT_FALSE(ed.ui.MenuCheck(32785));
}

// The extension counts as present when it occurs anywhere in the name, not just at its end:
// "a.ttx.old" and "pack.tsc.bak" are written as chosen, while "wood" becomes "wood.ttx". The "*.*"
// filter has no extension to append, so "header" stays bare.
TEST(MainWindow, SaveDialogsAppendTheirExtensionOnlyWhenTheNameLacksIt) {
  struct Case {
    int command;
    const char* description;
    const char* pattern;
    const char* chosen;
    const char* written;
  };
  const Case cases[] = {
      {32774, "Terramolder texture", "*.ttx", "wood", "wood.ttx"},
      {32774, "Terramolder texture", "*.ttx", "wood.ttx", "wood.ttx"},
      {32774, "Terramolder texture", "*.ttx", "a.ttx.old", "a.ttx.old"},
      {32947, "Terramolder scene layer", "*.tsl", "layer", "layer.tsl"},
      {32949, "Terramolder single material", "*.tmt", "mat", "mat.tmt"},
      {32778, "Terramolder complex pack", "*.tsc", "pack", "pack.tsc"},
      {32778, "Terramolder complex pack", "*.tsc", "pack.tsc.bak", "pack.tsc.bak"},
      {33034, "Terramolder textures pack", "*.*", "header", "header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chosen) + " by " + std::to_string(c.command));
    // Every case asks for the same folder name and then expects exactly one file in it, so the
    // folder has to come back empty each time.
    const std::string folder = test::TempFolder("save-dialogs");
    Editor ed;
    ed.Fill({0});
    ed.ui.fileAnswers = {folder + c.chosen};
    ed.Command(c.command);
    ASSERT_EQ(ed.ui.fileDialogs.size(), 1u);
    EXPECT_EQ(ed.ui.fileDialogs[0].description, c.description);
    EXPECT_EQ(ed.ui.fileDialogs[0].pattern, c.pattern);
    // The streamed message is evaluated only when the check fails, so shown[0] is not touched
    // while the list is empty.
    EXPECT_TRUE(ed.ui.shown.empty()) << ed.ui.shown[0].text;
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + c.written))
        << std::filesystem::directory_iterator(folder)->path();
    // The empty braces make a default directory iterator, which is the end iterator, so the
    // distance is the number of entries in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "one file written";
  }
}

// No file answer is queued in any case, which makes the headless dialog return as cancelled. The
// filter text is compared exactly: the texture filter is spelled "Texture" here but "texture" when
// saving.
TEST(MainWindow, OpenDialogsUseTheirFiltersAndCancelChangesNothing) {
  struct Case {
    int command;
    const char* description;
    const char* pattern;
  };
  const Case cases[] = {{32773, "Terramolder Texture", "*.ttx"},
                        {32777, "Terramolder complex pack", "*.tsc"},
                        {33041, "Terramolder complex pack", "*.tsc"},
                        {33029, "Terramolder complex pack", "*.tsc"},
                        {32946, "Terramolder scene layer", "*.tsl"},
                        {32948, "Terramolder single material", "*.tmt"},
                        {32953, "wbmp files", "*.wbmp"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Editor ed;
    ed.Fill({0, 8});
    // A full copy of the project, so that the comparison after the command covers every field that
    // takes part in its equality and not just the object count.
    const auto before = std::make_unique<Project>(ed.project);
    ed.Command(c.command);  // the dialog is cancelled
    ASSERT_EQ(ed.ui.fileDialogs.size(), 1u);
    EXPECT_EQ(ed.ui.fileDialogs[0].description, c.description);
    EXPECT_EQ(ed.ui.fileDialogs[0].pattern, c.pattern);
    EXPECT_TRUE(*before == ed.project);
    EXPECT_EQ(ed.editor.unsavedChanges, 2) << "the two objects made";
    EXPECT_EQ(ed.ScenesMenu().size(), 3u);
  }
}

TEST(MainWindow, ChangeFontTakesTheFileAndKeepsItsNameOnly) {
  const std::string folder = test::TempFolder("fonts");
  std::string font(kFontBytes, '\0');
  // The values wrap at 256, for example 36 gives 252 and 37 gives 3, so neighbouring bytes differ
  // and a shifted or truncated read shows up in the comparison.
  for (size_t i = 0; i < kFontBytes; ++i) font[i] = char(i * 7);
  std::filesystem::create_directories(folder + "any where");
  // The file is four bytes longer than a font. The load must accept it and take the first
  // kFontBytes, leaving "tail" out.
  test::WriteFile(folder + "any where/big.wbmp", font + "tail");
  test::WriteFile(folder + "short.wbmp", font.substr(0, 1000));

  Editor ed;
  ed.ui.fileAnswers = {folder + "any where/big.wbmp"};
  ed.Command(32953);
  EXPECT_STREQ(ed.project.fontFile, "big.wbmp");
  // The length is passed explicitly because the data contains zero bytes, the very first one
  // included, and a plain C string conversion would stop there.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ed.app.workspace.fontBitmap), kFontBytes), font);
  EXPECT_EQ(ed.ui.WindowTitle(WindowId::Main), "TerramoldeR v.2.4 rc3 *") << "the pack stores the name";

  // A file that is too short is reported with its size, and the stored name must remain that of
  // the last font that loaded.
  ed.ui.fileAnswers = {folder + "short.wbmp"};
  ed.Command(32953);
  EXPECT_STREQ(ed.project.fontFile, "big.wbmp");
  ASSERT_EQ(ed.ui.shown.size(), 1u);
  EXPECT_NE(ed.ui.shown[0].text.find("short.wbmp: the font is 1000 bytes"), std::string::npos)
      << ed.ui.shown[0].text;
}

TEST(MainWindow, LoadPackRebuildsTheScenesMenuAndNamesTheWindow) {
  Editor ed;
  ed.ui.fileAnswers = {Demo()};
  WindowPointer(ed.app, WindowId::Main, PointerAction::DoubleClick, {});  // as "Load pack…"
  ASSERT_TRUE(ed.ui.shown.empty()) << ed.ui.shown[0].text;
  EXPECT_EQ(ed.ScenesMenu(), (std::vector<std::string>{"Add", "Del last scene", "0*", "1", "2", "3", "4"}));
  EXPECT_EQ(ed.ui.WindowTitle(WindowId::Main), Demo());
  EXPECT_EQ(ed.Text(WindowId::ObjectsPanel, 1083), "0");
  EXPECT_FALSE(ed.ui.Items(WindowId::ObjectsPanel, 1233).empty());

  // A second pack with fewer scenes takes the extra entries away.
  const std::string folder = test::TempFolder("load-pack");
  Editor one;
  one.Fill({0});
  one.ui.fileAnswers = {folder + "one"};
  one.Command(32778);
  ed.ui.fileAnswers = {folder + "one.tsc"};
  ed.Command(33041);
  ASSERT_TRUE(ed.ui.shown.empty()) << ed.ui.shown[0].text;
  EXPECT_EQ(ed.ScenesMenu(), (std::vector<std::string>{"Add", "Del last scene", "0*"}));
  EXPECT_EQ(ed.ui.WindowTitle(WindowId::Main), folder + "one.tsc");
}

TEST(MainWindow, SavePackAsksForANameOnlyTheFirstTime) {
  const std::string folder = test::TempFolder("save-pack");
  Editor ed;
  ed.Fill({0});
  ed.ui.fileAnswers = {folder + "first"};
  ed.Key(WindowId::Main, 'S', kCtrl);
  ASSERT_EQ(ed.ui.fileDialogs.size(), 1u) << "an unnamed pack is saved as";
  EXPECT_EQ(ed.ui.WindowTitle(WindowId::Main), folder + "first.tsc");
  EXPECT_EQ(ed.editor.unsavedChanges, 0);

  // This command adds a torus, as the reread pack shows at the end, and gives the title its star
  // for unsaved work.
  ed.Command(32800);
  EXPECT_EQ(ed.ui.WindowTitle(WindowId::Main), folder + "first.tsc *");
  ed.Key(WindowId::Main, 'S', kCtrl);
  // A second save with nothing changed goes through the menu command instead of the key. It must
  // not open a dialog either, so the dialog count stays at 1.
  ed.Command(32780);
  EXPECT_EQ(ed.ui.fileDialogs.size(), 1u) << "a named pack is written without a dialog";
  EXPECT_EQ(ed.ui.WindowTitle(WindowId::Main), folder + "first.tsc");
  Editor again({folder + "first.tsc"});
  EXPECT_EQ(again.Count(), 2);
  EXPECT_EQ(again.Object(1).type, kTypeTorus);
}

// Closing returns true when the window may go. Each case writes a pack with one object, opens it,
// adds a second object and answers the question differently; rereading the file then shows whether
// the addition reached the disk.
TEST(MainWindow, WorkIsNotThrownAwayWithoutAsking) {
  const std::string folder = test::TempFolder("unsaved");
  struct Case {
    const char* name;
    MessageResult answer;
    bool closes;
    bool saved;
  };
  const Case cases[] = {{"cancel", MessageResult::Cancel, false, false},
                        {"discard", MessageResult::No, true, false},
                        {"save", MessageResult::Yes, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pack = folder + c.name + ".tsc";
    {
      Editor maker;
      maker.Fill({0});
      maker.ui.fileAnswers = {pack};
      maker.Command(32778);
    }
    Editor ed({pack});
    EXPECT_TRUE(CloseRequested(ed.app, WindowId::Main)) << "nothing to lose yet";
    EXPECT_TRUE(ed.ui.shown.empty());
    ed.Command(32788);
    ed.ui.answers = {c.answer};
    EXPECT_EQ(CloseRequested(ed.app, WindowId::Main), c.closes);
    ASSERT_EQ(ed.ui.shown.size(), 1u);
    EXPECT_EQ(ed.ui.shown[0].buttons, MessageButtons::YesNoCancel);
    EXPECT_NE(ed.ui.shown[0].text.find(pack), std::string::npos) << ed.ui.shown[0].text;
    // The file is read by a separate editor, so the count comes from the disk: 2 objects after
    // "save", and still 1 after "cancel" or "discard".
    Editor reread({pack});
    EXPECT_EQ(reread.Count(), c.saved ? 2 : 1);
  }

  // "Load pack…" asks before its dialog; Cancel keeps the work and opens no dialog.
  Editor ed;
  ed.Fill({0});
  ed.ui.answers = {MessageResult::Cancel};
  ed.Command(32777);
  EXPECT_TRUE(ed.ui.fileDialogs.empty());
  EXPECT_EQ(ed.Count(), 1);
  // Discarding goes on to the dialog and loads.
  ed.ui.answers = {MessageResult::No};
  ed.ui.fileAnswers = {Demo()};
  ed.Command(32777);
  EXPECT_EQ(ed.project.sceneCount, 5);
  EXPECT_EQ(ed.editor.unsavedChanges, 0);
}

TEST(MainWindow, AFailedLoadOrSaveIsShownAndChangesNothing) {
  const std::string folder = test::TempFolder("failures");
  const std::string broken = test::WriteFile(folder + "broken.tsc", "fontname:[micra.wbmp]\nsection:geometry_\n9999,\n");
  Editor ed({Demo()});
  // Scene 2 is selected first, so a failed load that reset the selection to scene 0 would be
  // noticed below.
  ed.Command(32954 + 2);
  const auto before = std::make_unique<Project>(ed.project);
  const auto menu = ed.ScenesMenu();
  ed.ui.fileAnswers = {broken};
  ed.Command(32777);
  ASSERT_EQ(ed.ui.shown.size(), 1u);
  EXPECT_NE(ed.ui.shown[0].text.find(broken), std::string::npos) << ed.ui.shown[0].text;
  // The message must be longer than the path by more than four characters, which a bare file name
  // would not satisfy.
  EXPECT_GT(ed.ui.shown[0].text.size(), broken.size() + 4) << "and the reason";
  EXPECT_TRUE(*before == ed.project);
  EXPECT_EQ(ed.ScenesMenu(), menu);
  EXPECT_EQ(ed.Scene(), 2);
  EXPECT_EQ(ed.ui.WindowTitle(WindowId::Main), Demo());

  // A save into a folder that is not there: reported, and the work stays unsaved.
  ed.Command(32787);
  ed.ui.fileAnswers = {folder + "missing/out"};
  ed.Command(32778);
  ASSERT_EQ(ed.ui.shown.size(), 2u);
  EXPECT_NE(ed.ui.shown[1].text.find(folder + "missing/out.tsc"), std::string::npos) << ed.ui.shown[1].text;
  EXPECT_EQ(ed.ui.WindowTitle(WindowId::Main), Demo() + " *");
  // A failed save must not adopt the new name; otherwise the next "Save pack" would aim at the
  // path that could not be written.
  EXPECT_STREQ(ed.editor.packPath, Demo().c_str());
}

TEST(MainWindow, StartingWithAPackOpensIt) {
  const std::string folder = test::TempFolder("start");
  std::filesystem::create_directories(folder + "my packs");
  // copy_file throws when the target already exists, so this relies on the folder starting out
  // empty.
  std::filesystem::copy_file(Demo(), folder + "my packs/demo.tsc");
  // The argument text names one pack, blanks and all.
  Editor ed({folder + "my", "packs/demo.tsc"});
  EXPECT_TRUE(ed.ui.shown.empty()) << ed.ui.shown[0].text;
  EXPECT_EQ(ed.project.sceneCount, 5);
  EXPECT_EQ(ed.ui.WindowTitle(WindowId::Main), folder + "my packs/demo.tsc");
  EXPECT_EQ(ed.ui.focused, WindowId::View3D);
  EXPECT_EQ(ed.ui.Items(WindowId::TrackerPanel, 1172).size(), 1000u);

  Editor none;
  EXPECT_EQ(none.ui.WindowTitle(WindowId::Main), "TerramoldeR v.2.4 rc3");
  EXPECT_EQ(none.ui.focused, WindowId::View3D);
}

TEST(MainWindow, SceneAndMaterialFilesRoundTrip) {
  const std::string folder = test::TempFolder("layers");
  Editor ed;
  ed.Fill({8, 13});
  ed.Object(1).x = -77;
  ed.ui.fileAnswers = {folder + "two"};
  ed.Command(32947);
  ed.project.materials.materials[0].material.diffuse.r = 0.5f;
  ed.ui.fileAnswers = {folder + "half"};
  ed.Command(32949);

  // The new scene starts with a sphere of its own. Loading the layer replaces it, which is why the
  // count below is 2 and not 3.
  ed.Command(32950);  // a new scene, then the layer into it
  ed.ui.fileAnswers = {folder + "two.tsl"};
  ed.Command(32946);
  EXPECT_EQ(ed.Scene(), 1);
  EXPECT_EQ(ed.Count(), 2);
  EXPECT_EQ(ed.Object(1).x, -77);
  EXPECT_EQ(ed.Selected(), 0);
  // The list shows the highest object index first, so the torus, object 1, comes before the cube,
  // object 0.
  EXPECT_EQ(ed.ui.Items(WindowId::ObjectsPanel, 1233), (std::vector<std::string>{"1:torus", "0:cube"}));

  // The material was saved from slot 0 and is loaded with slot 3 current: the file goes into
  // whichever material is selected. The diffuse red of 0.5 then shows as position 32 in the panel.
  ed.editor.currentMaterial = 3;
  ed.ui.fileAnswers = {folder + "half.tmt"};
  ed.Command(32948);
  EXPECT_EQ(ed.project.materials.materials[3].material.diffuse.r, 0.5f);
  EXPECT_EQ(ed.ui.Position(WindowId::MaterialPanel, 1029), 32);
}

TEST(MainWindow, AMergedProjectIsSavedUnderANewName) {
  const std::string folder = test::TempFolder("merge");
  Editor ed({Demo()});
  ed.ui.fileAnswers = {Demo()};
  ed.Command(33029);
  ASSERT_EQ(ed.ui.shown.size(), 1u);
  EXPECT_EQ(ed.ui.shown[0].caption, "Merging complete");
  // The demo is merged into itself, giving 5 + 5 = 10 scenes. The last entry, "9", carries no
  // star, so merging does not make the last scene current.
  EXPECT_EQ(ed.project.sceneCount, 10);
  EXPECT_EQ(ed.ScenesMenu().back(), "9");
  EXPECT_EQ(ed.ui.WindowTitle(WindowId::Main), "TerramoldeR v.2.4 rc3 *");
  // "Save pack" asks for a name instead of writing over the pack merged in.
  const std::string demoBytes = test::ReadFile(Demo());
  ed.ui.fileAnswers = {folder + "merged"};
  ed.Key(WindowId::Main, 'S', kCtrl);
  // One dialog came from the merge and the second from the save, which proves that a name was
  // asked for.
  EXPECT_EQ(ed.ui.fileDialogs.size(), 2u);
  EXPECT_EQ(test::ReadFile(Demo()), demoBytes);
  EXPECT_EQ(ed.ui.WindowTitle(WindowId::Main), folder + "merged.tsc");
}

TEST(MainWindow, ATextureFileLoadsIntoTheCurrentSlotAndSavesBack) {
  const std::string folder = test::TempFolder("textures");
  Editor ed;
  ed.app.textures->currentSlot = 3;
  ed.ui.fileAnswers = {test::SourcePath("examples/stone.ttx")};
  ed.Command(32773);
  ASSERT_TRUE(ed.ui.shown.empty()) << ed.ui.shown[0].text;
  // Copied by value, so it stays a fixed reference for both comparisons with the other editor.
  const TextureSlot loaded = ed.project.slots[3];
  EXPECT_GT(loaded.commandEnd, 2);
  ed.ui.fileAnswers = {folder + "copy"};
  ed.Command(32774);
  Editor other;
  other.ui.fileAnswers = {folder + "copy.ttx"};
  other.Command(32773);
  // Saved from slot 3 and loaded into slot 0 of a fresh editor, the texture must compare equal, so
  // nothing in it may depend on the slot number.
  EXPECT_TRUE(other.project.slots[0] == loaded);
  // A file that is no texture is refused and the slot stays.
  other.ui.fileAnswers = {test::WriteFile(folder + "bad.ttx", "hello\n")};
  other.Command(32773);
  ASSERT_EQ(other.ui.shown.size(), 1u);
  EXPECT_NE(other.ui.shown[0].text.find("bad.ttx"), std::string::npos) << other.ui.shown[0].text;
  EXPECT_TRUE(other.project.slots[0] == loaded);
}

// Sees what the layout's autofocus flag is while a file dialog is open.
struct DialogWatchingUi : HeadlessUi {
  Application* app = nullptr;
  std::vector<int> autofocusOffSeen;
  // The flag is recorded before the base class answers, while the command is still waiting for its
  // dialog. The base call keeps the usual queued answers working.
  std::optional<std::string> OpenFileDialog(const FileFilter& f) override {
    autofocusOffSeen.push_back(app->layout->autofocusOff);
    return HeadlessUi::OpenFileDialog(f);
  }
};

TEST(MainWindow, NoWindowTakesTheAutofocusWhileAFileDialogIsOpen) {
  DialogWatchingUi ui;
  Application app;
  // The override reads the flag through this pointer, so it must be set before any command opens a
  // dialog.
  ui.app = &app;
  StartOptions o;
  o.programFolder = test::BinaryPath("bin/");
  o.withDevice = false;
  StartUp(app, ui, o);
  app.layout->autofocusOff = 0;
  RunCommand(app, 32946);  // Load scene: the dialog is cancelled
  RunCommand(app, 32953);  // Change Font... leaves the flag alone
  // One entry per dialog, in order: the flag is 1 while loading a scene and untouched at 0 while
  // choosing a font.
  EXPECT_EQ(ui.autofocusOffSeen, (std::vector<int>{1, 0}));
  EXPECT_EQ(app.layout->autofocusOff, 0) << "as it was before";
}

TEST(MainWindow, HelpOpensTheBundledPage) {
  Editor ed;
  ed.Command(32772);
  EXPECT_EQ(ed.ui.documentsOpened, std::vector<std::string>{test::BinaryPath("bin/") + "help.html"});
  // An unknown command number is reported by a false return, so a caller can tell it from a
  // handled one.
  EXPECT_FALSE(RunCommand(ed.app, 12345)) << "no command of the main window";
}

}  // namespace
}  // namespace terra

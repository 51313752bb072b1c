// Undo and redo over the geometry snapshots, and the Edit menu that shows them.
#include <gtest/gtest.h>

#include <filesystem>

#include "layout_fixture.h"
#include "platform/ui_resources.h"

namespace terra {
namespace {

using test::Geometry;
using test::StartedEditor;
namespace fs = std::filesystem;

constexpr int kSphere = 32787, kCube = 32788, kTorus = 32800, kAddScene = 32950;

// An object created from the Objects menu, after the selected one.
void Create(StartedEditor& e, int command) { ASSERT_TRUE(RunCommand(e.app, command)); }

// Reads what the headless UI holds as the menu state. at() throws for a command that has no entry,
// so such a command cannot pass for a disabled one.
bool Enabled(const HeadlessUi& ui, int command) { return ui.menuState.at(command).enabled; }

// The editor started with a pack of two objects named on its command line.
struct Loaded : StartedEditor {
  // Built after the StartedEditor base and before the constructor body runs, so its path is ready
  // when the body names the pack file.
  test::ShortFolder packs;
  Loaded() : StartedEditor(test::TempFolder("state")) {
    StartEditor(app, {test::MakePack(packs.path + "two.tsc", 2)});
    // EXPECT, not ASSERT: a fatal gtest assertion returns from its function, which a constructor
    // does not allow. A pack that failed to load is therefore reported, but the test goes on.
    EXPECT_EQ(app.project->objectCount[0], 2);
  }
};

TEST(Undo, ThreeCreationsGoBackOneByOneAndComeBackByRedo) {
  Loaded e;
  EXPECT_EQ(e.editor().undoCounter, 1);
  EXPECT_FALSE(RestoreSnapshot(e.app)) << "right after a load there is nothing to go back to";
  EXPECT_FALSE(Enabled(e.ui, kUndoCommand));
  EXPECT_FALSE(Enabled(e.ui, kRedoCommand));
  // Indexed by undoCounter: the load is step 1 and the three cubes are steps 2 to 4, so index 0
  // stays empty.
  std::string states[5];
  states[1] = Geometry(e.project());
  for (int k = 2; k <= 4; ++k) {
    Create(e, kCube);
    states[k] = Geometry(e.project());
  }
  EXPECT_EQ(e.editor().undoCounter, 4);
  EXPECT_TRUE(Enabled(e.ui, kUndoCommand));

  // From step 4 the three presses land on 3, 2 and 1. Each must bring back the exact geometry
  // recorded at that step, and redo must be open from the first one on.
  for (int k = 3; k >= 1; --k) {
    SCOPED_TRACE(k);
    e.Key(WindowId::View3D, key::Backspace);
    EXPECT_EQ(e.editor().undoCounter, k);
    EXPECT_EQ(Geometry(e.project()), states[k]);
    EXPECT_TRUE(Enabled(e.ui, kRedoCommand));
  }
  EXPECT_EQ(e.project().objectCount[0], 2) << "as loaded";
  const std::string loaded = Geometry(e.project());
  e.Key(WindowId::View3D, key::Backspace);  // a fourth does nothing
  EXPECT_EQ(e.editor().undoCounter, 1);
  EXPECT_EQ(Geometry(e.project()), loaded);
  EXPECT_FALSE(Enabled(e.ui, kUndoCommand));

  for (int k = 2; k <= 4; ++k) {
    SCOPED_TRACE(k);
    e.Key(WindowId::View3D, 'Y', kCtrl);
    EXPECT_EQ(e.editor().undoCounter, k);
    EXPECT_EQ(Geometry(e.project()), states[k]);
  }
  EXPECT_FALSE(RedoSnapshot(e.app));
  EXPECT_FALSE(Enabled(e.ui, kRedoCommand));

  // A new edit after going back ends the redo history, although the later files are still there.
  ASSERT_TRUE(RestoreSnapshot(e.app));
  ASSERT_TRUE(RestoreSnapshot(e.app));
  // Two steps back from 4 leave the counter at 2 with three objects. The torus becomes step 3 and
  // the fourth object, so the old step 4 no longer follows from what is in the scene.
  Create(e, kTorus);
  EXPECT_EQ(e.editor().undoCounter, 3);
  EXPECT_FALSE(Enabled(e.ui, kRedoCommand));
  EXPECT_FALSE(RedoSnapshot(e.app));
  EXPECT_EQ(e.project().objectCount[0], 4);
  // Read through currentObject, so this also checks that the new object became the selected one.
  EXPECT_EQ(e.project().scenes.objects[0][e.editor().currentObject[0]].type, kTypeTorus);
}

TEST(Undo, ADragIsOneStep) {
  Loaded e;
  WindowResized(e.app, WindowId::View3D, 1024, 768);
  // A copy, not a reference: the drag and the undo both write to this record in place.
  const ObjectRecord before = e.project().scenes.objects[0][0];  // the selected object
  auto pointer = [&](PointerAction a, int x, int y, uint8_t buttons) {
    PointerEvent p;
    p.x = x, p.y = y, p.buttons = buttons, p.modifiers = kShift;
    WindowPointer(e.app, WindowId::View3D, a, p);
  };
  // Shift and the left button drag the selected object in the 3D view.
  pointer(PointerAction::Move, 500, 400, 0);
  // Shift goes down before the button and comes up after it, so the whole drag stays an object
  // drag and does not end as a modifier drag.
  WindowKey(e.app, WindowId::View3D, {key::Shift, kShift}, true);
  pointer(PointerAction::Press, 500, 400, kLeftButton);
  // The tenth move reaches 500 + 60 = 560 and 400 - 40 = 360, the same point as the release, so
  // the release adds no travel.
  for (int step = 1; step <= 10; ++step) pointer(PointerAction::Move, 500 + 6 * step, 400 - 4 * step, kLeftButton);
  pointer(PointerAction::Release, 560, 360, kLeftButton);
  WindowKey(e.app, WindowId::View3D, {key::Shift, 0}, false);
  const ObjectRecord dragged = e.project().scenes.objects[0][0];
  // Fatal, because with an object that never moved the undo and redo comparisons below would hold
  // without proving anything.
  ASSERT_NE(dragged, before) << "the drag moved the object";
  EXPECT_EQ(e.editor().undoCounter, 2) << "one step for the whole drag";

  e.Key(WindowId::View3D, key::Backspace);
  EXPECT_EQ(e.project().scenes.objects[0][0], before);
  e.Key(WindowId::View3D, 'Z', kCtrl | kShift);
  EXPECT_EQ(e.project().scenes.objects[0][0], dragged);
}

TEST(Undo, GeometryOfEverySceneGoesBackAndNothingElse) {
  Loaded e;
  Project& p = e.project();
  p.sceneCount = 2;
  p.objectCount[1] = 1;
  p.scenes.objects[1][0] = CreationRecord(kTypeFlat, 0);
  // The second scene was written straight into the project, with no command to record it, so the
  // step is stored by hand. It becomes step 2, the one restored below.
  StoreSnapshot(e.app);
  const std::string twoScenes = Geometry(p);
  // Changes after the snapshot: a modifier in scene 1, an object moved in scene 0, and the tables
  // a snapshot does not hold.
  p.scenes.stacks[1][0].count = 1;
  p.scenes.stacks[1][0].modifiers[0] = {1, 2, 3, 4, 5, kModTwistX};
  p.scenes.objects[0][0].y = 999;
  StoreSnapshot(e.app);
  p.materials.materials[3].material.power = 17;
  p.cameras.slots[2][0] = 123;
  p.slots[5].commandEnd = 3;
  p.track.tracks[0][7].command = 2;
  // Copied after all edits and before the restore: the tables outside the snapshot must keep these
  // edited values, not return to those of the load.
  const auto others = std::make_unique<Project>(p);

  // From step 3 to step 2, which drops the modifier in scene 1 and the move in scene 0 together.
  ASSERT_TRUE(RestoreSnapshot(e.app));
  EXPECT_EQ(Geometry(p), twoScenes);
  EXPECT_EQ(p.scenes.stacks[1][0].count, 0);
  EXPECT_EQ(p.materials, others->materials);
  EXPECT_EQ(p.cameras, others->cameras);
  EXPECT_EQ(p.track, others->track);
  for (int s = 0; s < kTextureSlotCount; ++s) EXPECT_EQ(p.slots[s], others->slots[s]) << s;
  EXPECT_EQ(e.editor().unsavedChanges, 1);
}

TEST(Undo, TheSelectionStaysInsideWhatTheSnapshotHolds) {
  Loaded e;
  Project& p = e.project();
  EditorState& ed = e.editor();
  Create(e, kSphere);
  Create(e, kSphere);  // four objects
  // The selection is set to the last object and its last modifier by hand, so that each restore
  // below takes away something it points at.
  ed.currentObject[0] = 3;
  p.scenes.stacks[0][3].count = 3;
  ed.currentModifier = 2;
  StoreSnapshot(e.app);  // a modifier change
  ASSERT_TRUE(RestoreSnapshot(e.app));
  EXPECT_EQ(ed.currentObject[0], 3);
  EXPECT_EQ(ed.currentModifier, -1) << "object 3 has no modifiers in the snapshot";
  // Step 2 holds three objects, so index 3 is out of range and the selection drops to 2. The
  // restore before it went to step 3, which still had four objects, and index 3 could stay.
  ASSERT_TRUE(RestoreSnapshot(e.app));
  EXPECT_EQ(p.objectCount[0], 3);
  EXPECT_EQ(ed.currentObject[0], 2) << "moved to the last object";

  // A scene added and made current, then undone: the scene is gone, so is the selection of it.
  ASSERT_TRUE(RunCommand(e.app, kAddScene));
  EXPECT_EQ(ed.currentScene, 1);
  ASSERT_TRUE(RestoreSnapshot(e.app));
  EXPECT_EQ(p.sceneCount, 1);
  EXPECT_EQ(ed.currentScene, 0);
  ASSERT_EQ(e.ui.MenuEntries(MenuId::Scenes).size(), 3u) << "the Scenes menu follows";
  // With one scene left, the entry at index 2 is the one for scene 0.
  EXPECT_TRUE(e.ui.MenuEntries(MenuId::Scenes)[2].checked);
}

TEST(Undo, ASnapshotThatCannotBeReadChangesNothing) {
  struct Case {
    const char* name;
    int damage;  // 0 remove, 1 cut in half, 2 not a geometry block, 3 a folder
  };
  for (const Case& c : {Case{"missing", 0}, Case{"short", 1}, Case{"garbage", 2}, Case{"a folder", 3}}) {
    SCOPED_TRACE(c.name);
    Loaded e;
    Create(e, kCube);
    Create(e, kCube);
    Create(e, kCube);  // snapshots 1..4
    // Standing at 3 leaves a neighbour on each side: file 2 for undo and file 4 for redo. Both are
    // damaged, so both directions are tried.
    ASSERT_TRUE(RestoreSnapshot(e.app));  // at 3
    const std::string folder = SessionFolder(e.app);
    auto damage = [&](int n) {
      const std::string file = folder + std::to_string(n);
      // Read before the removal, since the "short" case writes back the first half. The file has
      // to go first because a folder cannot be created where a file of that name stands.
      const std::string text = test::ReadFile(file);
      fs::remove(file);
      if (c.damage == 1) test::WriteFile(file, text.substr(0, text.size() / 2));
      if (c.damage == 2) test::WriteFile(file, "not,a,snapshot");
      if (c.damage == 3) fs::create_directory(file);
    };
    damage(2);
    damage(4);
    const std::string at3 = Geometry(e.project());
    const ObjectRecord selected = e.project().scenes.objects[0][e.editor().currentObject[0]];
    EXPECT_FALSE(RestoreSnapshot(e.app));
    EXPECT_FALSE(RedoSnapshot(e.app));
    EXPECT_EQ(e.editor().undoCounter, 3) << "the counter stays";
    EXPECT_EQ(Geometry(e.project()), at3);
    EXPECT_EQ(e.project().scenes.objects[0][e.editor().currentObject[0]], selected);
    // The failure is also told to the user: the status text names the session folder.
    EXPECT_NE(e.ui.statusText.find("undo: "), std::string::npos) << e.ui.statusText;
    EXPECT_NE(e.ui.statusText.find(folder), std::string::npos) << e.ui.statusText;
  }
}

TEST(Undo, KeysAndTheEditMenu) {
  // The Edit menu comes right after File.
  const MenuTemplate* menu = FindMenu(109);
  ASSERT_NE(menu, nullptr);
  ASSERT_GE(menu->items.size(), 2u);
  EXPECT_EQ(menu->items[0].text, "File");
  const MenuItemTemplate& edit = menu->items[1];
  EXPECT_EQ(edit.text, "Edit");
  ASSERT_EQ(edit.children.size(), 2u);
  EXPECT_EQ(edit.children[0].command, kUndoCommand);
  EXPECT_EQ(edit.children[0].text, "Undo");
  EXPECT_EQ(edit.children[1].command, kRedoCommand);
  EXPECT_EQ(edit.children[1].text, "Redo");

  Loaded e;
  Create(e, kCube);
  Create(e, kCube);
  struct Case {
    KeyEvent key;
    bool handled;
    int counter;  // after the key
  };
  // The rows build on each other. Two creations put the counter at 3, then the keys take it to 2,
  // 1, 2 and 3; the last four are not taken and leave it there. Backspace is among those, so its
  // undo in the 3D view does not come from UndoKey.
  const Case cases[] = {
      {{'Z', kCtrl}, true, 2},          {{'Z', kCtrl}, true, 1},          {{'Y', kCtrl}, true, 2},
      {{'Z', kCtrl | kShift}, true, 3}, {{'Z'}, false, 3},                {{'Z', kCtrl | kAlt}, false, 3},
      {{'Y', kCtrl | kShift}, false, 3}, {{key::Backspace}, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key.key << " " << int(c.key.modifiers));
    EXPECT_EQ(UndoKey(e.app, c.key), c.handled);
    EXPECT_EQ(e.editor().undoCounter, c.counter);
    // The release carries no modifiers, as when Ctrl is let go first, so it must be matched by the
    // key alone.
    EXPECT_EQ(UndoKey(e.app, {c.key.key}, false), c.handled) << "its release goes with it";
  }
  // Both windows take the keys, whichever is let go first.
  WindowKey(e.app, WindowId::Main, {'Z', kCtrl}, true);
  EXPECT_EQ(e.editor().undoCounter, 2);
  WindowKey(e.app, WindowId::View3D, {'Z', kCtrl}, true);
  EXPECT_EQ(e.editor().undoCounter, 1);
  WindowKey(e.app, WindowId::View3D, {'Y', kCtrl}, true);
  EXPECT_EQ(e.editor().undoCounter, 2);
  EXPECT_FALSE(UndoKey(e.app, {'Z'}, false)) << "a release whose press was not taken";
  EXPECT_TRUE(RunUndoCommand(e.app, kUndoCommand));
  EXPECT_EQ(e.editor().undoCounter, 1);
  EXPECT_TRUE(RunUndoCommand(e.app, kRedoCommand));
  EXPECT_EQ(e.editor().undoCounter, 2);
  EXPECT_FALSE(RunUndoCommand(e.app, 32777));
}

TEST(Undo, TheSessionFolderGoesAtACleanExit) {
  std::string folder;
  {
    Loaded e;
    Create(e, kCube);
    folder = SessionFolder(e.app);
    EXPECT_TRUE(fs::exists(folder + "1"));
    EXPECT_TRUE(fs::exists(folder + "2"));
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(folder.rfind(e.state, 0), 0u) << "inside the state folder";
  }
  EXPECT_FALSE(fs::exists(folder));

  Loaded e;
  const std::string mine = SessionFolder(e.app);
  // The same removal by a direct call, while the editor is still alive. Its destructor then runs
  // with the folder already gone.
  EndUndoSession(e.app);
  EXPECT_FALSE(fs::exists(mine));
}

}  // namespace
}  // namespace terra

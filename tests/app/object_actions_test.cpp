// The object actions on the current scene: where new and copied objects go, how the control links
// follow the objects they name, and the limits.
#include <gtest/gtest.h>

#include "app/panels.h"
#include "editor_fixture.h"

namespace terra {
namespace {

using test::Editor;

// Five objects whose sizeX tells them apart (100 + original slot); object 0 is linked to 4 and
// object 1 to 2.
void FiveObjects(Editor& ed) {
  ed.Fill({0, 0, 0, 0, 0});
  for (int i = 0; i < 5; ++i) ed.Object(i).sizeX = int16_t(100 + i);
  ed.Object(0).controlObject = 4;
  ed.Object(0).controlKind = 1;
  ed.Object(1).controlObject = 2;
  ed.Object(1).controlKind = 2;
  ed.Object(3).controlObject = 4;  // no link: kind 0 keeps its number as it is
}

TEST(ObjectActions, CreatingAfterTheSelectionShiftsLaterObjectsAndTheirLinks) {
  Editor ed;
  FiveObjects(ed);
  ed.Object(2).textureSlot = 9;
  ed.editor.currentObject[0] = 2;
  ed.Command(32800);  // "torus"
  ASSERT_EQ(ed.Count(), 6);
  EXPECT_EQ(ed.Selected(), 3);
  EXPECT_EQ(ed.editor.currentModifier, -1);
  const ObjectRecord& t = ed.Object(3);
  EXPECT_EQ(t.type, kTypeTorus);
  EXPECT_EQ(t.sizeX, 64);
  EXPECT_EQ(t.textureSlot, 9) << "the texture slot stays as copied from the selected object";
  EXPECT_EQ(ed.Stack(3).count, 0);
  EXPECT_EQ(ed.Object(4).sizeX, 103);
  EXPECT_EQ(ed.Object(5).sizeX, 104);
  EXPECT_EQ(ed.Object(0).controlObject, 5) << "linked to former object 4";
  EXPECT_EQ(ed.Object(1).controlObject, 2) << "linked to object 2, which stayed";
  EXPECT_EQ(ed.Object(4).controlObject, 4) << "no link, nothing shifted";
}

TEST(ObjectActions, CopyAndAppend) {
  Editor ed;
  FiveObjects(ed);
  ed.Stack(1).count = 3;
  ed.editor.currentObject[0] = 1;
  ed.editor.currentModifier = 1;
  InsertObjectCopy(ed.app);
  ASSERT_EQ(ed.Count(), 6);
  EXPECT_EQ(ed.Selected(), 2);
  EXPECT_EQ(ed.Object(2).sizeX, 101);
  EXPECT_EQ(ed.Stack(2).count, 3);
  EXPECT_EQ(ed.editor.currentModifier, 1) << "copying keeps the modifier selection";
  EXPECT_EQ(ed.Object(2).controlObject, 3) << "the copy's link follows object 2 to slot 3";
  EXPECT_EQ(ed.Object(0).controlObject, 5);

  ed.editor.currentObject[0] = 0;
  AppendObjectCopy(ed.app);
  ASSERT_EQ(ed.Count(), 7);
  EXPECT_EQ(ed.Selected(), 6);
  EXPECT_EQ(ed.Object(6).sizeX, 100);
  EXPECT_EQ(ed.Object(6).controlObject, 5) << "appending touches no link";
}

TEST(ObjectActions, DeletingMovesLaterObjectsDownAndTheirLinksFollow) {
  Editor ed;
  FiveObjects(ed);
  ed.Object(4).controlObject = 2;
  ed.Object(4).controlKind = 1;
  ed.editor.currentObject[0] = 2;
  ed.Command(32806);
  ASSERT_EQ(ed.Count(), 4);
  EXPECT_EQ(ed.Selected(), 2);
  EXPECT_EQ(ed.Object(2).sizeX, 103);
  EXPECT_EQ(ed.Object(3).sizeX, 104);
  EXPECT_EQ(ed.Object(0).controlObject, 3) << "linked to former object 4";
  // Links to the deleted object are dissolved, not handed to the object that takes its slot.
  EXPECT_EQ(ed.Object(1).controlKind, 0);
  EXPECT_EQ(ed.Object(3).controlKind, 0);

  ed.editor.currentObject[0] = 3;  // the last
  ed.Command(32806);
  EXPECT_EQ(ed.Count(), 3);
  EXPECT_EQ(ed.Selected(), 2);
}

TEST(ObjectActions, LimitsAndTheEmptyScene) {
  Editor ed;
  ASSERT_EQ(ed.Count(), 0) << "scene 0 starts without objects";
  // Copying or appending in an empty scene has nothing to copy.
  InsertObjectCopy(ed.app);
  AppendObjectCopy(ed.app);
  EXPECT_EQ(ed.Count(), 0);
  // Creating fills slot 0, the one slot the new count covers.
  ed.Command(32788);  // "cube"
  ASSERT_EQ(ed.Count(), 1);
  EXPECT_EQ(ed.Selected(), 0);
  EXPECT_EQ(ed.Object(0).type, kTypeCube);
  EXPECT_EQ(ed.Object(0).sizeX, 64);
  // A scene keeps at least one object.
  ed.Command(32806);
  EXPECT_EQ(ed.Count(), 1);

  // A full scene takes no more objects.
  ed.project.objectCount[0] = kMaxObjects;
  ed.editor.currentObject[0] = 10;
  ed.Command(32787);
  InsertObjectCopy(ed.app);
  AppendObjectCopy(ed.app);
  EXPECT_EQ(ed.Count(), kMaxObjects);
}

TEST(ObjectActions, CloneGroupCopiesTheControlObjectWithItsGroup) {
  Editor ed;
  ed.Fill({0, 8, 13, 23});
  // Objects 1 and 2 are controlled by 0; 3 is not.
  for (int i : {1, 2}) {
    ed.Object(i).controlObject = 0;
    ed.Object(i).controlKind = i;
  }
  ed.editor.currentObject[0] = 2;
  ed.Command(33018);
  ASSERT_EQ(ed.Count(), 7);
  EXPECT_EQ(ed.Selected(), 2) << "the object selected before is selected again";
  EXPECT_EQ(ed.Object(4).type, kTypeSphere) << "the control object's copy";
  EXPECT_EQ(ed.Object(5).type, kTypeCube);
  EXPECT_EQ(ed.Object(6).type, kTypeTorus);
  EXPECT_EQ(ed.Object(5).controlObject, 4);
  EXPECT_EQ(ed.Object(6).controlObject, 4);
  EXPECT_EQ(ed.Object(6).controlKind, 2);

  // Ungroup dissolves every link to the group's control object.
  ed.Command(33020);
  for (int i : {1, 2}) EXPECT_EQ(ed.Object(i).controlKind, 0) << i;
  EXPECT_EQ(ed.Object(5).controlKind, 1) << "the copied group has another control object";

  // Without a link both do nothing.
  ed.Command(33018);
  ed.Command(33020);
  EXPECT_EQ(ed.Count(), 7);
  EXPECT_EQ(ed.Object(5).controlKind, 1);
}

}  // namespace
}  // namespace terra

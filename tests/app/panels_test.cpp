// What the objects, modifiers, material and tracker panels show, and what editing their controls
// writes into the records.
#include <gtest/gtest.h>

#include <functional>

#include "app/panels.h"
#include "editor_fixture.h"
#include "platform/clock.h"
#include "render/timeline.h"

namespace terra {
namespace {

using test::Editor;
// Control numbers repeat between panels: 1203 is the material list in the objects panel and the
// displacement map in the material panel. A control is therefore looked up by window and number
// together.
constexpr WindowId kObjects = WindowId::ObjectsPanel;
constexpr WindowId kModifiers = WindowId::ModifiersPanel;
constexpr WindowId kMaterial = WindowId::MaterialPanel;
constexpr WindowId kTracker = WindowId::TrackerPanel;

TEST(Panels, ObjectsPanelShowsTheSelectedObjectAndTheListLastToFirst) {
  Editor ed;
  // Scene 0 starts without objects: nothing is shown for a slot outside the count.
  EXPECT_EQ(ed.Text(kObjects, 1083), "");
  EXPECT_EQ(ed.Text(kObjects, 1089), "");
  EXPECT_TRUE(ed.ui.Items(kObjects, 1233).empty());
  EXPECT_EQ(ed.ui.SelectedItem(kObjects, 1072), -1);
  ed.Fill({0, 8, 13});
  ed.Object(1).x = -300;
  ed.Object(1).sizeX = -2;  // shown unsigned
  ed.Object(1).normalMode = 5;
  ed.Object(1).controlKind = 2;
  ed.Object(1).material = 3;
  std::snprintf(ed.project.materials.materials[3].materialName, 100, "%s", "chrome");
  std::snprintf(ed.project.slots[2].name, 100, "%s", "wood");
  // The records above were written directly, without going through a control. The checks below
  // count on this call to bring the panel up to date with them.
  SelectObject(ed.app, 1);
  EXPECT_EQ(ed.ui.Items(kObjects, 1233), (std::vector<std::string>{"2:torus", "1:cube", "0:sphere"}));
  EXPECT_EQ(ed.ui.SelectedItem(kObjects, 1233), 1);
  EXPECT_EQ(ed.Text(kObjects, 1083), "1");
  EXPECT_EQ(ed.ui.SelectedItem(kObjects, 1072), kTypeCube);
  EXPECT_EQ(ed.Text(kObjects, 1089), "-300");
  EXPECT_EQ(ed.Text(kObjects, 1007), "65534");
  // The two sliders split the size into its bytes: 65534 = 255 * 256 + 254, so the rough one
  // stands at 255 and the exact one at 254.
  EXPECT_EQ(ed.ui.Position(kObjects, 1080), 255);
  EXPECT_EQ(ed.ui.Position(kObjects, 1094), 254);
  EXPECT_EQ(ed.Text(kObjects, 1084), "nrml:unv");
  // The star marks the link kind in force. Kind 2 puts it on "glCS" and leaves "locCS" plain.
  EXPECT_EQ(ed.Text(kObjects, 1029), "locCS");
  EXPECT_EQ(ed.Text(kObjects, 1030), "*glCS");
  EXPECT_TRUE(ed.ui.ControlVisible(kObjects, 1031));
  const auto materials = ed.ui.Items(kObjects, 1203);
  // The lists cover slots 0 to 254. A slot without a name shows its number instead, so a line's
  // position can be used as the slot number.
  ASSERT_EQ(materials.size(), 255u);
  EXPECT_EQ(materials[3], "chrome");
  EXPECT_EQ(materials[4], "4");
  EXPECT_EQ(ed.ui.SelectedItem(kObjects, 1203), 3);
  const auto textures = ed.ui.Items(kObjects, 1202);
  ASSERT_EQ(textures.size(), 255u);
  EXPECT_EQ(textures[2], "wood");
  EXPECT_EQ(textures[254], "254");

  SelectObject(ed.app, 0);
  EXPECT_FALSE(ed.ui.ControlVisible(kObjects, 1031)) << "no link, nothing to reset";
  EXPECT_EQ(ed.Text(kObjects, 1029), "locCS");
  // The message after << is evaluated only when the check fails, so [0] is not read from an empty
  // list.
  EXPECT_TRUE(ed.ui.unknownControls.empty()) << ed.ui.unknownControls[0];
}

TEST(Panels, ModifierLogListsTheLastModifierFirst) {
  Editor ed;
  ed.Fill({0});
  // Created in this order, the modifiers get the numbers 0, 1 and 2, which the log then lists from
  // the bottom up.
  for (int kind : {kModTwistX, kModMove, kModTexMove}) CreateModifier(ed.app, kind);
  ed.editor.currentModifier = 0;
  // The current modifier was set directly in the editor state, so the panel has to be refreshed by
  // hand.
  RefreshModifiersPanel(ed.app);
  EXPECT_EQ(ed.ui.Items(kModifiers, 1201),
            (std::vector<std::string>{"2 texture move", "1 move", "0 twist x"}));
  EXPECT_EQ(ed.ui.SelectedItem(kModifiers, 1201), 2);
  EXPECT_EQ(ed.Text(kModifiers, 1102), "0");
  EXPECT_EQ(ed.Text(kModifiers, 1115), "3");
  // The captions of the two parameters depend on the modifier's kind; these are the ones for twist
  // x.
  EXPECT_EQ(ed.Text(kModifiers, 1162), "angle");
  EXPECT_EQ(ed.Text(kModifiers, 1163), "radius");
  EXPECT_EQ(ed.ui.SelectedItem(kModifiers, 1100), kModTwistX);

  // An empty stack shows blanks; the current modifier is clamped into the stack.
  ed.Fill({8});
  // The boxes hold a single space here, not an empty string as the objects panel does for a slot
  // outside the count.
  EXPECT_EQ(ed.Text(kModifiers, 1102), " ");
  EXPECT_EQ(ed.Text(kModifiers, 1115), " ");
  EXPECT_EQ(ed.ui.SelectedItem(kModifiers, 1100), -1);
  // Object 0 still has its three modifiers. The 40 set next lies beyond them and is held to 2, the
  // last one.
  SelectObject(ed.app, 0);
  ed.editor.currentModifier = 40;
  RefreshModifierFields(ed.app);
  EXPECT_EQ(ed.editor.currentModifier, 2);
  EXPECT_TRUE(ed.ui.unknownControls.empty()) << ed.ui.unknownControls[0];
}

TEST(Panels, MaterialSlidersShowTheValuesTimes64) {
  Editor ed;
  MaterialRecord& m = ed.project.materials.materials[5];
  m.material.diffuse.r = 0.5f;
  m.material.ambient.b = 1.0f;
  // The power slider runs backwards: a power of 55 puts it at 255 - 55 = 200. The colour sliders
  // run forwards, 0.5 * 64 = 32.
  m.material.power = 55;
  m.stage1Type = 9;
  m.displaceSlot = 255;
  ed.editor.currentMaterial = 5;
  RefreshMaterialPanel(ed.app);
  EXPECT_EQ(ed.ui.Position(kMaterial, 1029), 32);
  EXPECT_EQ(ed.ui.Position(kMaterial, 1034), 64);
  EXPECT_EQ(ed.ui.Position(kMaterial, 1088), 200);
  EXPECT_EQ(ed.ui.SelectedItem(kMaterial, 1002), 9);
  EXPECT_EQ(ed.ui.SelectedItem(kMaterial, 1203), -1) << "no texture 255 in the list";
  EXPECT_EQ(ed.Text(kMaterial, 1091), "5");
  const auto* swatch = ed.ui.FindControl(kMaterial, 1167);
  // Both assertions end the test before a missing control or an empty image is read.
  ASSERT_NE(swatch, nullptr);
  ASSERT_FALSE(swatch->image.empty());
  // The pixel is opaque ARGB: alpha FF, red 0.5 as 80, green and blue 0.
  EXPECT_EQ(swatch->image[0], 0xFF800000u) << "diffuse red 0.5";
  EXPECT_TRUE(ed.ui.unknownControls.empty()) << ed.ui.unknownControls[0];
}

TEST(Panels, TrackerListShowsEveryRow) {
  Editor ed;
  TrackRow& row = ed.project.track.tracks[0][7];
  // A row is a command code followed by its four parameters, in the order the list prints them.
  row = {kTrackSetCam, 2, 0, 0, 0};
  ed.project.track.tracks[0][8] = {20, 1, 2, 3, 4};
  std::snprintf(ed.project.track.musicName, 100, "%s", "tune.xm");
  FillTrackerList(ed.app);
  const auto rows = ed.ui.Items(kTracker, 1172);
  // Checked with ASSERT because the lines below index up to 999.
  ASSERT_EQ(rows.size(), 1000u);
  // Tabs separate the columns: the row number padded to four digits, the command's name and the
  // parameters. A row with command 0 shows dots in place of a name.
  EXPECT_EQ(rows[7], " 0007\tSetCam\t2,0,0,0");
  EXPECT_EQ(rows[0], " 0000\t.......\t0,0,0,0");
  EXPECT_EQ(rows[8], " 0008\t#20\t1,2,3,4") << "a code the player does not know shows its number";
  EXPECT_EQ(rows[999], " 0999\t.......\t0,0,0,0");
  EXPECT_EQ(ed.Text(kTracker, 1193), "tune.xm");
  EXPECT_TRUE(ed.ui.unknownControls.empty()) << ed.ui.unknownControls[0];
}

// One user edit and what it must leave in the record.
struct Edit {
  const char* name;
  WindowId window;
  int control;
  // Picks the helper that plays the user's part, and with it whether text or value is used; a
  // click needs neither.
  enum { Type, Choose, Slide, Click } how;
  std::string text;  // Type
  int value;         // Choose, Slide
  // Reads the field out of the editor after the edit. It is a function because the table is built
  // before the editor it will be used on exists.
  std::function<int(Editor&)> field;
  // The value as the record stores it, after clamping and in its signed type. It also decides
  // whether the edit should count as a change.
  int want;
};

TEST(Panels, EditingAControlWritesItsFieldWithinTheRecordsRange) {
  // Each of these wrappers takes a getter for one field and returns a function that finds the
  // current record first. The tables below then only name the field.
  auto object = [](auto get) { return [get](Editor& ed) { return int(get(ed.Object(ed.Selected()))); }; };
  auto clone = [](auto get) {
    return [get](Editor& ed) { return int(get(ed.project.scenes.clones[0][ed.Selected()])); };
  };
  // Needs a valid current modifier, which the loop provides by creating one before the edit.
  auto modifier = [](auto get) {
    return [get](Editor& ed) { return int(get(ed.Stack(ed.Selected()).modifiers[ed.editor.currentModifier])); };
  };
  // Colours are floats and come back as slider steps. Sixty-fourths are exact in binary, so 32 /
  // 64 * 64 is 32 again and int() cuts nothing off.
  auto material = [](auto get) {
    return [get](Editor& ed) { return int(get(ed.project.materials.materials[ed.editor.currentMaterial])); };
  };
  // Numbers out of range are held to the nearest limit: 40000 becomes 32767 in a signed 16-bit
  // field, 300 becomes 255 in a byte, and -4 becomes 0. Text that is not wholly a number, such as
  // "1o", is refused rather than read as 1. A size accepts the unsigned reading too, so 65535 is
  // stored as -1, the same 16 bits.
  const Edit edits[] = {
      {"x", kObjects, 1089, Edit::Type, "-5", 0, object([](auto& o) { return o.x; }), -5},
      {"y clamped", kObjects, 1090, Edit::Type, "40000", 0, object([](auto& o) { return o.y; }), 32767},
      {"z not a number", kObjects, 1091, Edit::Type, "1o", 0, object([](auto& o) { return o.z; }), 0},
      {"size unsigned", kObjects, 1007, Edit::Type, "65535", 0, object([](auto& o) { return o.sizeX; }), -1},
      {"size y", kObjects, 1095, Edit::Type, "300", 0, object([](auto& o) { return o.sizeY; }), 300},
      {"size z", kObjects, 1096, Edit::Type, "-7", 0, object([](auto& o) { return o.sizeZ; }), -7},
      {"size rough", kObjects, 1080, Edit::Slide, "", 2, object([](auto& o) { return o.sizeX; }), 2 * 256 + 64},
      {"size exact", kObjects, 1094, Edit::Slide, "", 3, object([](auto& o) { return o.sizeX; }), 3},
      {"grid u", kObjects, 1004, Edit::Type, "300", 0, object([](auto& o) { return o.gridU; }), 255},
      {"grid v", kObjects, 1003, Edit::Type, "12", 0, object([](auto& o) { return o.gridV; }), 12},
      {"repeat u", kObjects, 1006, Edit::Type, "4", 0, object([](auto& o) { return o.repeatU; }), 4},
      {"repeat v", kObjects, 1005, Edit::Type, "-4", 0, object([](auto& o) { return o.repeatV; }), 0},
      {"type", kObjects, 1072, Edit::Choose, "", 13, object([](auto& o) { return o.type; }), 13},
      {"blend", kObjects, 1074, Edit::Choose, "", 6, object([](auto& o) { return o.blend; }), 6},
      {"texture", kObjects, 1202, Edit::Choose, "", 7, object([](auto& o) { return o.textureSlot; }), 7},
      {"material", kObjects, 1203, Edit::Choose, "", 9, object([](auto& o) { return o.material; }), 9},
      {"normal", kObjects, 1084, Edit::Click, "", 0, object([](auto& o) { return o.normalMode; }), 1},
      {"clone type", kObjects, 1008, Edit::Choose, "", 15, clone([](auto& c) { return c.cloneType; }), 15},
      {"clone count", kObjects, 1153, Edit::Type, "3", 0, clone([](auto& c) { return c.cloneCount; }), 3},
      {"coeff 1", kObjects, 1156, Edit::Type, "-640", 0, clone([](auto& c) { return c.coeff1; }), -640},
      {"coeff 2", kObjects, 1157, Edit::Type, "99999", 0, clone([](auto& c) { return c.coeff2; }), 32767},
      {"kind", kModifiers, 1100, Edit::Choose, "", kModBendY, modifier([](auto& m) { return m.kind; }), kModBendY},
      {"p1", kModifiers, 1105, Edit::Type, "-128", 0, modifier([](auto& m) { return m.p1; }), -128},
      {"p2", kModifiers, 1008, Edit::Type, "256", 0, modifier([](auto& m) { return m.p2; }), 256},
      {"mx", kModifiers, 1109, Edit::Type, "-32769", 0, modifier([](auto& m) { return m.mx; }), -32768},
      {"my", kModifiers, 1110, Edit::Type, "10", 0, modifier([](auto& m) { return m.my; }), 10},
      {"mz", kModifiers, 1111, Edit::Type, "11", 0, modifier([](auto& m) { return m.mz; }), 11},
      {"diffuse red", kMaterial, 1029, Edit::Slide, "", 32, material([](auto& m) { return m.material.diffuse.r * 64; }), 32},
      {"ambient green", kMaterial, 1033, Edit::Slide, "", 64, material([](auto& m) { return m.material.ambient.g * 64; }), 64},
      {"specular blue", kMaterial, 1026, Edit::Slide, "", 16, material([](auto& m) { return m.material.specular.b * 64; }), 16},
      {"power", kMaterial, 1088, Edit::Slide, "", 200, material([](auto& m) { return m.material.power; }), 55},
      {"stage 1 slot", kMaterial, 1004, Edit::Choose, "", 5, material([](auto& m) { return m.stage1Slot; }), 5},
      {"stage 1 type", kMaterial, 1002, Edit::Choose, "", 10, material([](auto& m) { return m.stage1Type; }), 10},
      {"stage 2 slot", kMaterial, 1005, Edit::Choose, "", 6, material([](auto& m) { return m.stage2Slot; }), 6},
      {"stage 2 type", kMaterial, 1003, Edit::Choose, "", 3, material([](auto& m) { return m.stage2Type; }), 3},
      {"map", kMaterial, 1203, Edit::Choose, "", 8, material([](auto& m) { return m.displaceSlot; }), 8},
      {"depth", kMaterial, 1092, Edit::Type, "-20", 0, material([](auto& m) { return m.displaceDepth; }), -20},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    // A fresh editor for each edit, so no row of the table depends on what an earlier one left
    // behind.
    Editor ed;
    ed.Fill({0});
    // The modifier rows need a record to write into. Its kind differs from the bend y that the
    // "kind" row chooses, so that edit shows.
    CreateModifier(ed.app, kModTwistX);
    // Not the first material, so an edit that went to slot 0 by mistake would be noticed.
    ed.editor.currentMaterial = 2;
    // Gives the size sliders a known low byte. The rough one replaces the high byte and keeps it,
    // 2 * 256 + 64 = 576; the exact one replaces it and leaves the high byte 0, giving 3.
    ed.Object(0).sizeX = 64;
    RefreshAllPanels(ed.app);
    // Taken after the setup, so that only the edit itself is measured.
    const int unsavedBefore = ed.editor.unsavedChanges;
    switch (e.how) {
      case Edit::Type: ed.Type(e.window, e.control, e.text); break;
      case Edit::Choose: ed.Choose(e.window, e.control, e.value); break;
      case Edit::Slide: ed.Slide(e.window, e.control, e.value); break;
      case Edit::Click: ed.Click(e.window, e.control); break;
    }
    EXPECT_EQ(e.field(ed), e.want);
    // A wanted 0 means the edit was refused and the field kept its 0. The exception is "repeat v",
    // which starts above 0, so being clamped to 0 does change it.
    const bool changed = e.want != 0 || std::string(e.name) == "repeat v";
    EXPECT_EQ(ed.editor.unsavedChanges > unsavedBefore, changed);
    // The main window's title ends in a star while there are unsaved changes.
    if (changed) { EXPECT_EQ(ed.ui.WindowTitle(WindowId::Main).back(), '*'); }
    // A box shows its field again after the edit, as held to its range; sizes are shown unsigned.
    const bool size = e.window == kObjects && (e.control == 1007 || e.control == 1095 || e.control == 1096);
    if (e.how == Edit::Type && e.window != kMaterial) {
      // The cast gives the unsigned reading of the same 16 bits: a size of -7 is shown as 65529,
      // which is 65536 - 7.
      EXPECT_EQ(ed.Text(e.window, e.control), std::to_string(size ? uint16_t(e.want) : e.want));
    }
    EXPECT_TRUE(ed.ui.unknownControls.empty()) << ed.ui.unknownControls[0];
  }
}

TEST(Panels, SelectingInTheListsAndButtons) {
  Editor ed;
  ed.Fill({0, 8, 13});
  ed.Choose(kObjects, 1233, 2);  // the bottom line: object 0
  EXPECT_EQ(ed.Selected(), 0);
  ed.Type(kObjects, 1083, "2");
  EXPECT_EQ(ed.Selected(), 2);
  // A number without an object is refused, not clamped, and the box goes back to the selection.
  ed.Type(kObjects, 1083, "7");
  EXPECT_EQ(ed.Selected(), 2) << "no such object";
  EXPECT_EQ(ed.Text(kObjects, 1083), "2");

  // Modifiers: add, step, jump, delete.
  ed.Click(kModifiers, 1106);
  ed.Click(kModifiers, 1106);
  ed.Click(kModifiers, 1106);
  // The modifiers went to object 2, the one selected above.
  EXPECT_EQ(ed.Stack(2).count, 3);
  ed.Choose(kModifiers, 1201, 2);  // bottom line: modifier 0
  EXPECT_EQ(ed.editor.currentModifier, 0);
  // 1101 steps back and stops at the first modifier; 1103 steps forward.
  ed.Click(kModifiers, 1101);
  EXPECT_EQ(ed.editor.currentModifier, 0) << "no modifier before the first";
  ed.Click(kModifiers, 1103);
  EXPECT_EQ(ed.editor.currentModifier, 1);
  // Lands on the last modifier, which is 2 in a stack of three.
  ed.Click(kModifiers, 1112);
  EXPECT_EQ(ed.editor.currentModifier, 2);
  // Deleting the last modifier leaves no successor, so the selection falls back to the new last
  // one, 1.
  ed.Click(kModifiers, 1104);
  EXPECT_EQ(ed.Stack(2).count, 2);
  EXPECT_EQ(ed.editor.currentModifier, 1);
  // The modifier menu's "global x" goes after the current modifier, at scale 1.
  PanelControl(ed.app, kModifiers, 33100 + kModGlobalX, ControlEvent::Clicked);
  ASSERT_EQ(ed.Stack(2).count, 3);
  // Inserted after modifier 1, the new one gets number 2 and becomes the current one.
  EXPECT_EQ(ed.editor.currentModifier, 2);
  EXPECT_EQ(ed.Stack(2).modifiers[2].kind, kModGlobalX);
  // Scale 1 is stored as 64.
  EXPECT_EQ(ed.Stack(2).modifiers[2].p1, 64);
  EXPECT_EQ(ed.ui.Items(kModifiers, 1201)[0], "2 global x");

  // Links: "locCS" and "glCS" set the kind of an existing link; without one they say so.
  ed.Click(kObjects, 1030);
  // Without a link the click must leave the kind at 0, since any other kind would make the stored
  // object number count as a link.
  EXPECT_EQ(ed.Object(2).controlKind, 0);
  EXPECT_FALSE(ed.ui.statusText.empty());
  ed.Click(kObjects, 1028);
  EXPECT_EQ(ed.editor.view.linkPick, 1) << "the next pick in the 3D view chooses the control object";
  EXPECT_EQ(ed.ui.Window(WindowId::View3D).cursor, 136);
  ed.Object(2).controlObject = 0;
  // Starts from kind 1, so that the click on "glCS" has something to change.
  ed.Object(2).controlKind = 1;
  ed.Click(kObjects, 1030);
  EXPECT_EQ(ed.Object(2).controlKind, 2);
  EXPECT_EQ(ed.Text(kObjects, 1030), "*glCS");
  ed.Command(33025);  // "Reset control object"
  // Kind 0 alone means "no link", and the reset button disappears with it.
  EXPECT_EQ(ed.Object(2).controlKind, 0);
  EXPECT_FALSE(ed.ui.ControlVisible(kObjects, 1031));

  // Material name: the characters that would end it in a pack stay out.
  ed.Type(kMaterial, 1200, "gold;en]\nleaf");
  // The semicolon, the bracket and the line break are dropped and the rest is joined up.
  EXPECT_STREQ(ed.project.materials.materials[0].materialName, "goldenleaf");
  // The rename reaches the objects panel's material list as well, without a separate refresh.
  EXPECT_EQ(ed.ui.Items(kObjects, 1203)[0], "goldenleaf");
  ed.Type(kMaterial, 1091, "300");
  // Unlike the object number, the material number is clamped. It reaches 255, one more than the
  // lists offer.
  EXPECT_EQ(ed.editor.currentMaterial, 255);
  EXPECT_TRUE(ed.ui.unknownControls.empty()) << ed.ui.unknownControls[0];
}

TEST(Panels, TrackerRowsAreEdited) {
  Editor ed;
  // Fetches the list again on every call, so each check sees the rows as the last edit left them.
  auto rows = [&] { return ed.ui.Items(kTracker, 1172); };
  // The chosen row is the one that the command, parameter and button edits below act on.
  ed.Choose(kTracker, 1172, 7);
  ed.Choose(kTracker, 1173, kTrackSetCam);
  ed.Type(kTracker, 1174, "2");
  EXPECT_EQ(rows()[7], " 0007\tSetCam\t2,0,0,0");
  ed.Type(kTracker, 1175, "300");
  EXPECT_EQ(ed.project.track.tracks[0][7].p2, 255);
  // The parameter captions follow the row's command.
  EXPECT_EQ(ed.Text(kTracker, 1183), "p1 camera slot");
  EXPECT_EQ(ed.ui.WindowTitle(WindowId::Main).back(), '*');

  ed.Click(kTracker, 1178);  // insert: row 7 moves to 8
  EXPECT_EQ(rows()[7], " 0007\t.......\t0,0,0,0");
  EXPECT_EQ(rows()[8], " 0008\tSetCam\t2,255,0,0");
  ed.Choose(kTracker, 1172, 6);
  // Rows 7 and 8 held the blank and SetCam. With row 6 gone they become 6 and 7, so SetCam is back
  // where it was before the insertion.
  ed.Click(kTracker, 1179);  // delete row 6: everything below moves up
  EXPECT_EQ(rows()[7], " 0007\tSetCam\t2,255,0,0");
  ed.Choose(kTracker, 1172, 7);
  ed.Click(kTracker, 1180);
  // Clearing empties the row in place: command and parameters are all 0.
  EXPECT_EQ(ed.project.track.tracks[0][7], TrackRow{});

  // The last row is never pushed off the track.
  ed.project.track.tracks[0][999] = {kTrackSetScn, 1, 0, 0, 0};
  // Row 7 is still chosen, and inserting there would shift row 999 out. As that row is in use, the
  // insertion is refused and the status line says so.
  ed.Click(kTracker, 1178);
  EXPECT_EQ(ed.project.track.tracks[0][999].command, kTrackSetScn);
  EXPECT_FALSE(ed.ui.statusText.empty());

  ed.Type(kTracker, 1193, "music/tune.xm");
  EXPECT_STREQ(ed.project.track.musicName, "music/tune.xm");
  // A name that is too long is refused whole instead of being cut short, which would name a
  // different file.
  ed.Type(kTracker, 1193, std::string(120, 'm'));
  EXPECT_STREQ(ed.project.track.musicName, "music/tune.xm") << "a name the pack cannot hold is refused";
  EXPECT_EQ(ed.Text(kTracker, 1193), "music/tune.xm");
  // Stands for the user's choice in the file dialog, so it must be set before the click that opens
  // it.
  ed.ui.fileAnswers = {"/songs/intro.it"};
  ed.Click(kTracker, 1194);
  EXPECT_STREQ(ed.project.track.musicName, "intro.it") << "the name only: it is looked up beside the pack";
  EXPECT_NE(ed.ui.statusText.find("beside the pack"), std::string::npos);
  EXPECT_TRUE(ed.ui.unknownControls.empty()) << ed.ui.unknownControls[0];
}

TEST(Panels, PlayShowsTheStepsAndStopPutsTheSlidRecordsBack) {
  // Declared before the editor, which keeps a pointer to it, so it is destroyed after the editor.
  ManualClock clock;
  Editor ed({}, &clock);
  MaterialRecord& m1 = ed.project.materials.materials[1];
  m1.material.diffuse.r = 0;
  ed.project.materials.materials[2].material.diffuse.r = 1;
  // Slides material 1 towards material 2 from row 0 until the stop in row 4. Red goes from 0
  // towards 1, so any progress shows as a value above 0.
  ed.project.track.tracks[0][0] = {kTrackSldMat, 1, 2, 0, 0};
  ed.project.track.tracks[0][4] = {kTrackStopMat, 1, 0, 0, 0};
  ed.Click(kTracker, 1181);
  ASSERT_EQ(ed.app.renderer->settings.timelinePlaying, 1);
  // Frames step it: row 0 starts the slide, two rows on (512 ms each) it is under way.
  for (int tick : {0, 512, 1024, 1100}) {
    clock.now = tick;
    ed.app.renderer->settings.frameTick = tick;
    TimelineStep(*ed.app.timeline);
  }
  // Row 2 begins at 2 * 512 = 1024 ms and row 3 at 1536, so tick 1100 is in row 2, before the
  // stop.
  EXPECT_EQ(ed.ui.SelectedItem(kTracker, 1172), 2);
  // The title shows the music's position, not the track's row. No music is named here, so it stays
  // at 0 - 0 while the list moves on.
  EXPECT_EQ(ed.ui.WindowTitle(kTracker), "Tracker: pos/row 0 - 0");
  EXPECT_GT(m1.material.diffuse.r, 0.f) << "the slide moved material 1";
  ed.Click(kTracker, 1182);
  EXPECT_EQ(ed.app.renderer->settings.timelinePlaying, 0);
  EXPECT_EQ(m1.material.diffuse.r, 0.f) << "Stop puts the material back";
  // The slider must follow the restored record as well, or it would go on showing a value from the
  // slide.
  EXPECT_EQ(ed.ui.Position(kMaterial, 1029), 0);
  EXPECT_EQ(ed.ui.WindowTitle(kTracker), "Tracker (timeline)");
  EXPECT_EQ(ed.editor.unsavedChanges, 0) << "a preview is no edit";
  EXPECT_TRUE(ed.ui.unknownControls.empty()) << ed.ui.unknownControls[0];
}

}  // namespace
}  // namespace terra

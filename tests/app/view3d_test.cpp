// The 3D view driven as a person drives it: keys with their held modifiers, pointer moves with
// the held buttons, presses, wheel notches and context menus through the editor's entry points,
// checked against what the camera, the scene and the windows then hold.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/editor.h"
#include "app/undo.h"
#include "app/view3d.h"
#include "platform/clock.h"
#include "platform/ui.h"
#include "platform/ui_resources.h"
#include "test_paths.h"

namespace terra {
namespace {

constexpr double kDeg = 0.017453292519943295;

struct View3DFixture : ::testing::Test {
  HeadlessUi ui;
  Application app;
  ManualClock clock;
  EditorState& e = app.editor;
  ViewState& v = *app.view3d;

  void SetUp() override {
    StartOptions o;
    o.programFolder = test::BinaryPath("bin/");
    o.clock = &clock;
    ASSERT_TRUE(StartUp(app, ui, o));
    WindowResized(app, WindowId::View3D, 1024, 768);
  }
  void TearDown() override { EXPECT_TRUE(ui.unknownControls.empty()) << ui.unknownControls[0]; }

  void Key(int k, uint8_t mods = 0, bool down = true, bool repeat = false) {
    KeyEvent ev;
    ev.key = k;
    ev.modifiers = mods;
    ev.autoRepeat = repeat;
    WindowKey(app, WindowId::View3D, ev, down);
  }
  void Tap(int k, uint8_t mods = 0) {
    Key(k, mods, true);
    Key(k, mods, false);
  }
  void Pointer(PointerAction a, int x, int y, uint8_t buttons = 0, uint8_t mods = 0, int wheel = 0,
               bool fromKeyboard = false) {
    PointerEvent ev;
    ev.x = x;
    ev.y = y;
    ev.buttons = buttons;
    ev.modifiers = mods;
    ev.wheelDelta = wheel;
    ev.fromKeyboard = fromKeyboard;
    WindowPointer(app, WindowId::View3D, a, ev);
  }
  void Move(int x, int y, uint8_t buttons = 0, uint8_t mods = 0) { Pointer(PointerAction::Move, x, y, buttons, mods); }
  void Wheel(int delta, uint8_t buttons = 0, uint8_t mods = 0) {
    Pointer(PointerAction::Wheel, 500, 400, buttons, mods, delta);
  }

  ObjectRecord& AddObject(uint8_t type = kTypeSphere) {
    const int s = e.currentScene;
    ObjectRecord& o = app.project->scenes.objects[s][app.project->objectCount[s]++];
    o = CreationRecord(type, 0);
    return o;
  }
  ModifierStack& Stack(int object = 0) { return app.project->scenes.stacks[e.currentScene][object]; }
  ModifierRecord& AddModifier(int object = 0) {
    ModifierStack& st = Stack(object);
    ModifierRecord& m = st.modifiers[st.count++];
    m = ModifierRecord{};
    return m;
  }
  double* Slot(int s) { return app.project->cameras.slots[s]; }
  std::string Title() { return ui.WindowTitle(WindowId::View3D); }
  int Cursor() { return ui.Window(WindowId::View3D).cursor; }
};

// ---- navigation ------------------------------------------------------------------------------

TEST_F(View3DFixture, ArrowRepeatsGrowTheStepAndReleaseResetsItToThree) {
  double expected = 0, step = 10;
  for (int i = 0; i < 10; ++i) {
    if (i > 0) Key(key::Right, 0, false, true);  // a repeat's release, as X11 sends it
    Key(key::Right, 0, true, i > 0);
    expected += step;
    step *= 1.05;
  }
  EXPECT_NEAR(e.camera[kCamEyeX], expected, 1e-9);
  EXPECT_NEAR(e.camera[kCamAimX], expected, 1e-9);
  EXPECT_NEAR(e.camera[kCamAimZ], 100, 1e-9);
  Key(key::Right, 0, false);
  Key(key::Right);
  EXPECT_NEAR(e.camera[kCamEyeX], expected + 3, 1e-9);

  // The other arrows at 0 degrees: Up and Down move upright, or along the view with Z held.
  struct Case {
    int key;
    bool vertical;
    double dx, dy, dz;
  };
  const Case cases[] = {{key::Left, false, -3, 0, 0},  {key::Up, false, 0, -3, 0},
                        {key::Down, false, 0, 3, 0},   {key::Up, true, 0, 0, -3},
                        {key::Down, true, 0, 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key * 10 + c.vertical);
    Key(key::Right, 0, false);  // the step back to 3
    if (c.vertical) Key('Z');
    const double before[3] = {e.camera[0], e.camera[1], e.camera[2]};
    Key(c.key);
    EXPECT_NEAR(e.camera[0] - before[0], c.dx, 1e-9);
    EXPECT_NEAR(e.camera[1] - before[1], c.dy, 1e-9);
    EXPECT_NEAR(e.camera[2] - before[2], c.dz, 1e-9);
    EXPECT_NEAR(e.camera[kCamAimY] - e.camera[kCamEyeY], 0, 1e-9);  // aim moved along
    if (c.vertical) Key('Z', 0, false);
  }
}

TEST_F(View3DFixture, KeysOneToFourAimAHundredUnitsAlongTheAngle) {
  e.camera[kCamEyeX] = 64, e.camera[kCamEyeY] = -32, e.camera[kCamEyeZ] = 10;
  const int angles[4] = {0, 90, 180, 270};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(angles[i]);
    e.camera[kCamRoll] = 0.5;
    Tap('1' + i);
    EXPECT_EQ(v.viewAngle, angles[i]);
    EXPECT_NEAR(e.camera[kCamAimX], 64 + 100 * std::sin(angles[i] * kDeg), 1e-9);
    EXPECT_EQ(e.camera[kCamAimY], -32);
    EXPECT_NEAR(e.camera[kCamAimZ], 10 + 100 * std::cos(angles[i] * kDeg), 1e-9);
    EXPECT_EQ(e.camera[kCamRoll], 0);
    EXPECT_EQ(Title(), "3d view | angle xz: " + std::to_string(angles[i]));
  }
  // Key 2: the aim lies 100 units along +x at the camera's height.
  Tap('2');
  EXPECT_NEAR(e.camera[kCamAimX] - e.camera[kCamEyeX], 100, 1e-9);
  EXPECT_NEAR(e.camera[kCamAimZ] - e.camera[kCamEyeZ], 0, 1e-9);
}

TEST_F(View3DFixture, CtrlRotationTurnsByTheWidthAndCorrectsOnce) {
  Move(512, 384);  // the rotation starts where the pointer is
  Key(key::Control, kCtrl);
  Move(768, 384, 0, kCtrl);  // a quarter of the width
  EXPECT_EQ(v.viewAngle, 256);
  EXPECT_NEAR(e.camera[kCamAimX], 100 * std::sin(256 * kDeg), 1e-9);
  EXPECT_NEAR(e.camera[kCamAimZ], 100 * std::cos(256 * kDeg), 1e-9);
  EXPECT_EQ(Title(), "3d view: angle xz: 256 scene:0 camera:0");
  Move(768, 384 + 100, 0, kCtrl);  // pointer below the middle: the aim goes 100 units up
  EXPECT_EQ(e.camera[kCamAimY], 100);
  Key(key::Control, 0, false);
  EXPECT_EQ(v.anchorAngle, 256);

  struct Case {
    int travel;  // pixels to the right, from the anchor at 256
    double angle;
  };
  // 256 + 244 = 500 -> 140; 256 + 544 = 800 -> 440: the correction is applied once.
  const Case cases[] = {{244, 140}, {544, 440}, {-300, 316}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.travel);
    v.anchorAngle = 256;
    v.viewAngle = 256;
    Move(100, 384);
    Key(key::Control, kCtrl);
    Move(100 + c.travel, 384, 0, kCtrl);
    EXPECT_EQ(v.viewAngle, c.angle);
    Key(key::Control, 0, false);
  }
  // A pointer move without Ctrl never turns.
  const double angle = v.viewAngle;
  Move(900, 300);
  EXPECT_EQ(v.viewAngle, angle);
}

TEST_F(View3DFixture, CtrlWheelZoomsFinerWithSpaceAndStaysWithinItsBounds) {
  struct Case {
    const char* name;
    int holdKey;  // 0, Space or Z
    double start;
    int delta;
    double expected;
  };
  const Case cases[] = {
      {"one notch", 0, 1, 120, 1.0146484375},
      {"with Space", key::Space, 1, 120, 1.1171875},
      {"with Z", 'Z', 1, 120, 1.1171875},
      {"one notch back", 0, 1, -120, 1 - 120 * 0.0625 / 512},
      {"upper bound", key::Space, 3.9, 1200, 255.0 / 64},
      {"lower bound", key::Space, 0.1, -1200, 1.0 / 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e.camera[kCamZoom] = c.start;
    if (c.holdKey) Key(c.holdKey);
    Wheel(c.delta, 0, kCtrl);
    if (c.holdKey) Key(c.holdKey, 0, false);
    EXPECT_EQ(e.camera[kCamZoom], c.expected);
  }
  // "zoom: min" goes below the wheel's bound; the zoom keys are Ctrl+1..4.
  const std::pair<int, double> zooms[] = {{'1', 255.0 / 64}, {'2', 2}, {'3', 1}, {'4', 1.0 / 32}};
  for (auto [k, zoom] : zooms) {
    Tap(k, kCtrl);
    EXPECT_EQ(e.camera[kCamZoom], zoom) << char(k);
  }
  EXPECT_EQ(v.viewAngle, 0);  // Ctrl+digit is no view angle
}

TEST_F(View3DFixture, RollWithDAndWheel) {
  Key('D');
  Wheel(512);
  EXPECT_EQ(e.camera[kCamRoll], 0.5);
  for (int i = 0; i < 100; ++i) Wheel(1200);
  EXPECT_NEAR(e.camera[kCamRoll], 1440 * kDeg, 1e-12);
  Pointer(PointerAction::Press, 10, 10, kLeftButton);  // D + click: roll back to 0
  EXPECT_EQ(e.camera[kCamRoll], 0);
  Key('D', 0, false);
}

TEST_F(View3DFixture, CameraKeysSixAndSevenAndCentreOnObject) {
  ObjectRecord& o = AddObject();
  o.x = 640, o.y = -64, o.z = 128;
  e.camera[kCamEyeX] = 10, e.camera[kCamAimX] = 20, e.camera[kCamAimZ] = 100, e.camera[kCamZoom] = 2;
  Tap('C');
  const double centred[6] = {640, -64, 128, 650, -64, 228};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(e.camera[i], centred[i]) << i;
  Tap('7');
  const double seven[6] = {0, 0, 0, 650, -64, 228};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(e.camera[i], seven[i]) << i;
  Tap('6');
  const double six[8] = {0, 0, 0, 0, 0, 100, 0, 2};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(e.camera[i], six[i]) << i;
}

// ---- modes, cursors, titles ------------------------------------------------------------------

TEST_F(View3DFixture, CursorFollowsShiftZAndTheMenus) {
  EXPECT_EQ(ViewCursor(0, 0), 129);
  EXPECT_EQ(ViewCursor(0, 1), 152);
  EXPECT_EQ(ViewCursor(1, 0), 131);
  EXPECT_EQ(ViewCursor(1, 1), 151);
  EXPECT_EQ(ViewCursor(2, 0), 136);
  EXPECT_EQ(ViewCursor(2, 1), 136);
  Key(key::Shift, kShift);
  EXPECT_EQ(Cursor(), 131);
  EXPECT_EQ(v.dragMode, 0);
  Key('Z', kShift);
  EXPECT_EQ(Cursor(), 151);
  Key('Z', kShift, false);
  Key(key::Shift, 0, false);
  EXPECT_EQ(Cursor(), 129);
  EXPECT_EQ(v.dragMode, 1);
  Key(key::Shift, kShift);
  Pointer(PointerAction::ContextMenu, 3, 3, 0, kShift);  // a menu that closes leaves the normal cursor
  EXPECT_EQ(Cursor(), 129);
  Key(key::Shift, 0, false);
  // A pending link pick shows its cursor, also when the objects panel started it.
  e.view.linkPick = 1;
  Move(3, 3);
  EXPECT_EQ(Cursor(), 136);
  Key(key::Shift, kShift);
  EXPECT_EQ(Cursor(), 136);
}

TEST_F(View3DFixture, TogglesAndViewModes) {
  const char* modes[] = {"3d view : upview", "3d view : bottomview", "3d view : normal mode"};
  for (const char* title : modes) {
    Tap('5');
    EXPECT_EQ(Title(), title);
  }
  EXPECT_EQ(e.viewMode, 0);
  for (int i = 1; i <= 4; ++i) {
    Tap('G');
    EXPECT_EQ(e.view.gridMode, i % 4);
  }
  struct Toggle {
    int key;
    int32_t* flag;
  };
  const Toggle toggles[] = {{'H', &e.view.groupIsolation}, {'P', &e.view.orthographic},
                            {'Q', &e.view.hideLights},     {'W', &e.view.wireframe},
                            {key::F6, &e.view.quadView}};
  for (const Toggle& t : toggles) {
    Tap(t.key);
    EXPECT_EQ(*t.flag, 1) << t.key;
    Key(t.key, 0, true, true);  // held: no flicker
    EXPECT_EQ(*t.flag, 1) << t.key;
    Tap(t.key);
    EXPECT_EQ(*t.flag, 0) << t.key;
  }
  Tap('A');
  EXPECT_EQ(app.renderer->settings.clockFrozen, 1);
  const int before = app.textures->animationOff;
  Tap('A', kCtrl);
  EXPECT_EQ(app.textures->animationOff, 1 - before);
}

// ---- camera slots ----------------------------------------------------------------------------

TEST_F(View3DFixture, CameraSlotsWriteStepAndStopAtTheEnds) {
  e.camera[kCamEyeX] = 7;
  e.currentCameraSlot = 3;
  Tap('N');  // slots 3 and 4 take the camera, 4 is selected
  EXPECT_EQ(Slot(3)[kCamEyeX], 7);
  EXPECT_EQ(Slot(4)[kCamEyeX], 7);
  EXPECT_EQ(Slot(5)[kCamEyeX], 0);
  EXPECT_EQ(e.currentCameraSlot, 4);
  EXPECT_EQ(Title(), "3d view: angle xz: 0 scene:0 camera:4");

  struct Step {
    const char* name;
    int from;
    int key;
    uint8_t mods;
    int to;
    double eye;  // the camera's eye y afterwards; each slot s >= 250 holds s, slot 0 holds -1
  };
  for (int s = 250; s < 256; ++s) Slot(s)[kCamEyeY] = s;
  Slot(0)[kCamEyeY] = -1;
  const Step steps[] = {{"next", 250, key::Right, kCtrl, 251, 251},
                        {"next stops at 254", 254, key::Right, kCtrl, 254, 254},
                        {"next at 255", 255, key::Right, kCtrl, 255, 255},
                        {"previous", 251, key::Left, kCtrl, 250, 250},
                        {"previous stops at 0", 0, key::Left, kCtrl, 0, -1},
                        {"slide back at 0", 0, key::Up, kCtrl, 0, -1},
                        {"slide on at 255", 255, key::Down, kCtrl, 255, 255},
                        {"N at 255", 255, 'N', 0, 255, 1000},
                        {"N at 254", 254, 'N', 0, 255, 1000}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    e.currentCameraSlot = s.from;
    e.camera[kCamEyeY] = s.key == 'N' ? 1000 : s.from;
    Tap(s.key, s.mods);
    EXPECT_EQ(e.currentCameraSlot, s.to);
    EXPECT_EQ(e.camera[kCamEyeY], s.eye);
    if (s.from == 255 && s.key == 'N') { EXPECT_EQ(Slot(255)[kCamEyeY], 255); }  // nothing written
  }
  EXPECT_EQ(Slot(254)[kCamEyeY], 1000);
  EXPECT_EQ(Slot(255)[kCamEyeY], 1000);
  Tap('M');  // written into the current slot
  e.camera[kCamEyeZ] = 99;
  View3DCommand(app, 32815);
  EXPECT_EQ(Slot(255)[kCamEyeZ], 99);
}

TEST_F(View3DFixture, SlideToNextCamDrawsTwentyFramesAndEndsOnTheNextSlot) {
  AddObject();
  for (int i = 0; i < kCameraFields; ++i) Slot(10)[i] = kStartCamera[i], Slot(11)[i] = kStartCamera[i];
  Slot(11)[kCamEyeX] = 200, Slot(11)[kCamAimX] = 200, Slot(11)[kCamZoom] = 2;
  e.currentCameraSlot = 10;
  const int presents = app.device->PresentCount();
  Tap(key::Down, kCtrl);
  EXPECT_EQ(app.device->PresentCount() - presents, 20);
  EXPECT_EQ(v.framesDrawn, 20);
  EXPECT_EQ(e.currentCameraSlot, 11);
  for (int i = 0; i < kCameraFields; ++i) EXPECT_EQ(e.camera[i], Slot(11)[i]) << i;
  EXPECT_EQ(Title(), "3d view: angle xz: 0 scene:0 camera:11");
  EXPECT_EQ(ui.Window(WindowId::View3D).imageWidth, 1024);
  // The timeline's camera weights are those of the last frame, t = 0.95.
  EXPECT_NEAR(app.timeline->cameraWeights.w1, 0.95, 1e-6);
  EXPECT_NEAR(app.timeline->cameraWeights.w0, 0.05, 1e-6);
  // And back by the popup's command: 20 more frames, ending on 10.
  View3DCommand(app, 33032);
  EXPECT_EQ(app.device->PresentCount() - presents, 40);
  EXPECT_EQ(e.currentCameraSlot, 10);
}

// ---- the clipboard ---------------------------------------------------------------------------

TEST_F(View3DFixture, CopyAndPasteAppendAndSelect) {
  ObjectRecord& a = AddObject(kTypeTorus);
  a.x = 11;
  AddModifier(0).p1 = 5;
  AddModifier(0).p1 = 6;
  AddObject(kTypeCube);
  e.currentObject[0] = 0;
  Tap('V', kCtrl);  // an empty clipboard: Ctrl+V copies
  ASSERT_TRUE(v.objectClipboard.full);
  EXPECT_EQ(app.project->objectCount[0], 2);
  a.x = 99;  // the clipboard holds what was copied
  e.currentObject[0] = 1;
  Tap('V', kCtrl);
  ASSERT_EQ(app.project->objectCount[0], 3);
  EXPECT_EQ(e.currentObject[0], 2);
  const ObjectRecord& pasted = app.project->scenes.objects[0][2];
  EXPECT_EQ(pasted.type, kTypeTorus);
  EXPECT_EQ(pasted.x, 11);
  EXPECT_EQ(Stack(2).count, 2);
  EXPECT_EQ(Stack(2).modifiers[1].p1, 6);
  EXPECT_EQ(e.currentModifier, 1);
  e.currentObject[0] = 1;
  Tap('C', kCtrl);  // copy the cube
  Tap('V', kCtrl);
  EXPECT_EQ(app.project->scenes.objects[0][3].type, kTypeCube);

  // A full scene takes nothing.
  app.project->objectCount[0] = kMaxObjects;
  const ObjectRecord last = app.project->scenes.objects[0][kMaxObjects];
  Tap('V', kCtrl);
  EXPECT_EQ(app.project->objectCount[0], kMaxObjects);
  EXPECT_EQ(app.project->scenes.objects[0][kMaxObjects], last);
  EXPECT_EQ(e.currentObject[0], 3);
}

// ---- modifiers by wheel and double clicks ----------------------------------------------------

TEST_F(View3DFixture, WheelEditsTheCurrentModifierWithinItsLimits) {
  AddObject();
  ModifierRecord& m = AddModifier();
  e.currentModifier = 0;
  struct Case {
    const char* name;
    int16_t p1, p2;
    int delta;
    uint8_t buttons, mods;
    int16_t expectP1, expectP2;
  };
  const Case cases[] = {
      {"p2 by a notch", 0, 100, 120, 0, 0, 0, 107},
      {"p2 with the left button", 0, 100, 120, kLeftButton, 0, 0, 160},
      {"p2 back", 0, 100, -120, 0, 0, 0, 92},
      {"p2 at its top", 0, 32760, 120, 0, 0, 0, 32760},
      {"p2 at its bottom", 0, -32760, -120, 0, 0, 0, -32760},
      {"p1 by a notch", 10, 0, 120, 0, kShift, 17, 0},
      {"p1 clamped high", 120, 0, 1200, 0, kShift, 127, 0},
      {"p1 clamped low", -120, 0, -1200, 0, kShift, -128, 0},
      {"p1 with the left button", 0, 0, 240, kLeftButton, kShift, 15, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.p1 = c.p1, m.p2 = c.p2;
    Wheel(c.delta, c.buttons, c.mods);
    EXPECT_EQ(m.p1, c.expectP1);
    EXPECT_EQ(m.p2, c.expectP2);
  }
  // Shift+wheel never leaves -128..127, notch by notch.
  m.p1 = 0;
  for (int i = 0; i < 40; ++i) {
    Wheel(120, 0, kShift);
    ASSERT_LE(m.p1, 127);
  }
  for (int i = 0; i < 80; ++i) {
    Wheel(-120, 0, kShift);
    ASSERT_GE(m.p1, -128);
  }
  EXPECT_EQ(m.p1, -128);

  // A current modifier outside the stack: the wheel changes nothing, not even past the stack.
  const ModifierStack before = Stack();
  for (int outside : {-1, 1, 63}) {
    e.currentModifier = outside;
    Wheel(120);
    Wheel(120, 0, kShift);
    EXPECT_EQ(Stack(), before) << outside;
  }
}

TEST_F(View3DFixture, DoubleClicksInsertRemoveAndNegate) {
  AddObject();
  e.currentModifier = -1;
  // An empty stack: a left double click makes a first modifier of zeros.
  Pointer(PointerAction::DoubleClick, 10, 10, kLeftButton);
  ASSERT_EQ(Stack().count, 1);
  EXPECT_EQ(Stack().modifiers[0], ModifierRecord{});
  EXPECT_EQ(e.currentModifier, 0);

  // 0, 1, 2 with 1 current: a copy of 1 lands at 2, the old 2 moves to 3.
  Stack().modifiers[0].p1 = 0;
  Stack().modifiers[1].p1 = 1;
  Stack().modifiers[2].p1 = 2;
  Stack().modifiers[1].kind = kModTwistX;
  Stack().count = 3;
  e.currentModifier = 1;
  Pointer(PointerAction::DoubleClick, 10, 10, kLeftButton);
  ASSERT_EQ(Stack().count, 4);
  const int p1s[4] = {0, 1, 1, 2};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Stack().modifiers[i].p1, p1s[i]) << i;
  EXPECT_EQ(Stack().modifiers[2].kind, kModTwistX);
  EXPECT_EQ(e.currentModifier, 2);

  // Not with Space held or Shift.
  Key(key::Space);
  Pointer(PointerAction::DoubleClick, 10, 10, kLeftButton);
  Key(key::Space, 0, false);
  Pointer(PointerAction::DoubleClick, 10, 10, kLeftButton, kShift);
  EXPECT_EQ(Stack().count, 4);

  // Middle negates p2; right removes the current one.
  Stack().modifiers[2].p2 = 300;
  Pointer(PointerAction::DoubleClick, 10, 10, kMiddleButton);
  EXPECT_EQ(Stack().modifiers[2].p2, -300);
  Pointer(PointerAction::DoubleClick, 10, 10, kRightButton);
  ASSERT_EQ(Stack().count, 3);
  EXPECT_EQ(Stack().modifiers[2].p1, 2);
  EXPECT_EQ(e.currentModifier, 1);
  // Shift+Ctrl context menu: the same removal, no menu.
  Pointer(PointerAction::ContextMenu, 10, 10, 0, kShift | kCtrl);
  EXPECT_EQ(Stack().count, 2);
  EXPECT_EQ(e.currentModifier, 0);
  EXPECT_TRUE(ui.popupsShown.empty());
  Pointer(PointerAction::DoubleClick, 10, 10, kRightButton);
  Pointer(PointerAction::DoubleClick, 10, 10, kRightButton);
  EXPECT_EQ(Stack().count, 0);
  EXPECT_EQ(e.currentModifier, -1);  // the panel shows no modifier of an empty stack
  Pointer(PointerAction::DoubleClick, 10, 10, kRightButton);  // empty: nothing
  EXPECT_EQ(Stack().count, 0);

  // A full stack takes no copy.
  Stack().count = kMaxModifiers;
  e.currentModifier = 10;
  const ModifierStack full = Stack();
  Pointer(PointerAction::DoubleClick, 10, 10, kLeftButton);
  EXPECT_EQ(Stack(), full);
  EXPECT_EQ(e.currentModifier, 10);
}

TEST_F(View3DFixture, TabStepsTheCurrentModifiersKindWithinTheList) {
  AddObject();
  ModifierRecord& m = AddModifier();
  e.currentModifier = 0;
  ui.SetItems(WindowId::ModifiersPanel, 1100, std::vector<std::string>(64, "kind"));
  ui.SelectItem(WindowId::ModifiersPanel, 1100, 62);
  Tap(key::Tab);
  EXPECT_EQ(m.kind, 63);
  Tap(key::Tab);  // the last entry stays
  EXPECT_EQ(m.kind, 63);
  EXPECT_EQ(ui.SelectedItem(WindowId::ModifiersPanel, 1100), 63);
  ui.SelectItem(WindowId::ModifiersPanel, 1100, 1);
  Tap(key::Tab, kCtrl);
  Tap(key::Tab, kCtrl);
  EXPECT_EQ(m.kind, 0);
}

// ---- drags -----------------------------------------------------------------------------------

TEST_F(View3DFixture, ShiftDragMovesTheObjectInEachPlane) {
  struct Case {
    const char* name;
    double angle;
    bool vertical;  // Z held: the horizontal plane
    int quadX, quadY;  // -1: one view; else where in four views the drag happens
    int dx, dy;      // pointer travel
    int ex, ey, ez;  // the object's move
  };
  // One pointer pixel is one position unit; at 0 degrees the view's right is -x, its up +y (the
  // horizontal plane: its up is +z).
  const Case cases[] = {
      {"upright at 0", 0, false, -1, -1, 30, -20, -30, 20, 0},
      {"horizontal at 0", 0, true, -1, -1, 30, -20, -30, 0, 20},
      {"upright at 180", 180, false, -1, -1, 30, 10, 30, -10, 0},
      {"horizontal at 90", 90, true, -1, -1, 30, 20, -20, 0, 30},
      {"four views, lower right as the camera", 0, false, 800, 600, 30, -20, -30, 20, 0},
      {"four views, upper left looks along -z", 0, false, 200, 200, 30, 10, 30, -10, 0},
      {"four views, lower left from above", 0, false, 200, 600, 30, 20, 30, 0, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.project->objectCount[0] = 0;
    ObjectRecord& o = AddObject();
    o.x = 100, o.y = 50, o.z = 640;
    e.camera[kCamEyeX] = 30, e.camera[kCamEyeY] = -10, e.camera[kCamEyeZ] = 20;
    e.view.quadView = c.quadX >= 0;
    v.viewAngle = c.angle;
    const int x0 = c.quadX >= 0 ? c.quadX : 500, y0 = c.quadX >= 0 ? c.quadY : 400;
    Move(x0, y0);
    if (c.vertical) Key('Z');
    Key(key::Shift, kShift);
    Pointer(PointerAction::Press, x0, y0, kLeftButton, kShift);
    Move(x0 + c.dx / 2, y0 + c.dy / 2, kLeftButton, kShift);
    Move(x0 + c.dx, y0 + c.dy, kLeftButton, kShift);
    EXPECT_NEAR(o.x, 100 + c.ex, 1);
    EXPECT_NEAR(o.y, 50 + c.ey, 1);
    EXPECT_NEAR(o.z, 640 + c.ez, 1);
    EXPECT_EQ(v.viewAngle, c.angle);  // put back after the quarter's temporary view
    Pointer(PointerAction::Release, x0 + c.dx, y0 + c.dy, kLeftButton, kShift);
    Key(key::Shift, 0, false);
    if (c.vertical) Key('Z', 0, false);
    EXPECT_EQ(v.dragActive, 0);
  }
}

TEST_F(View3DFixture, EachDragIsAnUndoStepThatBackspaceTakesBack) {
  ObjectRecord& o = AddObject();
  o.x = 100, o.y = 50, o.z = 640;
  StoreSnapshot(app);  // as the creation did
  auto drag = [&](bool horizontal) {
    Move(500, 400);
    if (horizontal) Key('Z');
    Key(key::Shift, kShift);
    Pointer(PointerAction::Press, 500, 400, kLeftButton, kShift);
    Move(530, 380, kLeftButton, kShift);
    Pointer(PointerAction::Release, 530, 380, kLeftButton, kShift);
    Key(key::Shift, 0, false);
    if (horizontal) Key('Z', 0, false);
  };
  drag(false);
  const ObjectRecord upright = o;
  EXPECT_NEAR(o.y, 70, 1);
  drag(true);
  EXPECT_NEAR(o.z, 660, 1);
  EXPECT_EQ(o.y, upright.y);
  Tap(key::Backspace);  // back to where the horizontal drag began
  ObjectRecord& restored = app.project->scenes.objects[0][0];
  EXPECT_EQ(restored, upright);
  Tap(key::Backspace);  // and to where the object was made
  EXPECT_EQ(restored.x, 100);
  EXPECT_EQ(restored.y, 50);
  EXPECT_EQ(restored.z, 640);
}

// Where the view shows something other than the background: the centre of those pixels.
struct Seen {
  double x = -1, y = -1;
  int pixels = 0;
};
Seen SeenIn(const HeadlessUi::WindowState& w, int left, int top, int right, int bottom) {
  Seen s;
  double sx = 0, sy = 0;
  for (int y = top + 2; y < bottom - 2; ++y)
    for (int x = left + 2; x < right - 2; ++x)
      if ((w.image[size_t(y) * w.imageWidth + x] & 0xFFFFFF) != 0x787878) sx += x, sy += y, ++s.pixels;
  if (s.pixels) s.x = sx / s.pixels, s.y = sy / s.pixels;
  return s;
}

TEST_F(View3DFixture, ADraggedObjectFollowsThePointerOnScreenInEveryView) {
  struct Case {
    const char* name;
    int viewMode;
    bool quad, horizontal;
    int x, y;                  // where the drag starts
    int left, top;             // the quarter (or the whole view) looked at
    double ox, oy, oz;         // the object, in units; the camera sits at the origin
    double aimX, aimY, aimZ;   // the camera's aim, relative to it
  };
  const Case cases[] = {
      {"normal, upright plane", 0, false, false, 500, 400, 0, 0, 0, 0, 40, 0, 0, 100},
      {"up view, horizontal plane", 1, false, true, 500, 400, 0, 0, 0, -40, 0, 0, 0, 100},
      {"bottom view, horizontal plane", 2, false, true, 500, 400, 0, 0, 0, 40, 0, 0, 0, 100},
      {"four views, upper left", 0, true, false, 200, 200, 0, 0, 0, 0, -40, 0, 0, 100},
      {"four views, upper right", 0, true, false, 700, 200, 512, 0, 40, 0, 0, 0, 0, 100},
      {"four views, lower left", 0, true, false, 200, 600, 0, 384, 0, -40, 0, 0, 0, 100},
      {"four views, lower right", 0, true, false, 700, 600, 512, 384, 0, 0, 40, 0, 0, 100},
  };
  e.view.hideLights = 1;  // only the object differs from the background
  ObjectRecord& o = AddObject();
  for (const Case& c : cases) {
    for (const auto& [dx, dy] : {std::pair{60, 0}, std::pair{0, 60}}) {
      SCOPED_TRACE(std::string(c.name) + (dx ? ", to the right" : ", down"));
      o = CreationRecord(kTypeSphere, 0);
      o.sizeX = o.sizeY = o.sizeZ = 3 * 64;
      o.x = int16_t(c.ox * 64), o.y = int16_t(c.oy * 64), o.z = int16_t(c.oz * 64);
      const double camera[8] = {0, 0, 0, c.aimX, c.aimY, c.aimZ, 0, 1};
      std::copy(camera, camera + 8, e.camera);
      e.viewMode = c.viewMode;
      e.view.quadView = c.quad;
      v.viewAngle = 0;
      const int right = c.quad ? c.left + 512 : 1024, bottom = c.quad ? c.top + 384 : 768;
      DrawViewFrame(app);
      const Seen before = SeenIn(ui.Window(WindowId::View3D), c.left, c.top, right, bottom);
      ASSERT_GT(before.pixels, 100);
      if (c.horizontal) Key('Z');
      Key(key::Shift, kShift);
      Move(c.x, c.y);
      Pointer(PointerAction::Press, c.x, c.y, kLeftButton, kShift);
      Move(c.x + dx, c.y + dy, kLeftButton, kShift);
      Pointer(PointerAction::Release, c.x + dx, c.y + dy, kLeftButton, kShift);
      Key(key::Shift, 0, false);
      if (c.horizontal) Key('Z', 0, false);
      DrawViewFrame(app);
      const Seen after = SeenIn(ui.Window(WindowId::View3D), c.left, c.top, right, bottom);
      // It moved the way the pointer did, and not across it.
      if (dx) { EXPECT_GT(after.x - before.x, 3); }
      if (dy) { EXPECT_GT(after.y - before.y, 3); }
      if (dx) { EXPECT_NEAR(after.y, before.y, 0.5); }
      if (dy) { EXPECT_NEAR(after.x, before.x, 0.5); }
    }
  }
  // The Ctrl tilt: the pointer below the middle, and the scene goes down as the pointer went.
  e.viewMode = 0, e.view.quadView = 0;
  o.x = 0, o.y = 0, o.z = 40 * 64;
  const double camera[8] = {0, 0, 0, 0, 0, 100, 0, 1};
  std::copy(camera, camera + 8, e.camera);
  DrawViewFrame(app);
  const Seen level = SeenIn(ui.Window(WindowId::View3D), 0, 0, 1024, 768);
  Move(512, 384);
  Key(key::Control, kCtrl);
  Move(512, 384 + 20, 0, kCtrl);
  Key(key::Control, 0, false);
  DrawViewFrame(app);
  const Seen tilted = SeenIn(ui.Window(WindowId::View3D), 0, 0, 1024, 768);
  EXPECT_GT(tilted.y - level.y, 3);
  EXPECT_NEAR(tilted.x, level.x, 0.5);
}

TEST_F(View3DFixture, APlainDragMovesTheCurrentModifierRelativeToItsObject) {
  ObjectRecord& o = AddObject();
  o.x = 100, o.y = 50, o.z = 640;
  ModifierRecord& m = AddModifier();
  m.mx = 10, m.my = 20, m.mz = 30;
  e.currentModifier = 0;
  Move(500, 400);
  Pointer(PointerAction::Press, 500, 400, kLeftButton);
  Move(540, 390, kLeftButton);
  EXPECT_NEAR(m.mx, 10 - 40, 1);
  EXPECT_NEAR(m.my, 20 + 10, 1);
  EXPECT_EQ(m.mz, 30);
  EXPECT_EQ(o.x, 100);  // the object stays
  EXPECT_EQ(v.dragMode, 1);
  Pointer(PointerAction::Release, 540, 390, kLeftButton);
  // The next drag starts where this one ended.
  Pointer(PointerAction::Press, 200, 200, kLeftButton);
  Move(210, 200, kLeftButton);
  EXPECT_NEAR(m.mx, -40, 1);
  Pointer(PointerAction::Release, 210, 200, kLeftButton);

  // A current modifier outside the stack: a drag changes nothing.
  e.currentModifier = 5;
  const ModifierStack before = Stack();
  Pointer(PointerAction::Press, 200, 200, kLeftButton);
  Move(300, 300, kLeftButton);
  Pointer(PointerAction::Release, 300, 300, kLeftButton);
  EXPECT_EQ(Stack(), before);
}

TEST_F(View3DFixture, ADragStartsThePlayingTimelinesSlidesFromTheRecordsAsTheyAre) {
  ObjectRecord& o = AddObject();
  o.x = 77;
  app.timeline->snapshot = NewSnapshot();
  Pointer(PointerAction::Press, 10, 10, kLeftButton);
  EXPECT_EQ(app.timeline->snapshot->objects[0][0].x, 77);
  Pointer(PointerAction::Release, 10, 10, kLeftButton);
}

TEST_F(View3DFixture, ReleasingShiftBeforeTheButtonDoesNotMakeTheNextDragJump) {
  ObjectRecord& o = AddObject();
  Move(500, 400);
  Key(key::Shift, kShift);
  Pointer(PointerAction::Press, 500, 400, kLeftButton, kShift);
  Move(520, 400, kLeftButton, kShift);
  Key(key::Shift, 0, false);  // Shift up first: the release finishes a modifier drag
  Pointer(PointerAction::Release, 520, 400, kLeftButton);
  EXPECT_NEAR(o.x, -20, 1);
  Key(key::Shift, kShift);
  Pointer(PointerAction::Press, 100, 100, kLeftButton, kShift);
  Move(101, 100, kLeftButton, kShift);
  EXPECT_NEAR(o.x, -21, 1);
}

// ---- picking ---------------------------------------------------------------------------------

TEST_F(View3DFixture, SpaceAndAClickPickThroughTheRendererInOneAndFourViews) {
  // Object 0 is a sphere around the camera, seen in every direction; object 1 lies far off.
  ObjectRecord& around = AddObject();
  around.sizeX = around.sizeY = around.sizeZ = 100 * 64;
  around.normalMode = 1;  // no culling: seen from inside
  around.material = 3;
  AddObject().z = -30000;
  AddModifier(0);
  AddModifier(0);
  e.textureMaterialAutofocus = 1;
  WindowResized(app, WindowId::View3D, 512, 384);

  struct Case {
    bool quad;
    int x, y;
  };
  const Case cases[] = {{false, 256, 192}, {false, 10, 370}, {true, 100, 100},
                        {true, 400, 100}, {true, 100, 300},  {true, 400, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x * 1000 + c.y + c.quad * 1000000);
    e.view.quadView = c.quad;
    e.currentObject[0] = 1;
    e.currentMaterial = 0;
    Pointer(PointerAction::Press, c.x, c.y, kLeftButton);  // without Space: no pick
    Pointer(PointerAction::Release, c.x, c.y, kLeftButton);
    EXPECT_EQ(e.currentObject[0], 1);
    Key(key::Space);
    Pointer(PointerAction::Press, c.x, c.y, kLeftButton);
    Pointer(PointerAction::Release, c.x, c.y, kLeftButton);
    Key(key::Space, 0, false);
    EXPECT_EQ(e.currentObject[0], 0);
    EXPECT_EQ(e.currentModifier, 1);
    EXPECT_EQ(e.currentMaterial, 3);
    EXPECT_EQ(v.pickPending, 0);
  }
  // A high object number comes back as itself.
  for (int i = 2; i < 201; ++i) {
    ObjectRecord& far = AddObject();
    far.z = -30000, far.gridU = far.gridV = 2;
  }
  app.project->scenes.objects[0][200] = app.project->scenes.objects[0][0];
  app.project->scenes.objects[0][0].z = -30000;
  e.view.quadView = 0;
  Key(key::Space);
  Pointer(PointerAction::Press, 256, 192, kLeftButton);
  Pointer(PointerAction::Release, 256, 192, kLeftButton);
  Key(key::Space, 0, false);
  EXPECT_EQ(e.currentObject[0], 200);
  app.project->objectCount[0] = 2;
  app.project->scenes.objects[0][0] = app.project->scenes.objects[0][200];

  // Nothing under the pointer: the selection stays.
  app.project->scenes.objects[0][0].sizeX = 1;
  app.project->scenes.objects[0][0].z = -30000;
  e.view.quadView = 0;
  e.currentObject[0] = 1;
  Key(key::Space);
  Pointer(PointerAction::Press, 256, 192, kLeftButton);
  EXPECT_EQ(e.currentObject[0], 1);
}

TEST_F(View3DFixture, ALinkPickMakesThePickedObjectTheControlObject) {
  ObjectRecord& around = AddObject();
  around.sizeX = around.sizeY = around.sizeZ = 100 * 64;
  around.normalMode = 1;
  ObjectRecord& linked = AddObject();
  linked.z = -30000;
  e.currentObject[0] = 1;
  StartLinkPick(app);
  Pointer(PointerAction::Press, 512, 384, kLeftButton);  // a pick wants Space
  Pointer(PointerAction::Release, 512, 384, kLeftButton);
  EXPECT_EQ(linked.controlKind, 0);
  Key(key::Space);
  Pointer(PointerAction::Press, 512, 384, kLeftButton);
  Pointer(PointerAction::Release, 512, 384, kLeftButton);
  Key(key::Space, 0, false);
  EXPECT_EQ(e.currentObject[0], 1);
  EXPECT_EQ(linked.controlObject, 0);
  EXPECT_EQ(linked.controlKind, 1);
  EXPECT_EQ(e.view.linkPick, 0);
  EXPECT_EQ(v.cursorMode, 0);
  EXPECT_EQ(Cursor(), 129);
}

// ---- popups ----------------------------------------------------------------------------------

TEST_F(View3DFixture, ContextMenusByHeldKeys) {
  AddObject();
  struct Case {
    uint8_t mods;
    bool fromKeyboard;
    int menu;
    WindowId at;
  };
  const Case cases[] = {{kShift, false, 109, WindowId::View3D},
                        {kCtrl, false, 153, WindowId::View3D},
                        {0, false, 154, WindowId::View3D},
                        {0, true, 154, WindowId::ModifiersPanel},
                        {kCtrl, true, 153, WindowId::View3D}};
  for (const Case& c : cases) {
    ui.popupsShown.clear();
    Pointer(PointerAction::ContextMenu, 40, 50, 0, c.mods, 0, c.fromKeyboard);
    ASSERT_EQ(ui.popupsShown.size(), 1u);
    EXPECT_EQ(ui.popupsShown[0].first, c.menu);
    EXPECT_EQ(ui.popupsShown[0].second, int(c.at));
  }
  // The modifier popup's choice goes to the modifiers panel, the Objects popup's to the view.
  ui.popupAnswers.push_back(kModifierMenuBase + kModTwistX);
  Pointer(PointerAction::ContextMenu, 40, 50);
  ASSERT_EQ(Stack().count, 1);
  EXPECT_EQ(Stack().modifiers[0].kind, kModTwistX);
  ui.popupAnswers.push_back(32800);  // "torus"
  Pointer(PointerAction::ContextMenu, 40, 50, 0, kShift);
  ASSERT_EQ(app.project->objectCount[0], 2);
  EXPECT_EQ(app.project->scenes.objects[0][1].type, kTypeTorus);
  // The camera popup's choice is carried out by the view.
  ui.popupAnswers.push_back(32818);
  Pointer(PointerAction::ContextMenu, 40, 50, 0, kCtrl);
  EXPECT_EQ(e.camera[kCamZoom], 2);
  EXPECT_TRUE(View3DCommand(app, 32819));
  EXPECT_EQ(e.camera[kCamZoom], 1.0 / 32);
  EXPECT_FALSE(View3DCommand(app, 12345));
}

TEST(View3DMenus, CameraAndModifierPopupsAsData) {
  const MenuTemplate* camera = FindMenu(153);
  ASSERT_NE(camera, nullptr);
  ASSERT_EQ(camera->items.size(), 1u);
  EXPECT_EQ(camera->items[0].text, "camera");
  std::vector<std::pair<int, std::string>> entries;
  for (const MenuItemTemplate& i : camera->items[0].children)
    if (i.kind == MenuItemTemplate::Kind::Item) entries.push_back({i.command, i.text});
  const std::vector<std::pair<int, std::string>> expected = {
      {32815, "write cam to slot"},   {32812, "next cam"},
      {32813, "previous cam"},        {32814, "slide to next cam"},
      {33032, "slide to previos cam"}, {32817, "zoom: max (ctrl+1)"},
      {32818, "zoom: middle (ctrl+2)"}, {32832, "zoom 25% (ctrl+3)"},
      {32819, "zoom: min (ctrl+4)"}};
  EXPECT_EQ(entries, expected);

  // Menu 154: every modifier kind once, by its label.
  const MenuTemplate* modifiers = FindMenu(154);
  ASSERT_NE(modifiers, nullptr);
  ASSERT_EQ(modifiers->items.size(), 1u);
  EXPECT_EQ(modifiers->items[0].text, "modifers");
  std::vector<int> seen(kModifierKindCount, 0);
  for (const MenuItemTemplate& group : modifiers->items[0].children) {
    for (const MenuItemTemplate& i : group.children) {
      const int kind = i.command - kModifierMenuBase;
      ASSERT_TRUE(kind >= 0 && kind < kModifierKindCount) << i.command;
      ++seen[kind];
      EXPECT_EQ(i.text, ModifierKindLabel(kind));
    }
  }
  for (int k = 0; k < kModifierKindCount; ++k) EXPECT_EQ(seen[k], 1) << k;
}

// ---- frames ----------------------------------------------------------------------------------

TEST_F(View3DFixture, FramesFollowChangesAndTheClockAtMostOncePerRefresh) {
  AddObject();
  uint32_t now = 1000;
  Idle(app, now);
  ASSERT_EQ(v.framesDrawn, 1);
  EXPECT_EQ(ui.Window(WindowId::View3D).imageWidth, 1024);
  EXPECT_NE(ui.statusText.find("triangles"), std::string::npos) << ui.statusText;
  EXPECT_NE(ui.statusText.find("2048 triangles"), std::string::npos) << ui.statusText;
  Idle(app, now += 20);
  EXPECT_EQ(v.framesDrawn, 1);  // nothing changed

  const int requested = ui.framesRequested;
  Key(key::Right);
  EXPECT_GT(ui.framesRequested, requested);
  Idle(app, now += 5);  // too soon after the last frame? No: 25 ms since it.
  EXPECT_EQ(v.framesDrawn, 2);
  Key(key::Right);
  Idle(app, now += 5);  // within one refresh
  EXPECT_EQ(v.framesDrawn, 2);
  Idle(app, now += 12);
  EXPECT_EQ(v.framesDrawn, 3);

  // A change made elsewhere (a panel) is seen too.
  app.project->scenes.objects[0][0].x = 640;
  Idle(app, now += 20);
  EXPECT_EQ(v.framesDrawn, 4);

  // An animated modifier draws with the running clock, and stops when the clock is frozen.
  AddModifier().kind = kModAnimaSin;
  for (int i = 0; i < 5; ++i) Idle(app, now += 17);
  EXPECT_EQ(v.framesDrawn, 9);
  Tap('A');
  Idle(app, now += 17);  // the change of the clock itself
  const int64_t frozen = v.framesDrawn;
  for (int i = 0; i < 5; ++i) Idle(app, now += 17);
  EXPECT_EQ(v.framesDrawn, frozen);

  // A hidden view draws nothing.
  ui.ShowWindow(WindowId::View3D, false);
  Key(key::Left);
  Idle(app, now += 20);
  EXPECT_EQ(v.framesDrawn, frozen);
}

TEST_F(View3DFixture, ThePointerIsTakenOnThePictureAsItStandsInTheWindow) {
  ui.SetWindowRect(WindowId::View3D, {10, 20, 10 + 806, 20 + 500});
  WindowResized(app, WindowId::View3D, 800, 470);
  EXPECT_EQ(ui.WindowRect(WindowId::View3D), (ScreenRect{10, 20, 816, 520}));  // kept as placed
  // The picture stands centred with the view's aspect; the middle of the picture is the middle
  // of the window.
  EXPECT_EQ(v.clientWidth, 626);
  EXPECT_EQ(v.clientHeight, 470);
  EXPECT_EQ(v.pictureLeft, 87);
  Move(400, 235);
  Key(key::Control, kCtrl);
  Move(400 + 626 / 4, 235, 0, kCtrl);
  EXPECT_EQ(v.viewAngle, 255);  // a quarter of the picture's width, in whole pixels
  Key(key::Control, 0, false);
  WindowResized(app, WindowId::View3D, 800, 700);  // bands above and below
  EXPECT_EQ(v.clientWidth, 800);
  EXPECT_EQ(v.clientHeight, 600);
  EXPECT_EQ(v.pictureLeft, 0);
  EXPECT_EQ(v.pictureTop, 50);
}

}  // namespace
}  // namespace terra

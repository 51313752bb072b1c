#include "app/view3d.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "app/commands.h"
#include "app/create_commands.h"
#include "app/layout.h"
#include "app/panel_common.h"
#include "app/panel_controls.h"
#include "app/panels.h"
#include "app/texture_editor.h"
#include "app/undo.h"
#include "platform/clock.h"
#include "render/frame_renderer.h"
#include "texgen/texture_upload.h"

namespace terra {

namespace {

constexpr double kDegree = 0.017453292519943295;  // pi / 180

// Commands of the view's popups.
constexpr int kCmdDeleteObject = 32806;
constexpr int kCmdCopyObject = 32811;
constexpr int kCmdCloneGroup = 33018;
constexpr int kCmdUngroup = 33020;
constexpr int kCmdSetControl = 33024;
constexpr int kCmdResetControl = 33025;
constexpr int kCmdWriteCam = 32815;
constexpr int kCmdNextCam = 32812;
constexpr int kCmdPreviousCam = 32813;
constexpr int kCmdSlideNext = 32814;
constexpr int kCmdSlidePrevious = 33032;
constexpr int kCmdZoomMax = 32817;
constexpr int kCmdZoomMiddle = 32818;
constexpr int kCmdZoom25 = 32832;
constexpr int kCmdZoomMin = 32819;
// Commands the view sends on to the main window and the panels.
constexpr int kCmdSavePack = 32780;

constexpr double kZoomMax = 255.0 / 64;
constexpr double kZoomMiddle = 2;
constexpr double kZoom25 = 1;
constexpr double kZoomMin = 1.0 / 32;
constexpr double kWheelZoomMin = 1.0 / 64;

constexpr int kLastCameraSlot = kCameraSlotCount - 1;  // 255

ViewState& View(Application& app) { return *app.view3d; }
double* Camera(Application& app) { return app.editor.camera; }
// The scene, the count, the selection and the current modifier come from the panels' helpers
// (app/panel_common.h). Only an object in use can be moved, copied or centred on; the two below
// name the selected slot's records for the callers that checked HasSelectedObject first.
bool HasSelectedObject(const Application& app) { return SelectedIndexOf(app) < ObjectCountOf(app); }
ObjectRecord& SelectedRecord(Application& app) {
  return app.project->scenes.objects[SceneOf(app)][SelectedIndexOf(app)];
}
ModifierStack& SelectedStackRecord(Application& app) {
  return app.project->scenes.stacks[SceneOf(app)][SelectedIndexOf(app)];
}
int StackCount(Application& app) { return std::min<int>(SelectedStackRecord(app).count, kMaxModifiers); }

int32_t Trunc32(double v) {
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}
// Positions are 16-bit: a drag past the end stops there instead of wrapping to the other side.
int16_t Trunc16(double v) {
  if (!(v == v)) return 0;
  return static_cast<int16_t>(std::clamp(std::trunc(v), -32768.0, 32767.0));
}

int CameraSlot(const Application& app) {
  return std::clamp<int>(app.editor.currentCameraSlot, 0, kLastCameraSlot);
}
double* Slot(Application& app, int slot) { return app.project->cameras.slots[slot]; }

// A pending link pick shows its cursor whoever started it (the objects panel's "Set ctrl obj").
void SetCursorFromTable(Application& app) {
  const int mode = app.editor.view.linkPick == 1 ? 2 : View(app).cursorMode;
  if (app.ui) app.ui->SetCursor(WindowId::View3D, ViewCursor(mode, View(app).verticalMode));
}

void SetTitle(Application& app, const std::string& title) {
  if (app.ui) app.ui->SetWindowTitle(WindowId::View3D, title);
}

int AngleText(const ViewState& v) { return Trunc32(v.viewAngle); }

void RequestFrame(Application& app) {
  ++app.view3d->frameRequests;
  if (app.ui) app.ui->RequestFrame();
}

// Backspace is the Edit menu's "Undo".
void UndoLastChange(Application& app) { RunUndoCommand(app, kUndoCommand); }

// ---- markers ---------------------------------------------------------------------------------

void MarkersAt(Application& app, double angle, ViewMarker* objectMarker, ViewMarker* modifierMarker) {
  const ObjectRecord& o = SelectedRecord(app);
  static const ModifierRecord kNone{};
  const ModifierRecord* current = CurrentModifier(app);
  const ModifierRecord& m = current ? *current : kNone;
  const double* c = Camera(app);
  const double th = kDegree * angle;
  const double cs = std::cos(th), sn = std::sin(th);
  const double px = o.x + c[kCamEyeX], pz = o.z + c[kCamEyeZ];
  const double qx = px + m.mx, qz = pz + m.mz;
  if (objectMarker)
    *objectMarker = {Trunc32(-(cs * px - sn * pz)), Trunc32(o.y + c[kCamEyeY]), Trunc32(cs * pz + sn * px)};
  if (modifierMarker)
    *modifierMarker = {Trunc32(-(cs * qx - sn * qz)), Trunc32(o.y + m.my + c[kCamEyeY]),
                       Trunc32(cs * qz + sn * qx)};
}

// ---- titles ----------------------------------------------------------------------------------

void AngleTitle(Application& app, int angle) {
  SetTitle(app, "3d view | angle xz: " + std::to_string(angle));
}

void ModeTitle(Application& app) {
  static const char* const kModes[3] = {"3d view : normal mode", "3d view : upview", "3d view : bottomview"};
  SetTitle(app, kModes[std::clamp(app.editor.viewMode, 0, 2)]);
}

// ---- camera ----------------------------------------------------------------------------------

void LoadSlot(Application& app, int slot) {
  std::copy(Slot(app, slot), Slot(app, slot) + kCameraFields, Camera(app));
}

void AfterCameraStep(Application& app) {
  ShowViewTitle(app);
  ComputeMarkers(app);
  RequestFrame(app);
}

void WriteCamera(Application& app) {
  std::copy(Camera(app), Camera(app) + kCameraFields, Slot(app, CameraSlot(app)));
}

// Stepping stops at slot 0 and 254; the camera is loaded from the slot the step ends on.
void StepCamera(Application& app, int direction) {
  int s = CameraSlot(app);
  if (direction > 0 && s < kLastCameraSlot - 1) ++s;
  if (direction < 0 && s > 0) --s;
  app.editor.currentCameraSlot = s;
  LoadSlot(app, s);
  AfterCameraStep(app);
}

// Blends from the current slot to its neighbour in 20 frames drawn at once, and ends on it. At
// the first slot (backwards) or the last (forwards) there is no neighbour: the camera only takes
// the slot.
void SlideCamera(Application& app, int direction) {
  const int from = CameraSlot(app);
  const int to = from + direction;
  if (to < 0 || to > kLastCameraSlot) {
    app.editor.currentCameraSlot = from;
    LoadSlot(app, from);
    ShowViewTitle(app);
    RequestFrame(app);
    return;
  }
  const double* a = Slot(app, from);
  const double* b = Slot(app, to);
  double* cam = Camera(app);
  // The step is the single-precision 0.05, added in single precision: 20 frames, t = 0 .. 0.95.
  for (float t = 0; t < 1; t += 0.05f) {
    const double u = t;
    for (int i = 0; i < kCameraFields; ++i) cam[i] = (1 - u) * a[i] + u * b[i];
    // The timeline's camera weights follow, as interpolation types without weights of their own
    // take the last ones.
    if (app.timeline) app.timeline->cameraWeights = {1 - u, u};
    DrawViewFrame(app);
  }
  app.editor.currentCameraSlot = to;
  LoadSlot(app, to);
  AfterCameraStep(app);
}

void SetZoom(Application& app, double zoom) {
  Camera(app)[kCamZoom] = zoom;
  RequestFrame(app);
}

// Eye and aim move together by (dx, dy, dz).
void MoveCamera(Application& app, double dx, double dy, double dz) {
  double* c = Camera(app);
  c[kCamEyeX] += dx, c[kCamAimX] += dx;
  c[kCamEyeY] += dy, c[kCamAimY] += dy;
  c[kCamEyeZ] += dz, c[kCamAimZ] += dz;
}

void AimAlongAngle(Application& app, double angle, double aimYOffset) {
  double* c = Camera(app);
  c[kCamAimX] = std::sin(kDegree * angle) * 100 + c[kCamEyeX];
  c[kCamAimY] = c[kCamEyeY] - aimYOffset;
  c[kCamAimZ] = std::cos(kDegree * angle) * 100 + c[kCamEyeZ];
}

void ArrowKey(Application& app, int key) {
  ViewState& v = View(app);
  const double s = v.moveStep;
  if (key == key::Left || key == key::Right) {
    const double th = -kDegree * v.viewAngle;
    const double sign = key == key::Right ? 1 : -1;
    MoveCamera(app, sign * std::cos(th) * s, 0, sign * std::sin(th) * s);
  } else {
    const double sign = key == key::Up ? 1 : -1;
    if (v.verticalMode == 1) {
      const double th = -kDegree * (v.viewAngle + 90);
      MoveCamera(app, sign * std::cos(th) * s, 0, sign * std::sin(th) * s);
    } else {
      MoveCamera(app, 0, -sign * s, 0);
    }
  }
  ComputeMarkers(app);
  RequestFrame(app);
}

void ViewAngleKey(Application& app, int angle) {
  ViewState& v = View(app);
  v.viewAngle = angle;
  Camera(app)[kCamRoll] = 0;
  AimAlongAngle(app, angle, 0);
  ComputeMarkers(app);
  AngleTitle(app, angle);
  RequestFrame(app);
}

void CentreOnObject(Application& app) {
  if (!HasSelectedObject(app)) return;
  const ObjectRecord& o = SelectedRecord(app);
  double* c = Camera(app);
  MoveCamera(app, o.x - c[kCamEyeX], o.y - c[kCamEyeY], o.z - c[kCamEyeZ]);
  ComputeMarkers(app);
  RequestFrame(app);
}

// ---- the clipboard ----------------------------------------------------------------------------

void CopyObject(Application& app) {
  if (!HasSelectedObject(app)) return;
  ObjectClipboard& clip = View(app).objectClipboard;
  clip.object = SelectedRecord(app);
  clip.stack = SelectedStackRecord(app);
  clip.stack.count = static_cast<uint8_t>(std::min<int>(clip.stack.count, kMaxModifiers));
  clip.full = true;
}

// Appends the clipboard's object at the end of the scene and selects it; a full scene takes
// nothing. The new slot starts without clones: what a slot past the end still holds from an
// earlier object must not make the pasted object a clone master.
void PasteObject(Application& app) {
  const ObjectClipboard& clip = View(app).objectClipboard;
  const int scene = SceneOf(app);
  const int n = ObjectCountOf(app);
  if (!clip.full || n >= kMaxObjects) return;
  SceneTables& t = app.project->scenes;
  t.objects[scene][n] = clip.object;
  t.stacks[scene][n] = clip.stack;
  t.clones[scene][n] = CloneRecord{};
  app.project->objectCount[scene] = static_cast<uint8_t>(n + 1);
  app.editor.currentObject[scene] = static_cast<uint8_t>(n);
  app.editor.currentModifier = clip.stack.count - 1;
  MarkUnsaved(app);
  RefreshObjectsPanel(app);
  RefreshModifiersPanel(app);
  ComputeMarkers(app);
  RequestFrame(app);
}

// ---- modifiers by mouse and keys ------------------------------------------------------------

void ModifierChanged(Application& app) {
  MarkUnsaved(app);
  RefreshModifiersPanel(app);
  ComputeMarkers(app);
  RequestFrame(app);
}

// A copy of the current modifier right after it; on an empty stack a first modifier of zeros.
// A full stack takes nothing.
void InsertModifierCopy(Application& app) {
  if (!HasSelectedObject(app)) return;
  ModifierStack& st = SelectedStackRecord(app);
  const int count = StackCount(app);
  if (count >= kMaxModifiers) return;
  if (count == 0) {
    st.modifiers[0] = ModifierRecord{};
    st.count = 1;
    app.editor.currentModifier = 0;
  } else {
    // A selection outside the stack is taken as the nearest modifier, as the panel shows it.
    const int c = std::clamp(app.editor.currentModifier, 0, count - 1);
    std::copy_backward(st.modifiers + c + 1, st.modifiers + count, st.modifiers + count + 1);
    st.modifiers[c + 1] = st.modifiers[c];
    st.count = static_cast<uint8_t>(count + 1);
    app.editor.currentModifier = c + 1;
  }
  ModifierChanged(app);
}

void RemoveCurrentModifier(Application& app) {
  if (!HasSelectedObject(app)) return;
  ModifierStack& st = SelectedStackRecord(app);
  const int count = StackCount(app);
  if (count == 0) return;
  const int c = std::clamp(app.editor.currentModifier, 0, count - 1);
  std::copy(st.modifiers + c + 1, st.modifiers + count, st.modifiers + c);
  st.modifiers[count - 1] = ModifierRecord{};
  st.count = static_cast<uint8_t>(count - 1);
  app.editor.currentModifier = std::max(0, c - 1);
  ModifierChanged(app);
}

void NegateP2(Application& app) {
  ModifierRecord* m = CurrentModifier(app);
  if (!m) return;
  m->p2 = static_cast<int16_t>(std::min(32767, -int(m->p2)));
  ModifierChanged(app);
}

void TabKey(Application& app, bool up) {
  ModifierRecord* m = CurrentModifier(app);
  if (!m || !app.ui) return;
  Ui& ui = *app.ui;
  const int listed = static_cast<int>(ui.Items(WindowId::ModifiersPanel, modifiers_panel::kKind).size());
  const int entries = std::min(listed > 0 ? listed : kModifierKindCount, kModifierKindCount);
  int selected = ui.SelectedItem(WindowId::ModifiersPanel, modifiers_panel::kKind);
  if (selected < 0 || selected >= entries) selected = std::min<int>(m->kind, entries - 1);
  selected = std::clamp(selected + (up ? -1 : 1), 0, entries - 1);
  ui.SelectItem(WindowId::ModifiersPanel, modifiers_panel::kKind, selected);
  m->kind = static_cast<uint8_t>(selected);
  ModifierChanged(app);
}

void Wheel(Application& app, const PointerEvent& e) {
  ViewState& v = View(app);
  double* c = Camera(app);
  const double d = e.wheelDelta;
  if (v.dHeld) {
    c[kCamRoll] = std::clamp(c[kCamRoll] + d / 1024, -1440 * kDegree, 1440 * kDegree);
    RequestFrame(app);
    return;
  }
  const uint8_t keys = e.modifiers & (kShift | kCtrl);
  const double dd = (e.buttons == kLeftButton && keys == 0) ? d * 0.5 : d * 0.0625;
  if (keys == (kShift | kCtrl)) {
    ModifiersPanelControl(app, dd > 0 ? modifiers_panel::kPrevious : modifiers_panel::kNext, ControlEvent::Clicked);
    ComputeMarkers(app);
    RequestFrame(app);
    return;
  }
  if (keys == kCtrl && e.buttons == 0) {
    const double fine = (v.spaceHeld || v.verticalMode == 1) ? 1.0 / 64 : 1.0 / 512;
    c[kCamZoom] = std::clamp(c[kCamZoom] + dd * fine, kWheelZoomMin, kZoomMax);
    RequestFrame(app);
    return;
  }
  ModifierRecord* m = CurrentModifier(app);
  if (!m) return;
  if (keys & kShift) {
    m->p1 = static_cast<int16_t>(std::clamp(std::trunc(m->p1 + dd), -128.0, 127.0));
  } else {
    const double p2 = m->p2 + dd;
    if (p2 > -32767 && p2 < 32767) m->p2 = static_cast<int16_t>(std::trunc(p2));
  }
  ModifierChanged(app);
}

// ---- drags -----------------------------------------------------------------------------------

struct TemporaryView {
  double angle;
  bool invertVertical;
};

// In four views the quarter under the pointer decides the plane: the quarters look along -z
// (upper left), +x (upper right), down on the scene (lower left) and through the camera (lower
// right).
TemporaryView QuarterView(const Application& app, int rawX, int rawY) {
  const ViewState& v = *app.view3d;
  const bool left = rawX < v.clientWidth / 2, upper = rawY < v.clientHeight / 2;
  if (upper) return {left ? 180.0 : 90.0, false};
  if (left) return {-180.0, true};
  return {v.viewAngle, false};
}

// The pointer's height as the drags take it. The picture shows world y upwards (downwards in the
// bottom view, which looks up), whereas window rows count downwards: the rows are negated, except
// in the bottom view, so that a dragged object or handle stays under the pointer. The lower left
// quarter of four views is always an up view.
int PointerY(const Application& app, int rawX, int rawY) {
  const ViewState& v = *app.view3d;
  bool bottom = app.editor.viewMode == 2;
  if (app.editor.view.quadView == 1 && rawX < v.clientWidth / 2 && rawY >= v.clientHeight / 2) bottom = false;
  return bottom ? rawY : -rawY;
}

// The object or modifier drag of a pointer move at (x, y) (y negated in bottom view); returns
// the pointer x as the drag adjusted it.
int Drag(Application& app, bool modifier, int x, int y, int rawX, int rawY) {
  ViewState& v = View(app);
  if (modifier) v.dragMode = 1;
  if (!HasSelectedObject(app) || v.dragActive == 0) return x;
  ModifierRecord* m = modifier ? CurrentModifier(app) : nullptr;
  if (modifier && !m) return x;
  const double savedAngle = v.viewAngle;
  const uint8_t savedVertical = v.verticalMode;
  ViewMarker& marker = modifier ? v.modifierMarker : v.objectMarker;
  const ViewPoint start = v.dragStart[modifier ? 1 : 0];
  if (app.editor.view.quadView == 1) {
    const TemporaryView t = QuarterView(app, rawX, rawY);
    v.viewAngle = t.angle;
    if (t.invertVertical) v.verticalMode = static_cast<uint8_t>(1 - v.verticalMode);
    if (Trunc32(t.angle) != v.anchorAngle) {
      MarkersAt(app, t.angle, modifier ? nullptr : &v.objectMarker, modifier ? &v.modifierMarker : nullptr);
      v.anchorAngle = Trunc32(t.angle);
    }
  }
  const int xp = x + marker.x - start.x;
  const int yp = y + (v.verticalMode == 0 ? marker.height : marker.depth) - start.y;
  const double a = -xp;
  ObjectRecord& o = SelectedRecord(app);
  const double* c = Camera(app);
  // The object's place is subtracted too for a modifier, whose centre is kept relative to it.
  const double ox = modifier ? o.x : 0, oy = modifier ? o.y : 0, oz = modifier ? o.z : 0;
  double nx, nz, ny = 0;
  if (v.verticalMode == 1) {
    const double th = -kDegree * v.viewAngle;
    nx = a * std::cos(th) - yp * std::sin(th) - c[kCamEyeX] - ox;
    nz = a * std::sin(th) + yp * std::cos(th) - c[kCamEyeZ] - oz;
  } else {
    const double th = kDegree * v.viewAngle;
    double bx = o.x + c[kCamEyeX], bz = o.z + c[kCamEyeZ];
    if (modifier) bx += m->mx, bz += m->mz;
    const double depth = std::cos(th) * bz + std::sin(th) * bx;
    const double tp = -th;
    nx = a * std::cos(tp) - depth * std::sin(tp) - c[kCamEyeX] - ox;
    ny = yp - c[kCamEyeY] - oy;
    nz = a * std::sin(tp) + depth * std::cos(tp) - c[kCamEyeZ] - oz;
  }
  int16_t& tx = modifier ? m->mx : o.x;
  int16_t& ty = modifier ? m->my : o.y;
  int16_t& tz = modifier ? m->mz : o.z;
  tx = Trunc16(nx);
  tz = Trunc16(nz);
  if (v.verticalMode == 0) ty = Trunc16(ny);
  v.verticalMode = savedVertical;
  v.viewAngle = Trunc32(savedAngle);
  MarkUnsaved(app);
  if (modifier) ShowModifierPosition(app);
  else ShowObjectPosition(app);
  RequestFrame(app);
  return xp;
}

void CtrlRotation(Application& app, int x, int y) {
  ViewState& v = View(app);
  const int w = std::max(1, v.clientWidth), h = v.clientHeight;
  const int64_t viewWidth = app.workspace.viewWidth;
  const int64_t a = (int64_t{x} - w / 2 - v.anchorOffsetX) * viewWidth / w + v.anchorAngle;
  v.viewAngle = static_cast<double>(a);
  if (v.viewAngle > 360) v.viewAngle -= 360;
  else if (v.viewAngle < 0) v.viewAngle += 360;
  if (v.anchorAngle > 360) v.anchorAngle -= 360;
  else if (v.anchorAngle < 0) v.anchorAngle += 360;
  // Below the middle the view tilts up, in every view mode: the scene follows the pointer as it
  // does sideways.
  const int64_t vertical = (h / 2 - int64_t{y}) * viewWidth / w;
  AimAlongAngle(app, v.viewAngle, static_cast<double>(vertical));
  ComputeMarkers(app);
  ShowViewTitle(app);
  RequestFrame(app);
}

// ---- picking ---------------------------------------------------------------------------------

// Selects the object under the pointer. Only an object of the current scene is taken: a number
// read from the picture that names no object in use leaves the selection (and a pending link)
// as it was.
void Pick(Application& app, int rawX, int rawY) {
  ViewState& v = View(app);
  EditorState& e = app.editor;
  const int scene = SceneOf(app);
  const uint8_t before = e.currentObject[scene];
  const ObjectRecord beforeRecord = app.project->scenes.objects[scene][before];
  ViewToggles& toggles = e.view;
  const int32_t linkBefore = toggles.linkPick;
  const int w = std::max(1, v.clientWidth), h = std::max(1, v.clientHeight);
  const int vx = static_cast<int>(int64_t{rawX} * app.workspace.viewWidth / w);
  const int vy = static_cast<int>(int64_t{rawY} * app.workspace.viewHeight / h);
  const int picked = PickView(*app.renderer, vx, vy);
  if (picked >= ObjectCountOf(app)) {
    e.currentObject[scene] = before;
    app.project->scenes.objects[scene][before] = beforeRecord;
    toggles.linkPick = linkBefore;
  } else if (picked >= 0 && linkBefore == 1) {
    MarkUnsaved(app);
  }
  if (linkBefore == 1 && toggles.linkPick == 0) {
    v.cursorMode = 0;
    SetCursorFromTable(app);
  }
  RefreshObjectsPanel(app);
  e.currentModifier = HasSelectedObject(app) ? StackCount(app) - 1 : -1;
  ComputeMarkers(app);
  RefreshModifiersPanel(app);
  if (e.textureMaterialAutofocus == 1 && HasSelectedObject(app)) {
    const ObjectRecord& o = SelectedRecord(app);
    e.currentMaterial = o.material;
    RefreshMaterialPanel(app);
    SelectTexture(*app.textures, o.textureSlot);
    RefreshTexturePanel(app);
  }
  v.pickPending = 0;
  // The pick drew object numbers into the back buffer: the view is drawn again.
  v.frameDue = true;
  RequestFrame(app);
}

// ---- pointer ---------------------------------------------------------------------------------

void LeftDown(Application& app, const PointerEvent& e) {
  ViewState& v = View(app);
  if (v.dHeld) {
    Camera(app)[kCamRoll] = 0;
    RequestFrame(app);
    return;
  }
  const int y = PointerY(app, e.x, e.y);
  v.lastPointer = {e.x, y};
  if (v.pickPending == 1) Pick(app, e.x, e.y);
  if (v.dragActive == 0) {
    v.dragStart[0] = v.dragStart[1] = {e.x, y};
    v.dragActive = 1;
    // A playing timeline slides from its snapshot: the scene's records as they are now go there,
    // so that the slides start from where the author puts things.
    if (app.timeline && app.timeline->snapshot) {
      const int scene = SceneOf(app);
      std::copy(app.project->scenes.objects[scene], app.project->scenes.objects[scene] + kObjectSlots,
                app.timeline->snapshot->objects[scene]);
    }
    // Each drag starts from the markers of the records as they are now, so neither a marker
    // left behind by a release after Shift went up, nor a selection changed in a panel, makes
    // the dragged object or modifier jump.
    double angle = v.viewAngle;
    if (app.editor.view.quadView == 1) {
      angle = QuarterView(app, e.x, e.y).angle;
      v.anchorAngle = Trunc32(angle);
    }
    MarkersAt(app, angle, &v.objectMarker, &v.modifierMarker);
  }
}

void LeftUp(Application& app, const PointerEvent& e) {
  ViewState& v = View(app);
  const int y = PointerY(app, e.x, e.y);
  v.lastPointer = {e.x, y};
  auto travel = [&](ViewMarker& m, const ViewPoint& start) {
    m.x += e.x - start.x;
    (v.verticalMode == 0 ? m.height : m.depth) += y - start.y;
  };
  if (v.dragMode == 1) travel(v.modifierMarker, v.dragStart[1]);
  else if (v.dragMode == 0) travel(v.objectMarker, v.dragStart[0]);
  // Also before the first Shift: a button that stayed "active" would keep the next drag from
  // taking its start point.
  v.dragActive = 0;
  StoreSnapshot(app);
}

void PointerMove(Application& app, const PointerEvent& e) {
  ViewState& v = View(app);
  SetCursorFromTable(app);
  const int y = PointerY(app, e.x, e.y);
  v.lastPointer = {e.x, y};
  const uint8_t keys = e.modifiers & (kShift | kCtrl);
  if (e.buttons == 0 && keys == kCtrl) {
    CtrlRotation(app, e.x, e.y);
    return;
  }
  int x = e.x;
  if (e.buttons == kLeftButton && keys == kShift) x = Drag(app, false, e.x, y, e.x, e.y);
  else if (e.buttons == kLeftButton && keys == 0) x = Drag(app, true, e.x, y, e.x, e.y);
  v.anchorOffsetX = x - v.clientWidth / 2;
}

void DoubleClick(Application& app, const PointerEvent& e) {
  ViewState& v = View(app);
  if (e.buttons & kLeftButton) {
    if (v.pickPending == 1 || v.cursorMode == 1 || (e.modifiers & (kShift | kCtrl)) == kShift) return;
    InsertModifierCopy(app);
  } else if (e.buttons & kRightButton) {
    RemoveCurrentModifier(app);
  } else if (e.buttons & kMiddleButton) {
    NegateP2(app);
  }
}

void ContextMenu(Application& app, const PointerEvent& e) {
  ViewState& v = View(app);
  const uint8_t keys = e.modifiers & (kShift | kCtrl);
  if (keys == (kShift | kCtrl)) {
    RemoveCurrentModifier(app);
    return;
  }
  if (!app.ui) return;
  Ui& ui = *app.ui;
  // From the keyboard the menu opens just inside the top-left corner of the window that owns it.
  const int x = e.fromKeyboard ? 5 : e.x, y = e.fromKeyboard ? 5 : e.y;
  if (keys == kShift || keys == kCtrl) {
    const int command = ui.PopupMenu(keys == kShift ? kObjectsMenu : kCameraMenu, WindowId::View3D, x, y);
    if (command != 0) View3DCommand(app, command);
  } else {
    const WindowId at = e.fromKeyboard ? WindowId::ModifiersPanel : WindowId::View3D;
    const int command = ui.PopupMenu(kModifiersMenu, at, x, y);
    if (command != 0) {
      ModifiersPanelControl(app, command, ControlEvent::Clicked);
      ComputeMarkers(app);
      RequestFrame(app);
    }
  }
  v.cursorMode = 0;
  SetCursorFromTable(app);
}

// ---- keys ------------------------------------------------------------------------------------

void ZKey(Application& app, bool down) {
  ViewState& v = View(app);
  if (down) {
    if (v.verticalMode != 0) return;
    v.objectMarker.height += v.lastPointer.y - v.dragStart[0].y;
    v.modifierMarker.height += v.lastPointer.y - v.dragStart[1].y;
    v.dragStart[0].y = v.dragStart[1].y = v.lastPointer.y;
    v.verticalMode = 1;
  } else {
    v.objectMarker.depth += v.lastPointer.y - v.dragStart[0].y;
    v.modifierMarker.depth += v.lastPointer.y - v.dragStart[1].y;
    v.dragStart[0].y = v.dragStart[1].y = v.lastPointer.y;
    v.verticalMode = 0;
  }
  SetCursorFromTable(app);
}

void KeyUp(Application& app, const KeyEvent& k) {
  ViewState& v = View(app);
  switch (k.key) {
    case key::Left:
    case key::Right:
    case key::Up:
    case key::Down: v.moveStep = 3; break;
    case key::Shift:
      v.dragMode = 1;
      v.cursorMode = 0;
      SetCursorFromTable(app);
      break;
    case key::Control: v.anchorAngle = Trunc32(v.viewAngle); break;
    case key::Space:
      v.pickPending = 0;
      v.spaceHeld = false;
      break;
    case 'Z': ZKey(app, false); break;
    case 'D': v.dHeld = false; break;
    default: break;
  }
}

void Toggle(Application& app, int32_t& flag) {
  flag = 1 - (flag != 0);
  RequestFrame(app);
}

void KeyDown(Application& app, const KeyEvent& k) {
  ViewState& v = View(app);
  EditorState& e = app.editor;
  const bool ctrl = (k.modifiers & kCtrl) != 0;
  // Switches do not flicker while their key is held; moves, steps and writes repeat.
  const bool repeat = k.autoRepeat;
  switch (k.key) {
    case key::Left:
    case key::Right:
      if (ctrl) StepCamera(app, k.key == key::Right ? 1 : -1);
      else ArrowKey(app, k.key);
      v.moveStep *= 1.05;
      break;
    case key::Up:
    case key::Down:
      if (ctrl) SlideCamera(app, k.key == key::Down ? 1 : -1);
      else ArrowKey(app, k.key);
      v.moveStep *= 1.05;
      break;
    case '1':
    case '2':
    case '3':
    case '4': {
      const int n = k.key - '1';
      if (ctrl) {
        static const double kZooms[4] = {kZoomMax, kZoomMiddle, kZoom25, kZoomMin};
        SetZoom(app, kZooms[n]);
      } else {
        ViewAngleKey(app, 90 * n);
      }
      break;
    }
    case '5':
      if (repeat) break;
      e.viewMode = (e.viewMode + 1) % 3;
      ModeTitle(app);
      RequestFrame(app);
      break;
    case '6': {
      double* c = Camera(app);
      c[kCamEyeX] = c[kCamEyeY] = c[kCamEyeZ] = 0;
      c[kCamAimX] = c[kCamAimY] = 0;
      c[kCamAimZ] = 100;
      ComputeMarkers(app);
      RequestFrame(app);
      break;
    }
    case '7': {
      double* c = Camera(app);
      c[kCamEyeX] = c[kCamEyeY] = c[kCamEyeZ] = 0;
      ComputeMarkers(app);
      RequestFrame(app);
      break;
    }
    case 'A':
      if (repeat) break;
      if (ctrl) {
        app.textures->animationOff = 1 - (app.textures->animationOff != 0);
      } else {
        RenderSettings& s = app.renderer->settings;
        s.clockFrozen = 1 - (s.clockFrozen != 0);
        s.animTime = 0;
        Clock& clock = app.renderer->clock ? *app.renderer->clock : ProcessClock();
        s.timeOrigin = static_cast<int32_t>(clock.Milliseconds());
      }
      RequestFrame(app);
      break;
    case 'C':
      if (ctrl) CopyObject(app);
      else CentreOnObject(app);
      break;
    case 'V':
      if (ctrl && v.objectClipboard.full) PasteObject(app);
      else if (ctrl) CopyObject(app);
      else CentreOnObject(app);
      break;
    case key::Delete:
      DeleteObject(app);
      ComputeMarkers(app);
      RequestFrame(app);
      break;
    case key::Backspace:
      UndoLastChange(app);
      ComputeMarkers(app);
      RequestFrame(app);
      break;
    case key::Tab: TabKey(app, ctrl); break;
    case 'E':
    case 'R':
      ModifiersPanelControl(app, k.key == 'E' ? modifiers_panel::kPrevious : modifiers_panel::kNext,
                            ControlEvent::Clicked);
      ComputeMarkers(app);
      RequestFrame(app);
      break;
    case 'X':
      ObjectsPanelControl(app, objects_panel::kNormal, ControlEvent::Clicked);
      RequestFrame(app);
      break;
    case 'T':
      if (!HasSelectedObject(app)) break;
      e.currentMaterial = SelectedRecord(app).material;
      RefreshMaterialPanel(app);
      SelectTexture(*app.textures, SelectedRecord(app).textureSlot);
      RefreshTexturePanel(app);
      break;
    case 'M': WriteCamera(app); break;
    case 'N': {
      const int s = CameraSlot(app);
      if (e.currentCameraSlot >= kLastCameraSlot) break;
      WriteCamera(app);
      std::copy(Camera(app), Camera(app) + kCameraFields, Slot(app, s + 1));
      e.currentCameraSlot = s + 1;
      ShowViewTitle(app);
      break;
    }
    case 'G':
      if (repeat) break;
      e.view.gridMode = (e.view.gridMode + 1) % 4;
      RequestFrame(app);
      break;
    case 'H': if (!repeat) Toggle(app, e.view.groupIsolation); break;
    case 'P': if (!repeat) Toggle(app, e.view.orthographic); break;
    case 'Q': if (!repeat) Toggle(app, e.view.hideLights); break;
    case 'W': if (!repeat) Toggle(app, e.view.wireframe); break;
    case key::F6:
      if (repeat) break;
      Toggle(app, e.view.quadView);
      if (app.device) {
        Viewport whole;
        whole.width = static_cast<uint32_t>(app.workspace.viewWidth);
        whole.height = static_cast<uint32_t>(app.workspace.viewHeight);
        app.device->SetViewport(whole);
        app.device->Clear(0, nullptr, kClearTarget, 0, 1.0f, 0);
      }
      v.frameDue = true;
      break;
    case 'S':
      if (ctrl) RunCommand(app, kCmdSavePack);
      break;
    case key::F1:
    case key::F2:
    case key::F3:
    case key::F4:
    case key::F5: LayoutKey(app, k); break;
    case key::Shift:
      v.cursorMode = 1;
      v.dragMode = 0;
      SetCursorFromTable(app);
      break;
    case key::Control:
      // A rotation starts from the view on screen, also after keys 1-4 or a camera step turned it.
      if (!repeat) {
        v.anchorAngle = Trunc32(v.viewAngle);
        v.anchorOffsetX = v.lastPointer.x - v.clientWidth / 2;
      }
      break;
    case key::Space:
      v.pickPending = 1;
      v.spaceHeld = true;
      break;
    case 'Z': ZKey(app, true); break;
    case 'D': v.dHeld = true; break;
    default: break;
  }
}

// ---- what a frame is drawn from --------------------------------------------------------------

struct Signature {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  void Word(uint64_t w) {
    h ^= w + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdull;
  }
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (; n >= 8; n -= 8, b += 8) {
      uint64_t w;
      std::memcpy(&w, b, 8);
      Word(w);
    }
    uint64_t w = n;
    for (size_t i = 0; i < n; ++i) w = (w << 8) | b[i];
    Word(w);
  }
  template <typename T>
  void Value(const T& v) {
    Bytes(&v, sizeof v);
  }
};

// The scenes a frame of the current scene draws: itself, or the scenes its layers name.
uint64_t DrawnScenes(const Application& app) {
  const Project& p = *app.project;
  const int scene = SceneOf(app);
  uint64_t scenes = 0;
  for (int i = 0; i < ObjectCountOf(app); ++i) {
    const ObjectRecord& o = p.scenes.objects[scene][i];
    if (o.type == kTypeRenderScene && o.x >= 0 && o.x < kMaxScenes) scenes |= uint64_t{1} << o.x;
  }
  return scenes ? scenes : uint64_t{1} << scene;
}

uint64_t ViewSignature(const Application& app) {
  const Project& p = *app.project;
  const EditorState& e = app.editor;
  Signature s;
  s.Value(e.camera);
  s.Value(e.currentScene);
  s.Value(e.currentObject[SceneOf(app)]);
  s.Value(e.currentModifier);
  s.Value(e.viewMode);
  s.Value(e.view);
  const RenderSettings& r = app.renderer->settings;
  s.Value(r.viewWidth);
  s.Value(r.viewHeight);
  s.Value(r.clockFrozen);
  s.Value(r.timeOrigin);
  s.Value(app.textures->animationOff);
  const uint64_t scenes = DrawnScenes(app) | (uint64_t{1} << SceneOf(app));
  for (int scene = 0; scene < kMaxScenes; ++scene) {
    if (!(scenes >> scene & 1)) continue;
    const int n = std::min<int>(p.objectCount[scene], kMaxObjects);
    s.Word(static_cast<uint64_t>(scene) << 32 | static_cast<uint64_t>(n));
    s.Bytes(p.scenes.objects[scene], sizeof(ObjectRecord) * n);
    s.Bytes(p.scenes.clones[scene], sizeof(CloneRecord) * n);
    for (int i = 0; i < n; ++i) {
      const ModifierStack& st = p.scenes.stacks[scene][i];
      const int count = std::min<int>(st.count, kMaxModifiers);
      s.Bytes(&st, offsetof(ModifierStack, modifiers) + sizeof(ModifierRecord) * count);
    }
  }
  s.Value(p.cameras);
  s.Value(p.materials);
  for (int slot = 0; slot < kTextureSlotCount; ++slot) {
    const TextureSlot& t = p.slots[slot];
    const int end = std::clamp<int>(t.commandEnd, 1, kMaxTextureCommands + 1);
    s.Word(static_cast<uint64_t>(uint32_t(t.size)) << 32 | uint32_t(t.type));
    s.Word(static_cast<uint64_t>(end));
    s.Bytes(&t.program[1], sizeof(TextureCommand) * (end - 1));
    s.Value(app.slotTextures->texture[slot]);
  }
  return s.h;
}

// Something on screen moves with the clock: the timeline plays, textures are animated, or a
// drawn stack animates its modifiers while the clock runs.
bool ViewAnimates(const Application& app) {
  const RenderSettings& r = app.renderer->settings;
  if (r.timelinePlaying == 1) return true;
  if (app.textures->animationOff == 0) return true;
  if (r.clockFrozen != 0) return false;
  const Project& p = *app.project;
  const uint64_t scenes = DrawnScenes(app);
  for (int scene = 0; scene < kMaxScenes; ++scene) {
    if (!(scenes >> scene & 1)) continue;
    const int n = std::min<int>(p.objectCount[scene], kMaxObjects);
    for (int i = 0; i < n; ++i) {
      const ModifierStack& st = p.scenes.stacks[scene][i];
      for (int m = 0; m < std::min<int>(st.count, kMaxModifiers); ++m) {
        const uint8_t kind = st.modifiers[m].kind;
        if (kind >= kModAnimaSin && kind <= kModAnimaCycle) return true;
      }
    }
  }
  return false;
}

std::string Milliseconds(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", ms);
  return text;
}

}  // namespace

// ---- public ----------------------------------------------------------------------------------

int ViewCursor(int cursorMode, int verticalMode) {
  switch (cursorMode) {
    case 1: return verticalMode ? 151 : 131;
    case 2: return 136;
    default: return verticalMode ? 152 : 129;
  }
}

void ComputeMarkers(Application& app) {
  ViewState& v = View(app);
  MarkersAt(app, v.viewAngle, &v.objectMarker, &v.modifierMarker);
}

void ShowViewTitle(Application& app) {
  const ViewState& v = View(app);
  SetTitle(app, "3d view: angle xz: " + std::to_string(AngleText(v)) + " scene:" +
                    std::to_string(app.editor.currentScene) + " camera:" +
                    std::to_string(app.editor.currentCameraSlot));
}

void StartLinkPick(Application& app) {
  app.editor.view.linkPick = 1;
  View(app).cursorMode = 2;
  SetCursorFromTable(app);
}

void View3DChanged(Application& app) {
  View(app).frameDue = true;
  RequestFrame(app);
}

void View3DFrameRequested(Application& app, uint32_t nowMs) {
  View(app).frameDue = true;
  View3DIdle(app, nowMs);
}

bool View3DCommand(Application& app, int command) {
  if (const int type = CreatedType(command); type >= 0) {
    CreateObject(app, type);
    ComputeMarkers(app);
    RequestFrame(app);
    return true;
  }
  switch (command) {
    case kCmdDeleteObject: DeleteObject(app); break;
    case kCmdCopyObject: InsertObjectCopy(app); break;
    case kCmdCloneGroup:
    case kCmdUngroup: RunCommand(app, command); break;
    case kCmdSetControl:
    case kCmdResetControl: return true;  // the objects panel's buttons do these
    case kCmdWriteCam: WriteCamera(app); return true;
    case kCmdNextCam: StepCamera(app, 1); return true;
    case kCmdPreviousCam: StepCamera(app, -1); return true;
    case kCmdSlideNext: SlideCamera(app, 1); return true;
    case kCmdSlidePrevious: SlideCamera(app, -1); return true;
    case kCmdZoomMax: SetZoom(app, kZoomMax); return true;
    case kCmdZoomMiddle: SetZoom(app, kZoomMiddle); return true;
    case kCmdZoom25: SetZoom(app, kZoom25); return true;
    case kCmdZoomMin: SetZoom(app, kZoomMin); return true;
    default: return false;
  }
  ComputeMarkers(app);
  RequestFrame(app);
  return true;
}

void View3DKey(Application& app, const KeyEvent& key, bool down) {
  if (down) KeyDown(app, key);
  // A held key repeats as releases and presses on some desktops: only the last release counts,
  // or a held arrow would never speed up and a held Z would drop out of its plane.
  else if (!key.autoRepeat) KeyUp(app, key);
}

void View3DPointer(Application& app, PointerAction action, const PointerEvent& event) {
  PointerEvent e = event;
  if (!e.fromKeyboard) {
    e.x -= View(app).pictureLeft;
    e.y -= View(app).pictureTop;
  }
  switch (action) {
    case PointerAction::Move: PointerMove(app, e); break;
    case PointerAction::Press:
      if (e.buttons & kLeftButton) LeftDown(app, e);
      break;
    case PointerAction::Release:
      if (e.buttons & kLeftButton) LeftUp(app, e);
      break;
    case PointerAction::DoubleClick: DoubleClick(app, e); break;
    case PointerAction::Wheel: Wheel(app, e); break;
    case PointerAction::ContextMenu: ContextMenu(app, e); break;
    case PointerAction::Enter: SetCursorFromTable(app); break;
    case PointerAction::Leave: break;
  }
}

// The picture keeps the main view's aspect: it is the largest rectangle of that aspect that fits
// the client area, centred, as the front end draws it, and pointer positions are taken on it. The
// window itself keeps the size it is given: the layout schemes tile the work area with it (one
// of them gives it the whole height), and a picture with bands serves there better than a window
// that will not take its place.
void View3DResized(Application& app, int width, int height) {
  ViewState& v = View(app);
  if (width <= 0 || height <= 0) return;
  const int64_t vw = app.workspace.viewWidth, vh = app.workspace.viewHeight;
  const int64_t byHeight = height * vw / vh;  // the width the height allows
  if (byHeight <= width) {
    v.clientWidth = static_cast<int>(byHeight), v.clientHeight = height;
  } else {
    v.clientWidth = width, v.clientHeight = static_cast<int>(width * vh / vw);
  }
  v.clientWidth = std::max(1, v.clientWidth);
  v.clientHeight = std::max(1, v.clientHeight);
  v.pictureLeft = (width - v.clientWidth) / 2;
  v.pictureTop = (height - v.clientHeight) / 2;
}

void View3DIdle(Application& app, uint32_t nowMs) {
  ViewState& v = View(app);
  if (!v.clockStarted) v.clockStarted = true;
  else v.clockMs += uint32_t(nowMs - v.lastTickMs);
  v.lastTickMs = nowMs;
  if (!app.device || !app.ui || !app.ui->IsWindowShown(WindowId::View3D)) return;
  const double now = static_cast<double>(v.clockMs);
  if (v.framesDrawn > 0 && now < v.nextFrameAt) return;
  if (!v.frameDue && !ViewAnimates(app) && ViewSignature(app) == v.shownSignature) return;
  DrawViewFrame(app);
  // The frames keep the display's pace on average, whatever the jitter of the calls; after a
  // pause the next one still waits nearly a whole refresh.
  constexpr double kJitterMs = 2;
  v.nextFrameAt = std::max(v.nextFrameAt + v.frameIntervalMs, now + v.frameIntervalMs - kJitterMs);
}

void DrawViewFrame(Application& app) {
  if (!app.device || !app.ui) return;
  ViewState& v = View(app);
  FrameRenderer& r = *app.renderer;
  // Four views present four times; only the last picture holds them all.
  struct Presented {
    const uint32_t* pixels = nullptr;
    int width = 0, height = 0, pitch = 0;
  } last;
  PresentTarget target;
  target.user = &last;
  target.present = [](void* user, const uint32_t* pixels, int width, int height, int pitch) {
    *static_cast<Presented*>(user) = {pixels, width, height, pitch};
  };
  r.stats = {};
  app.device->SetPresentTarget(target);
  const auto start = std::chrono::steady_clock::now();
  DrawView(r);
  app.device->Flush();
  const auto end = std::chrono::steady_clock::now();
  app.device->SetPresentTarget({});

  ViewFrameTimes& t = v.lastFrame;
  t.frameMs = std::chrono::duration<double, std::milli>(end - start).count();
  t.meshMs = static_cast<double>(r.stats.meshNanoseconds) / 1e6;
  t.deviceMs = std::max(0.0, t.frameMs - t.meshMs);
  t.triangles = r.stats.triangles;
  v.frameDue = false;
  v.shownSignature = ViewSignature(app);
  ++v.framesDrawn;
  // The frame is counted before it is shown: a front end that paints it at once knows it is new.
  if (last.pixels) app.ui->SetImage(WindowId::View3D, 0, {last.pixels, last.width, last.height, last.pitch / 4});
  app.ui->SetStatusText("frame " + Milliseconds(t.frameMs) + " ms (mesh " + Milliseconds(t.meshMs) +
                        " ms, device " + Milliseconds(t.deviceMs) + " ms), " +
                        std::to_string(t.triangles) + " triangles");
}

}  // namespace terra

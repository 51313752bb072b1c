// The object actions on the current scene: create, copy, append, delete, each keeping the control
// links pointing at the objects they pointed at; and selecting an object or adding a modifier.
#include <algorithm>

#include "app/commands.h"
#include "app/panel_common.h"
#include "app/panels.h"
#include "app/texture_editor.h"
#include "app/undo.h"

namespace terra {

namespace {

// Slots from..n-1 of scene s move up by one (the last first), so slot from+1 holds a copy of
// slot from afterwards.
void OpenSlotAfter(Project& p, int s, int from, int n) {
  SceneTables& t = p.scenes;
  for (int i = n - 1; i >= from; --i) {
    t.objects[s][i + 1] = t.objects[s][i];
    t.clones[s][i + 1] = t.clones[s][i];
    t.stacks[s][i + 1] = t.stacks[s][i];
  }
}

void CloseSlot(Project& p, int s, int at, int n) {
  SceneTables& t = p.scenes;
  for (int i = at; i + 1 < n; ++i) {
    t.objects[s][i] = t.objects[s][i + 1];
    t.clones[s][i] = t.clones[s][i + 1];
    t.stacks[s][i] = t.stacks[s][i + 1];
  }
}

void ShiftLinksAbove(Project& p, int s, int n, int above, int by) {
  for (int i = 0; i < n; ++i) {
    ObjectRecord& o = p.scenes.objects[s][i];
    if (o.controlKind != 0 && o.controlObject > above) o.controlObject = uint8_t(o.controlObject + by);
  }
}

void AfterGeometryChange(Application& app) {
  RefreshObjectsPanel(app);
  RefreshModifiersPanel(app);
  StoreSnapshot(app);
  MarkUnsaved(app);
  app.ui->RequestFrame();
}

// With "Texture and Material autofocus" the selected object's material and texture become the
// current ones.
void FollowSelectedObject(Application& app) {
  const ObjectRecord* o = SelectedObject(app);
  if (!o || app.editor.textureMaterialAutofocus != 1) return;
  app.editor.currentMaterial = o->material;
  RefreshMaterialPanel(app);
  if (o->textureSlot < kTextureSlotCount) {
    SelectTexture(*app.textures, o->textureSlot);
    RefreshTexturePanel(app);
  }
}

// Steps 1-3 shared by creating and copying: refuses at the limits, shifts the links past the
// selection and opens the slot after it. Returns the selection, or -1 when nothing may be added.
//
// A scene without objects (scene 0 before anything is loaded, or a pack's empty scene) has no
// slot to copy and no slot to put a new object after: creating then fills slot 0 (see
// CreateObject) and copying does nothing, so no slot outside the object count is ever used.
int OpenSlotAfterSelection(Application& app) {
  Project& p = *app.project;
  const int s = SceneOf(app);
  const int n = ObjectCountOf(app);
  int sel = SelectedIndexOf(app);
  if (n == 0 || sel >= kMaxObjects || n >= kMaxObjects) return -1;
  // A selection past the objects (a state no command leaves) acts on the last object.
  sel = std::min(sel, n - 1);
  ShiftLinksAbove(p, s, n, sel, +1);
  OpenSlotAfter(p, s, sel, n);
  return sel;
}

}  // namespace

void CreateObject(Application& app, int type) {
  if (type < 0 || type >= kObjectTypeCount) return;
  Project& p = *app.project;
  EditorState& e = app.editor;
  const int s = SceneOf(app);
  const int n = ObjectCountOf(app);
  int slot;
  if (n == 0) {
    // The first object of an empty scene: nothing to copy, so a fresh record in slot 0.
    slot = 0;
    p.scenes.clones[s][0] = CloneRecord{};
    p.scenes.stacks[s][0].count = 0;
    p.scenes.objects[s][0] = CreationRecord(uint8_t(type), 0);
  } else {
    const int sel = OpenSlotAfterSelection(app);
    if (sel < 0) return;
    slot = sel + 1;
    ObjectRecord& o = p.scenes.objects[s][slot];
    // The texture slot and the clone record stay as copied from the selected object.
    o = CreationRecord(uint8_t(type), o.textureSlot);
    p.scenes.stacks[s][slot].count = 0;
  }
  e.currentModifier = -1;
  e.currentObject[s] = uint8_t(slot);
  p.objectCount[s] = uint8_t(n + 1);
  AfterGeometryChange(app);
}

void InsertObjectCopy(Application& app) {
  const int sel = OpenSlotAfterSelection(app);
  if (sel < 0) return;
  const int s = SceneOf(app);
  app.editor.currentObject[s] = uint8_t(sel + 1);
  app.project->objectCount[s] = uint8_t(ObjectCountOf(app) + 1);
  AfterGeometryChange(app);
}

void AppendObjectCopy(Application& app) {
  Project& p = *app.project;
  const int s = SceneOf(app);
  const int n = ObjectCountOf(app);
  const int sel = SelectedIndexOf(app);
  if (n == 0 || sel >= n || sel >= kMaxObjects || n >= kMaxObjects) return;
  SceneTables& t = p.scenes;
  t.objects[s][n] = t.objects[s][sel];
  t.clones[s][n] = t.clones[s][sel];
  t.stacks[s][n] = t.stacks[s][sel];
  app.editor.currentObject[s] = uint8_t(n);
  p.objectCount[s] = uint8_t(n + 1);
  AfterGeometryChange(app);
}

void DeleteObject(Application& app) {
  Project& p = *app.project;
  EditorState& e = app.editor;
  const int s = SceneOf(app);
  const int n = ObjectCountOf(app);
  if (n < 2) return;  // a scene keeps at least one object
  const int sel = std::min<int>(SelectedIndexOf(app), n - 1);
  // A link to the object that goes away would otherwise move on to the object that takes its
  // slot; it is dissolved instead.
  for (int i = 0; i < n; ++i) {
    ObjectRecord& o = p.scenes.objects[s][i];
    if (i != sel && o.controlKind != 0 && o.controlObject == sel) {
      o.controlKind = 0;
      o.controlObject = 0;
    }
  }
  ShiftLinksAbove(p, s, n, sel, -1);
  CloseSlot(p, s, sel, n);
  p.objectCount[s] = uint8_t(n - 1);
  e.currentObject[s] = uint8_t(std::min(sel, n - 2));
  RefreshObjectsPanel(app);
  e.currentModifier = SelectedStack(app)->count - 1;
  RefreshModifiersPanel(app);
  StoreSnapshot(app);
  MarkUnsaved(app);
  FollowSelectedObject(app);
  app.ui->RequestFrame();
}

void SelectObject(Application& app, int index) {
  if (index < 0 || index >= ObjectCountOf(app)) return;
  app.editor.currentObject[SceneOf(app)] = uint8_t(index);
  app.editor.currentModifier = SelectedStack(app)->count - 1;
  RefreshObjectsPanel(app);
  RefreshModifiersPanel(app);
  FollowSelectedObject(app);
  app.ui->RequestFrame();
}

namespace {

// The amount of a new modifier: the scaling kinds start at their identity (1, or 16384 for the
// zoom within the radius), so that adding one changes nothing until it is dialled; every other
// kind starts at 0.
int16_t NeutralAmount(int kind) {
  switch (kind) {
    case kModZoom: return 16384;
    case kModExtract:
    case kModGlobalXyz:
    case kModGlobalX:
    case kModGlobalY:
    case kModGlobalZ: return 64;
    default: return 0;
  }
}

}  // namespace

void CreateModifier(Application& app, int kind) {
  ModifierStack* st = SelectedStack(app);
  if (!st || kind < 0 || kind >= kModifierKindCount || st->count >= kMaxModifiers) return;
  EditorState& e = app.editor;
  ModifierRecord fresh;
  fresh.p2 = 128;  // a radius of two units, about a new object's size
  if (const ModifierRecord* m = CurrentModifier(app)) {
    fresh.mx = m->mx;
    fresh.my = m->my;
    fresh.mz = m->mz;
    fresh.p2 = m->p2;
  }
  fresh.kind = uint8_t(kind);
  fresh.p1 = NeutralAmount(kind);
  if (kind == kModTimeSpeed) fresh.p2 = 256;  // the normal time speed
  const int at = std::clamp(e.currentModifier + 1, 0, int(st->count));
  for (int i = st->count; i > at; --i) st->modifiers[i] = st->modifiers[i - 1];
  st->modifiers[at] = fresh;
  ++st->count;
  e.currentModifier = at;
  RefreshModifiersPanel(app);
  StoreSnapshot(app);
  MarkUnsaved(app);
  app.ui->RequestFrame();
}

}  // namespace terra

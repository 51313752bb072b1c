// The objects, modifiers and material panels' handlers: a box, slider, list or button writes its
// field of the record, held to the field's range, and the panel is refreshed from the tables (so
// a box holding no number shows the field again). A change of objects or modifiers stores an undo
// snapshot; every change of the project counts as unsaved.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "app/commands.h"
#include "app/panel_common.h"
#include "app/panel_controls.h"
#include "app/panel_texts.h"
#include "app/panels.h"
#include "app/undo.h"

namespace terra {

namespace {

constexpr WindowId kObjects = WindowId::ObjectsPanel;
constexpr WindowId kModifiers = WindowId::ModifiersPanel;
constexpr WindowId kMaterial = WindowId::MaterialPanel;
constexpr int kLinkPickCursor = 136;

// The entry chosen in a list of `count` entries, or nothing.
std::optional<int> Chosen(const Ui& ui, WindowId w, int control, int count) {
  const int i = ui.SelectedItem(w, control);
  if (i < 0 || i >= count) return std::nullopt;
  return i;
}

template <class T>
void Assign(T& field, std::optional<int> v) {
  if (v) field = static_cast<T>(*v);
}

// The sizes are shown unsigned, so a box takes 0..65535 as well as the record's -32768..-1.
void AssignSize(int16_t& field, std::optional<int> v) {
  if (v) field = static_cast<int16_t>(static_cast<uint16_t>(*v));
}

void AfterObjectChange(Application& app) {
  StoreSnapshot(app);
  MarkUnsaved(app);
  app.ui->RequestFrame();
}

// "Set ctrl obj": the next pick in the 3D view (Space and a click) makes the picked object the
// control object of the selected one, with a local link; the cursor shows the mode until then.
void StartLinkPick(Application& app) {
  if (!SelectedObject(app)) return;
  app.editor.view.linkPick = 1;
  app.ui->SetCursor(WindowId::View3D, kLinkPickCursor);
  app.ui->SetStatusText("Hold Space and click the control object in the 3D view");
}

// "locCS" / "glCS" switch an existing link between local and global. An object without a link
// gets one by "Set ctrl obj" (the pick makes a local link), so these never link to object 0 by
// chance.
void SetLinkKind(Application& app, ObjectRecord& o, int kind) {
  if (o.controlKind == 0) {
    app.ui->SetStatusText("No control object: choose one with \"Set ctrl obj\" first");
    return;
  }
  o.controlKind = uint8_t(kind);
}

}  // namespace

void ObjectsPanelControl(Application& app, int control, ControlEvent event) {
  namespace op = objects_panel;
  Ui& ui = *app.ui;
  const int n = ObjectCountOf(app);
  // Selection and modes first: they change no record.
  switch (control) {
    case op::kIndex:
      if (auto v = BoxNumber(ui, kObjects, control, 0, kMaxObjects)) SelectObject(app, *v);
      RefreshObjectsPanel(app);
      return;
    case op::kList:
      if (auto line = Chosen(ui, kObjects, control, n)) SelectObject(app, n - 1 - *line);
      else RefreshObjectsPanel(app);
      return;
    case op::kSetControl:
      if (event == ControlEvent::Clicked) StartLinkPick(app);
      return;
    default:
      break;
  }
  ObjectRecord* o = SelectedObject(app);
  CloneRecord* c = SelectedClone(app);
  if (!o) {
    RefreshObjectsPanel(app);
    return;
  }
  const ObjectRecord objectBefore = *o;
  const CloneRecord cloneBefore = *c;
  const uint8_t materialBefore = app.editor.currentMaterial;
  auto box = [&](long long lo, long long hi) { return BoxNumber(ui, kObjects, control, lo, hi); };
  const bool clicked = event == ControlEvent::Clicked;
  switch (control) {
    case op::kType: Assign(o->type, Chosen(ui, kObjects, control, kObjectTypeCount)); break;
    case op::kX: Assign(o->x, box(INT16_MIN, INT16_MAX)); break;
    case op::kY: Assign(o->y, box(INT16_MIN, INT16_MAX)); break;
    case op::kZ: Assign(o->z, box(INT16_MIN, INT16_MAX)); break;
    case op::kSize: AssignSize(o->sizeX, box(INT16_MIN, UINT16_MAX)); break;
    case op::kSizeY: AssignSize(o->sizeY, box(INT16_MIN, UINT16_MAX)); break;
    case op::kSizeZ: AssignSize(o->sizeZ, box(INT16_MIN, UINT16_MAX)); break;
    case op::kSizeRough:
    case op::kSizeExact: {
      // The two sliders are the high and the low byte of the size as it is shown.
      const int size = uint16_t(o->sizeX);
      const int pos = std::clamp(ui.Position(kObjects, control), 0, 255);
      const int value = control == op::kSizeRough ? pos * 256 + size % 256 : size / 256 * 256 + pos;
      AssignSize(o->sizeX, value);
      break;
    }
    case op::kGridU: Assign(o->gridU, box(0, 255)); break;
    case op::kGridV: Assign(o->gridV, box(0, 255)); break;
    case op::kRepeatU: Assign(o->repeatU, box(0, 255)); break;
    case op::kRepeatV: Assign(o->repeatV, box(0, 255)); break;
    case op::kBlend: Assign(o->blend, Chosen(ui, kObjects, control, kBlendTypeCount)); break;
    case op::kTexture: Assign(o->textureSlot, Chosen(ui, kObjects, control, kStoredMaterialCount)); break;
    case op::kMaterial:
      Assign(o->material, Chosen(ui, kObjects, control, kStoredMaterialCount));
      // With the autofocus on, the material panel follows the object's material.
      if (app.editor.textureMaterialAutofocus == 1) app.editor.currentMaterial = o->material;
      break;
    case op::kNormal:
      if (clicked) o->normalMode = uint8_t((o->normalMode + 1) % 6);
      break;
    case op::kLocal:
      if (clicked) SetLinkKind(app, *o, 1);
      break;
    case op::kGlobal:
      if (clicked) SetLinkKind(app, *o, 2);
      break;
    case op::kResetControl:
      if (clicked) {
        o->controlKind = 0;
        o->controlObject = 0;
      }
      break;
    case op::kCloneType: Assign(c->cloneType, Chosen(ui, kObjects, control, kCloneTypeCount)); break;
    case op::kCloneCount: Assign(c->cloneCount, box(0, 255)); break;
    case op::kCoeff1: Assign(c->coeff1, box(INT16_MIN, INT16_MAX)); break;
    case op::kCoeff2: Assign(c->coeff2, box(INT16_MIN, INT16_MAX)); break;
    default: break;
  }
  RefreshObjectsPanel(app);
  if (app.editor.currentMaterial != materialBefore) RefreshMaterialPanel(app);
  if (!(*o == objectBefore) || !(*c == cloneBefore)) AfterObjectChange(app);
}

namespace {

void SelectModifier(Application& app, int m) {
  const ModifierStack* st = SelectedStack(app);
  if (!st || m < 0 || m >= st->count) return;
  app.editor.currentModifier = m;
  app.ui->RequestFrame();  // the radius aid shows the current modifier
}

// "add": a copy of the current modifier right after it (zero values in an empty stack), as a
// double click in the 3D view makes one.
void InsertModifierCopy(Application& app) {
  ModifierStack* st = SelectedStack(app);
  if (!st || st->count >= kMaxModifiers) return;
  const ModifierRecord* current = CurrentModifier(app);
  const ModifierRecord copy = current ? *current : ModifierRecord{};
  const int at = current ? app.editor.currentModifier + 1 : 0;
  for (int i = st->count; i > at; --i) st->modifiers[i] = st->modifiers[i - 1];
  st->modifiers[at] = copy;
  ++st->count;
  app.editor.currentModifier = at;
}

void DeleteCurrentModifier(Application& app) {
  ModifierStack* st = SelectedStack(app);
  if (!CurrentModifier(app)) return;
  const int m = app.editor.currentModifier;
  for (int i = m; i + 1 < st->count; ++i) st->modifiers[i] = st->modifiers[i + 1];
  st->modifiers[st->count - 1] = ModifierRecord{};
  --st->count;
  app.editor.currentModifier = std::max(0, m - 1);
}

}  // namespace

void ModifiersPanelControl(Application& app, int control, ControlEvent event) {
  namespace mp = modifiers_panel;
  Ui& ui = *app.ui;
  ModifierStack* st = SelectedStack(app);
  const int count = st ? std::min<int>(st->count, kMaxModifiers) : 0;
  const int current = app.editor.currentModifier;
  const bool clicked = event == ControlEvent::Clicked;
  if (control >= mp::kFirstMenuKind && control < mp::kFirstMenuKind + kModifierKindCount) {
    CreateModifier(app, control - mp::kFirstMenuKind);
    return;
  }
  switch (control) {
    case mp::kPrevious:
      if (clicked) SelectModifier(app, current - 1);
      RefreshModifiersPanel(app);
      return;
    case mp::kNext:
      if (clicked) SelectModifier(app, current + 1);
      RefreshModifiersPanel(app);
      return;
    case mp::kLast:
      if (clicked) SelectModifier(app, count - 1);
      RefreshModifiersPanel(app);
      return;
    case mp::kIndex:
      if (auto v = BoxNumber(ui, kModifiers, control, 0, kMaxModifiers)) SelectModifier(app, *v);
      RefreshModifiersPanel(app);
      return;
    case mp::kLog:
      if (auto line = Chosen(ui, kModifiers, control, count)) SelectModifier(app, count - 1 - *line);
      RefreshModifiersPanel(app);
      return;
    default:
      break;
  }
  if (!st) {
    RefreshModifiersPanel(app);
    return;
  }
  const ModifierStack before = *st;
  ModifierRecord* m = CurrentModifier(app);
  auto box = [&] { return BoxNumber(ui, kModifiers, control, INT16_MIN, INT16_MAX); };
  switch (control) {
    case mp::kAdd:
      if (clicked) InsertModifierCopy(app);
      break;
    case mp::kDelete:
      if (clicked) DeleteCurrentModifier(app);
      break;
    case mp::kKind:
      if (m) Assign(m->kind, Chosen(ui, kModifiers, control, kModifierKindCount));
      break;
    case mp::kP1: if (m) Assign(m->p1, box()); break;
    case mp::kP2: if (m) Assign(m->p2, box()); break;
    case mp::kX: if (m) Assign(m->mx, box()); break;
    case mp::kY: if (m) Assign(m->my, box()); break;
    case mp::kZ: if (m) Assign(m->mz, box()); break;
    default: break;
  }
  RefreshModifiersPanel(app);
  if (!(*st == before)) AfterObjectChange(app);
}

namespace {

// A material name ends at the first ";" or "]" in the pack and must stay on its line in the
// header export, so those characters never enter it; it is cut to the record's 99 bytes without
// splitting a character.
void SetMaterialName(MaterialRecord& m, const std::string& typed) {
  std::string name;
  for (char ch : typed)
    if (ch != ';' && ch != ']' && ch != '\n' && ch != '\r' && ch != '\0') name += ch;
  size_t cut = std::min(name.size(), sizeof m.materialName - 1);
  while (cut > 0 && cut < name.size() && (uint8_t(name[cut]) & 0xC0) == 0x80) --cut;
  name.resize(cut);
  std::snprintf(m.materialName, sizeof m.materialName, "%s", name.c_str());
}

}  // namespace

void MaterialPanelControl(Application& app, int control, ControlEvent event) {
  namespace mp = material_panel;
  Ui& ui = *app.ui;
  if (control == mp::kIndex) {
    if (auto v = BoxNumber(ui, kMaterial, control, 0, kMaterialCount - 1))
      app.editor.currentMaterial = uint8_t(*v);
    RefreshMaterialPanel(app);
    return;
  }
  MaterialRecord& m = app.project->materials.materials[app.editor.currentMaterial];
  DeviceMaterial& d = m.material;
  const MaterialRecord before = m;
  float* colour = nullptr;
  switch (control) {
    case mp::kAmbientR: colour = &d.ambient.r; break;
    case mp::kAmbientG: colour = &d.ambient.g; break;
    case mp::kAmbientB: colour = &d.ambient.b; break;
    case mp::kDiffuseR: colour = &d.diffuse.r; break;
    case mp::kDiffuseG: colour = &d.diffuse.g; break;
    case mp::kDiffuseB: colour = &d.diffuse.b; break;
    case mp::kSpecularR: colour = &d.specular.r; break;
    case mp::kSpecularG: colour = &d.specular.g; break;
    case mp::kSpecularB: colour = &d.specular.b; break;
    case mp::kPower: d.power = float(255 - std::clamp(ui.Position(kMaterial, control), 0, 255)); break;
    case mp::kName:
      if (event == ControlEvent::Edited) SetMaterialName(m, ui.Text(kMaterial, control));
      break;
    case mp::kStage1Slot: Assign(m.stage1Slot, Chosen(ui, kMaterial, control, kStoredMaterialCount)); break;
    case mp::kStage1Type: Assign(m.stage1Type, Chosen(ui, kMaterial, control, kStageTypeCount)); break;
    case mp::kStage2Slot: Assign(m.stage2Slot, Chosen(ui, kMaterial, control, kStoredMaterialCount)); break;
    case mp::kStage2Type: Assign(m.stage2Type, Chosen(ui, kMaterial, control, kStageTypeCount)); break;
    case mp::kMap: Assign(m.displaceSlot, Chosen(ui, kMaterial, control, kStoredMaterialCount)); break;
    case mp::kDepth: Assign(m.displaceDepth, BoxNumber(ui, kMaterial, control, INT32_MIN, INT32_MAX)); break;
    default: break;
  }
  // Colour sliders run 0..64: components 0..1 as edited, stored times 64.
  if (colour) *colour = float(std::clamp(ui.Position(kMaterial, control), 0, 64)) / 64.0f;
  RefreshMaterialPanel(app);
  if (m == before) return;
  MarkUnsaved(app);
  // The objects panel names the materials in its list.
  if (std::string(m.materialName) != before.materialName) RefreshObjectsPanel(app);
  app.ui->RequestFrame();
}

}  // namespace terra

// The refreshes of the objects, modifiers and material panels: every control shows its field of
// the selected object, the current modifier or the current material, read anew from the tables.
#include "app/panels.h"

#include <cmath>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/panel_common.h"
#include "app/panel_controls.h"
#include "app/panel_texts.h"

namespace terra {

namespace {

constexpr WindowId kObjects = WindowId::ObjectsPanel;
constexpr WindowId kModifiers = WindowId::ModifiersPanel;
constexpr WindowId kMaterial = WindowId::MaterialPanel;

// The lists of textures and materials name 255 entries: entry i is the name, or i when it has
// none. There are only 254 texture slots, so entry 254 is its number alone (an object of a pack
// may name it; no slot is read for it).
std::vector<std::string> TextureItems(const Application& app) {
  std::vector<std::string> out;
  // No entry may be skipped or sorted: the position in the list is the slot number, which the
  // refreshes select by and the handlers store back into the record.
  out.reserve(kStoredMaterialCount);
  for (int i = 0; i < kStoredMaterialCount; ++i) {
    const char* name = i < kTextureSlotCount ? app.project->slots[i].name : "";
    out.push_back(name[0] ? std::string(name) : std::to_string(i));
  }
  return out;
}

// Position i is material i, as with the textures. A change of a name has to refill this list,
// which is why the material handler refreshes the objects panel after a rename.
std::vector<std::string> MaterialItems(const Application& app) {
  std::vector<std::string> out;
  out.reserve(kStoredMaterialCount);
  for (int i = 0; i < kStoredMaterialCount; ++i) {
    const char* name = app.project->materials.materials[i].materialName;
    out.push_back(name[0] ? std::string(name) : std::to_string(i));
  }
  return out;
}

// Shows the 16 bits of a size as 0..65535, so a stored -1 reads 65535. AssignSize in the handlers
// makes the reverse conversion.
std::string Unsigned16(int16_t v) { return std::to_string(uint16_t(v)); }

const char* NormalCaption(int mode) {
  static const char* const kCaptions[6] = {"nrml: -1",  "nrml: 0",  "nrml: 1",
                                           "nrml: -1*", "nrml: 1*", "nrml:unv"};
  // The button steps through modes 0..5 and wraps; any other value gets the "?" caption instead of
  // reading past the array.
  return mode >= 0 && mode < 6 ? kCaptions[mode] : "nrml: ?";
}

// Slider position of a colour component: the value times 64, truncated.
int ColourPosition(float v) { return int(std::trunc(double(v) * 64)); }

// A swatch is a small picture of the colour, its components limited to 0..1.
void ShowSwatch(Ui& ui, int control, const ColorValue& c) {
  constexpr int kSide = 16;
  // Clamping comes before the scaling, because a component above 1 would otherwise give more than
  // 255 and spill into the neighbouring channel. A value of 0.5 gives 127.5, which rounds to 128.
  auto byte = [](float v) { return uint32_t(std::lround(std::clamp(double(v), 0.0, 1.0) * 255)); };
  // Opaque alpha on top, then red, green and blue: a colour of 1, 0.5, 0 becomes 0xFFFF8000.
  const uint32_t pixel = 0xFF000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
  std::vector<uint32_t> pixels(kSide * kSide, pixel);
  ui.SetImage(kMaterial, control, {pixels.data(), kSide, kSide, kSide});
}

}  // namespace

// Writes just the three position boxes, so a move can be shown without refilling the lists. With
// no object they are blank, which BoxNumber reads as no number and not as 0.
void ShowObjectPosition(Application& app) {
  namespace op = objects_panel;
  Ui& ui = *app.ui;
  const ObjectRecord* o = SelectedObject(app);
  ui.SetText(kObjects, op::kX, o ? std::to_string(o->x) : "");
  ui.SetText(kObjects, op::kY, o ? std::to_string(o->y) : "");
  ui.SetText(kObjects, op::kZ, o ? std::to_string(o->z) : "");
}

// Unlike RefreshModifierFields, this leaves currentModifier as it is; an index outside the stack
// makes CurrentModifier return null, and the boxes go blank.
void ShowModifierPosition(Application& app) {
  namespace mp = modifiers_panel;
  Ui& ui = *app.ui;
  const ModifierRecord* m = CurrentModifier(app);
  ui.SetText(kModifiers, mp::kX, m ? std::to_string(m->mx) : "");
  ui.SetText(kModifiers, mp::kY, m ? std::to_string(m->my) : "");
  ui.SetText(kModifiers, mp::kZ, m ? std::to_string(m->mz) : "");
}

// The clone record has the same scene and index as the selected object, so both are present or
// absent together. The items go in before the selection, which is an index into them; -1 selects
// nothing.
void ShowCloneFields(Application& app) {
  namespace op = objects_panel;
  Ui& ui = *app.ui;
  const CloneRecord* c = SelectedClone(app);
  ui.SetItems(kObjects, op::kCloneType, CloneTypeItems());
  ui.SelectItem(kObjects, op::kCloneType, c ? c->cloneType : -1);
  ui.SetText(kObjects, op::kCloneCount, c ? std::to_string(c->cloneCount) : "");
  ui.SetText(kObjects, op::kCoeff1, c ? std::to_string(c->coeff1) : "");
  ui.SetText(kObjects, op::kCoeff2, c ? std::to_string(c->coeff2) : "");
}

// Rebuilds the whole panel from the tables and writes no record itself, so a handler can call it
// after a rejected entry to bring the old value back.
void RefreshObjectsPanel(Application& app) {
  namespace op = objects_panel;
  Ui& ui = *app.ui;
  ShowCloneFields(app);
  const ObjectRecord* o = SelectedObject(app);
  const int n = ObjectCountOf(app);
  const int sel = SelectedIndexOf(app);
  const Project& p = *app.project;
  const int s = SceneOf(app);

  // The stored selection may lie past the scene's objects, so the box shows it only when an object
  // answers for it.
  ui.SetText(kObjects, op::kIndex, o ? std::to_string(sel) : "");
  ui.SetItems(kObjects, op::kType, ObjectTypeItems());
  ui.SelectItem(kObjects, op::kType, o ? o->type : -1);
  ShowObjectPosition(app);
  ui.SetText(kObjects, op::kSize, o ? Unsigned16(o->sizeX) : "");
  ui.SetText(kObjects, op::kSizeY, o ? Unsigned16(o->sizeY) : "");
  ui.SetText(kObjects, op::kSizeZ, o ? Unsigned16(o->sizeZ) : "");
  // The unsigned cast keeps both slider positions within 0..255. A stored -1000 becomes 64536,
  // which splits into 252 and 24; dividing the signed value would give -3 and -232.
  const int size = o ? uint16_t(o->sizeX) : 0;
  for (int c : {op::kSizeRough, op::kSizeExact}) ui.SetRange(kObjects, c, 0, 255);
  ui.SetPosition(kObjects, op::kSizeRough, size / 256);
  ui.SetPosition(kObjects, op::kSizeExact, size % 256);
  ui.SetText(kObjects, op::kGridU, o ? std::to_string(o->gridU) : "");
  ui.SetText(kObjects, op::kGridV, o ? std::to_string(o->gridV) : "");
  ui.SetText(kObjects, op::kRepeatU, o ? std::to_string(o->repeatU) : "");
  ui.SetText(kObjects, op::kRepeatV, o ? std::to_string(o->repeatV) : "");
  ui.SetItems(kObjects, op::kBlend, BlendTypeItems());
  ui.SelectItem(kObjects, op::kBlend, o ? o->blend : -1);
  ui.SetItems(kObjects, op::kTexture, TextureItems(app));
  ui.SelectItem(kObjects, op::kTexture, o ? o->textureSlot : -1);
  ui.SetItems(kObjects, op::kMaterial, MaterialItems(app));
  ui.SelectItem(kObjects, op::kMaterial, o ? o->material : -1);
  ui.SetText(kObjects, op::kNormal, NormalCaption(o ? o->normalMode : 0));
  // 0 is no link, 1 local and 2 global, the values SetLinkKind stores. The star marks the active
  // kind, and the reset button shows only while there is a link to remove.
  const int kind = o ? o->controlKind : 0;
  ui.SetText(kObjects, op::kLocal, kind == 1 ? "*locCS" : "locCS");
  ui.SetText(kObjects, op::kGlobal, kind == 2 ? "*glCS" : "glCS");
  ui.SetControlVisible(kObjects, op::kResetControl, kind != 0);

  std::vector<std::string> lines;
  lines.reserve(n);
  // Highest index first, so the newest number stands at the top. ObjectCountOf has already limited
  // n to kMaxObjects, which keeps i inside the table.
  for (int i = n - 1; i >= 0; --i)
    lines.push_back(std::to_string(i) + ":" + ObjectTypeText(p.scenes.objects[s][i].type));
  ui.SetItems(kObjects, op::kList, lines);
  ui.SelectItem(kObjects, op::kList, o ? n - 1 - sel : -1);
  // Every change of the geometry ends here, whoever made it (undo too), so the title's mark of
  // unsaved changes follows.
  ShowMainWindowTitle(app);
}

// Besides showing the fields, this corrects the editor's currentModifier to fit the selected
// stack, so code that relies on the index should run after it.
void RefreshModifierFields(Application& app) {
  namespace mp = modifiers_panel;
  Ui& ui = *app.ui;
  EditorState& e = app.editor;
  const ModifierStack* st = SelectedStack(app);
  const int count = st ? std::min<int>(st->count, kMaxModifiers) : 0;
  // An index of 5 on a stack of 3 becomes 2, and an empty stack gives -1, meaning no current
  // modifier. Deleting the last remaining modifier leaves 0 behind, which becomes -1 here. This
  // must come before CurrentModifier, or a stale index would blank the fields.
  if (e.currentModifier >= count) e.currentModifier = count - 1;
  if (e.currentModifier < -1) e.currentModifier = -1;
  const ModifierRecord* m = CurrentModifier(app);

  ui.SetItems(kModifiers, mp::kKind, ModifierKindItems());
  ui.SelectItem(kModifiers, mp::kKind, m ? m->kind : -1);
  ui.SetText(kModifiers, mp::kP1, m ? std::to_string(m->p1) : "");
  ui.SetText(kModifiers, mp::kP2, m ? std::to_string(m->p2) : "");
  ui.SetText(kModifiers, mp::kX, m ? std::to_string(m->mx) : "");
  ui.SetText(kModifiers, mp::kY, m ? std::to_string(m->my) : "");
  ui.SetText(kModifiers, mp::kZ, m ? std::to_string(m->mz) : "");
  ui.SetText(kModifiers, mp::kIndex, e.currentModifier < 0 ? " " : std::to_string(e.currentModifier));
  ui.SetText(kModifiers, mp::kCount, count == 0 ? " " : std::to_string(count));
  // What p1 and p2 mean depends on the kind, so the captions are renewed along with the values
  // whenever the kind may have changed.
  ui.SetText(kModifiers, mp::kP1Label, m ? ModifierP1Label(m->kind) : "p1");
  ui.SetText(kModifiers, mp::kP2Label, m ? ModifierP2Label(m->kind) : "p2");
}

void RefreshModifiersPanel(Application& app) {
  namespace mp = modifiers_panel;
  // Must run first: it may correct currentModifier, which the log's selection below is computed
  // from.
  RefreshModifierFields(app);
  Ui& ui = *app.ui;
  const ModifierStack* st = SelectedStack(app);
  const int count = st ? std::min<int>(st->count, kMaxModifiers) : 0;
  // Each line goes in at the top, so the last modifier is the first line.
  std::vector<std::string> lines;
  lines.reserve(count);
  // Without a stack the count is 0, so the loop body does not run and the null st is not touched.
  for (int i = count - 1; i >= 0; --i)
    lines.push_back(std::to_string(i) + " " + ModifierKindText(st->modifiers[i].kind));
  ui.SetItems(kModifiers, mp::kLog, lines);
  const int m = app.editor.currentModifier;
  ui.SelectItem(kModifiers, mp::kLog, m >= 0 ? count - 1 - m : -1);
}

void RefreshMaterialPanel(Application& app) {
  namespace mp = material_panel;
  Ui& ui = *app.ui;
  const int index = app.editor.currentMaterial;
  // The index is used as it stands, so whoever sets currentMaterial must keep it inside the table;
  // the index box does so by holding its number to kMaterialCount - 1.
  const MaterialRecord& m = app.project->materials.materials[index];
  const DeviceMaterial& d = m.material;
  ui.SetText(kMaterial, mp::kIndex, std::to_string(index));
  ui.SetText(kMaterial, mp::kName, m.materialName);
  // Pairs each colour slider with its component. A slider added here also needs its case in
  // MaterialPanelControl, or moving it would change nothing.
  const struct {
    int control;
    float value;
  } sliders[] = {{mp::kAmbientR, d.ambient.r},   {mp::kAmbientG, d.ambient.g},
                 {mp::kAmbientB, d.ambient.b},   {mp::kDiffuseR, d.diffuse.r},
                 {mp::kDiffuseG, d.diffuse.g},   {mp::kDiffuseB, d.diffuse.b},
                 {mp::kSpecularR, d.specular.r}, {mp::kSpecularG, d.specular.g},
                 {mp::kSpecularB, d.specular.b}};
  for (const auto& s : sliders) {
    ui.SetRange(kMaterial, s.control, 0, 64);
    // A component of 0.3 is 19.2 and shows as 19. The record keeps 0.3 until the slider is used,
    // which would store 19/64.
    ui.SetPosition(kMaterial, s.control, ColourPosition(s.value));
  }
  ui.SetRange(kMaterial, mp::kPower, 0, 255);
  // The slider runs against the value: power 55 sits at position 200, and the handler takes 255 -
  // 200 to get 55 back. A fraction is dropped, so 10.5 shows at 244.
  ui.SetPosition(kMaterial, mp::kPower, int(std::trunc(255.0 - double(d.power))));
  // Built once and used for both stage slots and the displacement map, which all number the same
  // texture slots.
  const std::vector<std::string> textures = TextureItems(app);
  const std::vector<std::string> types = StageTypeItems();
  ui.SetItems(kMaterial, mp::kStage1Slot, textures);
  ui.SelectItem(kMaterial, mp::kStage1Slot, m.stage1Slot);
  ui.SetItems(kMaterial, mp::kStage1Type, types);
  ui.SelectItem(kMaterial, mp::kStage1Type, m.stage1Type);
  ui.SetItems(kMaterial, mp::kStage2Slot, textures);
  ui.SelectItem(kMaterial, mp::kStage2Slot, m.stage2Slot);
  ui.SetItems(kMaterial, mp::kStage2Type, types);
  ui.SelectItem(kMaterial, mp::kStage2Type, m.stage2Type);
  ui.SetItems(kMaterial, mp::kMap, textures);
  ui.SelectItem(kMaterial, mp::kMap, m.displaceSlot);
  ui.SetText(kMaterial, mp::kDepth, std::to_string(m.displaceDepth));
  // The swatches come from the record and not from the sliders, so they show the exact components,
  // limited to 0..1.
  ShowSwatch(ui, mp::kAmbientSwatch, d.ambient);
  ShowSwatch(ui, mp::kDiffuseSwatch, d.diffuse);
  ShowSwatch(ui, mp::kSpecularSwatch, d.specular);
}

}  // namespace terra

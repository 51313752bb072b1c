#include "app/texture_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/panel_numbers.h"
#include "texgen/texture_upload.h"

namespace terra {

namespace {

using namespace texture_panel;
constexpr WindowId kPanel = WindowId::TexturePanel;
constexpr WindowId kView = WindowId::TextureView;

// Zoom steps of the view: one notch halves or doubles the part of the layer it shows.
constexpr int32_t kMinZoom = 2, kMaxZoom = 1024, kStartZoom = 64;
constexpr int32_t kTurnStep = 8;  // 256ths of a turn per arrow key; Shift turns by one
constexpr int kMaxViewSide = 4096;  // wider windows show the picture scaled

TextureEditor& Ed(Application& app) { return *app.textureEditor; }
TextureWorkspace& Ws(Application& app) { return *app.textures; }
TextureSlot& CurrentSlot(Application& app) { return Ws(app).slots[Ws(app).currentSlot]; }

bool IsOperation(int op) { return op > 0 && op < kTextureOperationCount && !IsHeading(op); }
int ParameterCount(int op) { return IsOperation(op) ? OperationEntry(op).parameterCount : 0; }
int32_t ClampToRow(int op, int k, int64_t v) {
  const TextureOperation& e = OperationEntry(op);
  return static_cast<int32_t>(std::clamp<int64_t>(v, e.minimum[k], e.maximum[k]));
}

void PutRowsFrom(TextureEditor& ed, int op, const int32_t* values) {
  ed.rowsOperation = op;
  for (int k = 0; k < ParameterCount(op); ++k) ed.rows[k] = ClampToRow(op, k, values[k]);
}

// ---- showing -------------------------------------------------------------------------------------

void ShowRows(Application& app) {
  Ui& ui = *app.ui;
  TextureEditor& ed = Ed(app);
  const int op = ed.rowsOperation;
  const int n = ParameterCount(op);
  ui.SetText(kPanel, kFunction, IsOperation(op) ? OperationEntry(op).name : "");
  for (int k = 0; k < 7; ++k) {
    const Row& r = kRows[k];
    const bool shown = k < n;
    // Rows above the operation's parameter count are hidden: they would only show stale values.
    for (int c : {r.label, r.slider, r.minus, r.plus, r.number}) ui.SetControlVisible(kPanel, c, shown);
    if (!shown) continue;
    const TextureOperation& e = OperationEntry(op);
    ui.SetText(kPanel, r.label, e.labels[k] ? e.labels[k] : "");
    ui.SetRange(kPanel, r.slider, e.minimum[k], e.maximum[k]);
    ui.SetPosition(kPanel, r.slider, ed.rows[k]);
    ui.SetText(kPanel, r.number, std::to_string(ed.rows[k]));
  }
  ui.SetText(kPanel, kText, ed.text);
}

std::string ListingLine(int n, int32_t op) {
  const char* keyword = op >= 0 && op < kTextureOperationCount ? OperationEntry(op).name : "?";
  return std::to_string(n) + keyword;
}

void ShowProgram(Application& app) {
  TextureWorkspace& ws = Ws(app);
  TextureEditor& ed = Ed(app);
  const TextureSlot& slot = CurrentSlot(app);
  const int end = std::clamp(ws.currentStep, 1, kMaxTextureCommands + 1);
  // Every command of the program, also those the layer stack has no room for at this size, so
  // that each can be selected and changed or deleted.
  std::vector<std::string> lines;
  for (int n = end - 1; n >= 1; --n) lines.push_back(ListingLine(n, slot.program[n].operation));
  if (ed.selectedCommand >= end) ed.selectedCommand = 0;
  if (ed.rowsCommand >= end) ed.rowsCommand = 0;
  app.ui->SetItems(kPanel, kProgram, lines);
  app.ui->SelectItem(kPanel, kProgram, ed.selectedCommand > 0 ? end - 1 - ed.selectedCommand : -1);
}

int GroupOf(int op) {
  int group = -1;
  for (int i = 0; i <= op && i < kTextureOperationCount; ++i)
    if (IsHeading(i)) ++group;
  return group;
}

void ShowTexturePanel(Application& app) {
  Ui& ui = *app.ui;
  TextureWorkspace& ws = Ws(app);
  TextureEditor& ed = Ed(app);
  const TextureSlot& slot = CurrentSlot(app);
  ui.SetText(kPanel, kSlot, std::to_string(ws.currentSlot));
  ui.SetText(kPanel, kName, slot.name);
  ui.SelectItem(kPanel, kSize, SizeIndex(ws.currentSize));
  ui.SelectItem(kPanel, kType, slot.type == 0 || slot.type == 1 ? slot.type : -1);
  ui.SelectItem(kPanel, kOperations, ed.rowsOperation);
  ui.SelectItem(kPanel, kGroups, GroupOf(ed.rowsOperation));
  ShowProgram(app);
  ShowRows(app);
  ed.previewsShown = ed.previews;
}

// What the last run could not do, and LoadTGA's first problem, go to the status bar.
void ShowRunStatus(Application& app) {
  TextureWorkspace& ws = Ws(app);
  TextureEditor& ed = Ed(app);
  const ProgramRunReport& r = ws.lastRun;
  std::string message;
  const auto add = [&](const std::string& s) { message += (message.empty() ? "" : "; ") + s; };
  if (r.doesNotFit > 0) {
    const int S = ws.currentSize;
    add(std::to_string(r.doesNotFit) + " command(s) do not fit the layer stack at " + std::to_string(S) +
        " x " + std::to_string(S) + " (room for " + std::to_string(std::max(0, MaxLayer(ws.stack, S) - 1)) +
        " commands)");
  }
  if (r.unavailable > 0 && r.firstUnavailable >= 0 && r.firstUnavailable < kTextureOperationCount)
    add(std::to_string(r.unavailable) + " command(s) cannot run here (" +
        OperationEntry(r.firstUnavailable).name + " needs the 3D view's device)");
  if (!ws.loadTgaWarning.empty()) {
    add(ws.loadTgaWarning);
    ws.loadTgaWarning.clear();
  }
  if (!message.empty() || ed.statusShown) app.ui->SetStatusText(message);
  ed.statusShown = !message.empty();
}

// A slot edited before any texture text was read for it has no device texture yet; it gets
// one of its size and type before it is run, so the edit reaches the 3D view.
void EnsureSlotTexture(Application& app) {
  SlotTextures& st = *app.slotTextures;
  TextureWorkspace& ws = Ws(app);
  if (!st.device) return;
  const DeviceTexture* t = st.texture[ws.currentSlot];
  const int type = CurrentSlot(app).type;
  const bool target = t && (t->usage & kUsageRenderTarget) != 0;
  if (!t || t->size != ws.currentSize || target != (type == 1))
    CreateSlotTexture(st, ws, ws.currentSlot, type);
}

// The end of every edit: the slot records agree with the working copies, the program runs from
// the first command the edit touched (all of it with `whole`), the view shows its result, and
// the rows show what the author left on them.
void Rerun(Application& app, bool whole = false, bool edited = true) {
  TextureWorkspace& ws = Ws(app);
  TextureEditor& ed = Ed(app);
  if (edited) ++app.editor.unsavedChanges;
  StoreCurrentSlot(ws);
  EnsureSlotTexture(app);
  // The run writes each command onto the rows in turn; the author's rows come back after it.
  const int32_t savedOperation = ed.rowsOperation;
  int32_t savedRows[7];
  std::copy(std::begin(ed.rows), std::end(ed.rows), savedRows);
  ShowSlotName(ws);
  // Edits re-run even while texture animation is on: the author expects to see them.
  if (whole) RunProgram(ws, true);
  else RunProgramFrom(ws, FirstChangedCommand(ws), true);
  // An empty program, or one whose last commands were removed, previews nothing while it runs.
  if (ws.currentStep <= 1) ws.uploadLayer = 1;
  PreviewAndUpload(app);
  ed.rowsOperation = savedOperation;
  std::copy(std::begin(savedRows), std::end(savedRows), ed.rows);
  ShowRunStatus(app);
  ShowTexturePanel(app);
}

void AdoptRunRows(Application& app) {
  TextureEditor& ed = Ed(app);
  const TexturePanel& p = *app.texturePanel;
  ed.selectedCommand = ed.rowsCommand = 0;
  for (int op = 1; op < kTextureOperationCount; ++op) {
    if (!IsOperation(op) || std::strcmp(OperationEntry(op).name, p.function) != 0) continue;
    int32_t values[7];
    for (int k = 0; k < 7; ++k) values[k] = p.rows[k].value;
    PutRowsFrom(ed, op, values);
    return;
  }
}

// ---- hooks ---------------------------------------------------------------------------------------

Application& AppOf(void* user) { return *static_cast<Application*>(user); }
void CreateHook(void* user, TextureWorkspace& ws, int slot, int type) {
  CreateSlotTexture(*AppOf(user).slotTextures, ws, slot, type);
}
void UploadHook(void* user, TextureWorkspace& ws) { UploadTexture(*AppOf(user).slotTextures, ws); }
// A listing run previews after every command so that the view follows the program as it builds.
// The run holds the window's thread, so no picture drawn between its commands could reach the
// screen before the run ends: each command's layer still goes to the slot texture, and the view is
// drawn once, from the last layer, by whoever started the run (an edit, a slot chosen here) or by
// the next idle tick (a load, a slot chosen in the 3D view), which sees the preview count move.
// Drawing it per command cost about a millisecond a command, more than most commands themselves.
void PreviewHook(void* user, TextureWorkspace&) {
  Application& app = AppOf(user);
  ++Ed(app).previews;
  UploadTexture(*app.slotTextures, Ws(app));
}

// ---- the view --------------------------------------------------------------------------------------

void DrawView(Application& app) {
  TextureWorkspace& ws = Ws(app);
  TextureEditor& ed = Ed(app);
  Ui& ui = *app.ui;
  int W = ed.viewWidth, H = ed.viewHeight;
  if (W <= 0 || H <= 0) {
    const ScreenRect r = ui.WindowRect(kView);
    W = r.Width();
    H = r.Height();
  }
  W = std::min(W, kMaxViewSide);
  H = std::min(H, kMaxViewSide);
  if (W > 0 && H > 0) {
    try {
      ed.picture.resize(static_cast<size_t>(W) * H);
    } catch (const std::bad_alloc&) {
      ed.picture = {};
      app.ui->SetStatusText("No memory for the texture view's picture of " + std::to_string(W) + " x " +
                            std::to_string(H));
      return;
    }
    const int32_t* pan = ed.view.CurrentPan();
    const int S = ws.currentSize;
    DrawTexturePreview(SizeIndex(S) >= 0 ? LayerPixels(ws.stack, S, ws.uploadLayer) : nullptr, S,
                       app.texturePanel->previewZoom, ed.view.angle, pan[0], pan[1],
                       ed.view.blackBackground == 1, W, H, ed.picture.data());
    ui.SetImage(kView, 0, {ed.picture.data(), W, H, W});
  }
  ui.SetWindowTitle(kView, std::to_string(ws.uploadLayer) + " texture stage");
}

int LastLayer(Application& app) {
  TextureWorkspace& ws = Ws(app);
  return std::max(1, std::min(ws.currentStep, MaxLayer(ws.stack, ws.currentSize)));
}

void Zoom(Application& app, bool in) {
  int32_t& z = app.texturePanel->previewZoom;
  z = in ? std::max(kMinZoom, z / 2) : std::min(kMaxZoom, z * 2);
  DrawView(app);
}

void Turn(Application& app, int by) {
  int32_t& a = Ed(app).view.angle;
  a = ((a + by) % 256 + 256) % 256;
  DrawView(app);
}

// ---- editing -------------------------------------------------------------------------------------

// The command the rows describe, written into c; a new command starts from zeros, a changed one
// keeps its parameters above the operation's count.
void WriteRowsInto(Application& app, TextureCommand& c, bool fresh) {
  TextureEditor& ed = Ed(app);
  if (fresh) c = TextureCommand{};
  c.operation = ed.rowsOperation;
  for (int k = 0; k < ParameterCount(ed.rowsOperation); ++k) c.p[k] = ed.rows[k];
  std::memset(c.text, 0, sizeof c.text);
  if (ed.rowsOperation == kOpDrwTxt) std::snprintf(c.text, sizeof c.text, "%s", ed.text);
}

// True when the rows stand for a command of the program, which then follows them.
TextureCommand* RowsTarget(Application& app) {
  TextureEditor& ed = Ed(app);
  TextureWorkspace& ws = Ws(app);
  if (ed.rowsCommand < 1 || ed.rowsCommand >= ws.currentStep) return nullptr;
  TextureCommand& c = CurrentSlot(app).program[ed.rowsCommand];
  return c.operation == ed.rowsOperation ? &c : nullptr;
}

// A slider being dragged reports every step; the program runs once per idle tick for all of
// them (later) instead of once per step, so a heavy texture does not fall behind the pointer.
void RowsChanged(Application& app, bool later = false) {
  if (TextureCommand* c = RowsTarget(app)) {
    WriteRowsInto(app, *c, false);
    if (!later) return Rerun(app);
    Ed(app).rerunPending = true;
  }
  ShowRows(app);
}

void SetRowValue(Application& app, int k, int64_t value, bool later = false) {
  TextureEditor& ed = Ed(app);
  if (k >= ParameterCount(ed.rowsOperation)) return;
  ed.rows[k] = ClampToRow(ed.rowsOperation, k, value);
  RowsChanged(app, later);
}

void RunPending(Application& app) {
  if (!Ed(app).rerunPending) return;
  Ed(app).rerunPending = false;
  Rerun(app);
}

void Say(Application& app, const std::string& text) {
  app.ui->SetStatusText(text);
  Ed(app).statusShown = true;
}

// The selected command, or the last one when no line is selected; 0 for an empty program.
int TargetCommand(Application& app) {
  const TextureEditor& ed = Ed(app);
  const int end = Ws(app).currentStep;
  if (ed.selectedCommand >= 1 && ed.selectedCommand < end) return ed.selectedCommand;
  return end - 1;
}

void BindRowsTo(Application& app, int n) {
  TextureEditor& ed = Ed(app);
  ed.selectedCommand = ed.rowsCommand = n;
  if (n < 1) return;
  const TextureCommand& c = CurrentSlot(app).program[n];
  if (IsOperation(c.operation)) PutRowsFrom(ed, c.operation, c.p);
  std::snprintf(ed.text, sizeof ed.text, "%s", c.operation == kOpDrwTxt ? c.text : "");
}

void Insert(Application& app) {
  TextureEditor& ed = Ed(app);
  TextureWorkspace& ws = Ws(app);
  if (!IsOperation(ed.rowsOperation)) return Say(app, "Choose an operation in the list first");
  if (ws.currentStep > kMaxTextureCommands)
    return Say(app, "A texture program holds at most " + std::to_string(kMaxTextureCommands) + " commands");
  TextureCommand* program = CurrentSlot(app).program;
  const int end = ws.currentStep;
  const int at = ed.selectedCommand >= 1 && ed.selectedCommand < end ? ed.selectedCommand + 1 : end;
  for (int i = end - 1; i >= at; --i) program[i + 1] = program[i];
  WriteRowsInto(app, program[at], true);
  ws.currentStep = end + 1;
  ed.selectedCommand = ed.rowsCommand = at;
  Rerun(app);
}

void Change(Application& app) {
  TextureEditor& ed = Ed(app);
  if (!IsOperation(ed.rowsOperation)) return Say(app, "Choose an operation in the list first");
  const int n = TargetCommand(app);
  if (n < 1) return Say(app, "The program has no command to change");
  WriteRowsInto(app, CurrentSlot(app).program[n], false);
  ed.selectedCommand = ed.rowsCommand = n;
  Rerun(app);
}

void Delete(Application& app) {
  TextureWorkspace& ws = Ws(app);
  const int n = TargetCommand(app);
  if (n < 1) return;
  TextureCommand* program = CurrentSlot(app).program;
  for (int i = n; i + 1 < ws.currentStep; ++i) program[i] = program[i + 1];
  --ws.currentStep;
  // The command before the deleted one becomes the selected one (the first when it was the
  // first), so selection and rows agree with what the program holds.
  BindRowsTo(app, n > 1 ? n - 1 : (ws.currentStep > 1 ? 1 : 0));
  Rerun(app);
}

void ClearAll(Application& app) {
  TextureWorkspace& ws = Ws(app);
  if (ws.currentStep <= 1) return;
  // The whole program goes, and texture programs have no undo: ask first.
  if (app.ui->ShowMessage("Delete all " + std::to_string(ws.currentStep - 1) + " commands of texture " +
                              std::to_string(ws.currentSlot) + "?",
                          "Clear All", MessageButtons::YesNo) != MessageResult::Yes)
    return;
  ws.currentStep = 1;
  BindRowsTo(app, 0);
  Rerun(app, true);
}

void ChooseOperation(Application& app, int op) {
  TextureEditor& ed = Ed(app);
  if (!IsOperation(op)) return ShowTexturePanel(app);
  // The rows now describe a new command; the selected line stays where Insert will put it.
  ed.rowsCommand = 0;
  PutRowsFrom(ed, op, OperationEntry(op).defaults);
  ShowTexturePanel(app);
}

void ChooseGroup(Application& app, int group) {
  int seen = -1;
  for (int op = 0; op < kTextureOperationCount; ++op) {
    if (IsHeading(op)) ++seen;
    else if (seen == group) return ChooseOperation(app, op);
  }
  ShowTexturePanel(app);
}

void ChooseLine(Application& app, int row) {
  TextureWorkspace& ws = Ws(app);
  const int n = row >= 0 ? ws.currentStep - 1 - row : 0;
  BindRowsTo(app, n >= 1 ? n : 0);
  // A line shows its own layer: the layer number is the command number.
  if (n >= 1 && n <= LastLayer(app)) ShowTextureLayer(app, n);
  ShowTexturePanel(app);
}

void TypedName(Application& app) {
  TextureSlot& slot = CurrentSlot(app);
  std::string name = app.ui->Text(kPanel, kName);
  // The texture text ends a name at ";" and at the line end; keep what it can store.
  name = name.substr(0, name.find_first_of(";\r\n"));
  if (name.size() > sizeof slot.name - 1) name.resize(sizeof slot.name - 1);
  if (name == slot.name) return ShowTexturePanel(app);
  std::snprintf(slot.name, sizeof slot.name, "%s", name.c_str());
  // LoadTGA reads the picture the name names; nothing else looks at it.
  bool readsName = false;
  for (int i = 1; i < Ws(app).currentStep; ++i) readsName = readsName || slot.program[i].operation == kOpLoadTGA;
  if (readsName) return Rerun(app);
  ++app.editor.unsavedChanges;
  ShowTexturePanel(app);
}

void TypedText(Application& app) {
  TextureEditor& ed = Ed(app);
  std::string text = app.ui->Text(kPanel, kText);
  // The texture text ends a DrwTxt text at ")"; control characters have no glyphs.
  text = text.substr(0, text.find_first_of(")\r\n"));
  if (text.size() > sizeof ed.text - 1) text.resize(sizeof ed.text - 1);
  std::snprintf(ed.text, sizeof ed.text, "%s", text.c_str());
  if (ed.rowsOperation == kOpDrwTxt) return RowsChanged(app);
  ShowRows(app);
}

void ChangeSize(Application& app, int index) {
  TextureWorkspace& ws = Ws(app);
  if (index < 0 || index >= 7 || kTextureSizes[index] == ws.currentSize) return ShowTexturePanel(app);
  ws.currentSize = kTextureSizes[index];
  CurrentSlot(app).size = ws.currentSize;
  CreateSlotTexture(*app.slotTextures, ws, ws.currentSlot, CurrentSlot(app).type);
  Rerun(app, true);
}

void ChangeType(Application& app, int type) {
  TextureWorkspace& ws = Ws(app);
  if ((type != 0 && type != 1) || type == CurrentSlot(app).type) return ShowTexturePanel(app);
  CurrentSlot(app).type = type;
  CreateSlotTexture(*app.slotTextures, ws, ws.currentSlot, type);
  Rerun(app, true);
}

}  // namespace

// ---- entry points ------------------------------------------------------------------------------------

void CreateTexturePanel(Application& app) {
  Ui& ui = *app.ui;
  TextureWorkspace& ws = Ws(app);
  TextureEditor& ed = Ed(app);
  std::vector<std::string> operations, groups;
  for (int op = 0; op < kTextureOperationCount; ++op) {
    operations.push_back(OperationEntry(op).name);
    if (IsHeading(op)) groups.push_back(OperationEntry(op).name + 2);  // without "::"
  }
  ui.SetItems(kPanel, kOperations, operations);
  ui.SetItems(kPanel, kGroups, groups);
  std::vector<std::string> sizes;
  for (int s : kTextureSizes) sizes.push_back(std::to_string(s));
  ui.SetItems(kPanel, kSize, sizes);
  ui.SetItems(kPanel, kType, {"texture", "render target"});
  // "T" and "prerender" are part of the template but have no use.
  ui.SetControlVisible(kPanel, kT, false);
  ui.SetControlVisible(kPanel, kPrerender, false);

  // The view draws every layer a listing run makes; uploads still go to the slot textures.
  ws.hooks.user = &app;
  ws.hooks.createSlotTexture = CreateHook;
  ws.hooks.upload = UploadHook;
  ws.hooks.previewAndUpload = PreviewHook;

  PutRowsFrom(ed, kOpCells, OperationEntry(kOpCells).defaults);
  ShowTexturePanel(app);
  ShowTextureLayer(app, std::max(1, ws.currentStep));
}

void RefreshTexturePanel(Application& app) {
  // Whatever changed the tables ran what it needed; a slider's rerun would only mark it unsaved.
  Ed(app).rerunPending = false;
  AdoptRunRows(app);
  ShowRunStatus(app);
  ShowTexturePanel(app);
  // The layer uploadLayer names: after SelectTexture the copy of the last command's layer.
  DrawView(app);
}

void TextureEditorIdle(Application& app) {
  RunPending(app);
  if (Ed(app).previews != Ed(app).previewsShown) RefreshTexturePanel(app);
}

void SelectTextureSlot(Application& app, int slot) {
  TextureWorkspace& ws = Ws(app);
  if (slot < 0 || slot >= kTextureSlotCount) return;
  RunPending(app);  // the slot left behind gets its last slider move
  StoreCurrentSlot(ws);
  MakeSlotCurrent(ws, slot);
  EnsureSlotTexture(app);
  SelectTexture(ws, slot);
  UploadTexture(*app.slotTextures, ws);
  RefreshTexturePanel(app);  // which draws the view
}

void PreviewAndUpload(Application& app) {
  DrawView(app);
  UploadTexture(*app.slotTextures, Ws(app));
}

void ShowTextureLayer(Application& app, int layer) {
  Ws(app).uploadLayer = layer;
  DrawView(app);
}

void TexturePanelControl(Application& app, int control, ControlEvent event) {
  Ui& ui = *app.ui;
  // Whatever comes next sees the picture of the program as it stands.
  if (event != ControlEvent::Moved) RunPending(app);
  TextureWorkspace& ws = Ws(app);
  for (int k = 0; k < 7; ++k) {
    const Row& r = kRows[k];
    const int32_t v = Ed(app).rows[k];
    if (control == r.slider && event == ControlEvent::Moved)
      return SetRowValue(app, k, ui.Position(kPanel, r.slider), true);
    if (control == r.minus && event == ControlEvent::Clicked) return SetRowValue(app, k, int64_t{v} - 1);
    if (control == r.plus && event == ControlEvent::Clicked) return SetRowValue(app, k, int64_t{v} + 1);
    if (control == r.number && event == ControlEvent::Edited) {
      // Not a number reads as 0; every value is held inside the row's range.
      return SetRowValue(app, k, ParsePanelNumber(ui.Text(kPanel, r.number)).value_or(0));
    }
  }
  const bool clicked = event == ControlEvent::Clicked;
  switch (control) {
    case kPrevious:
      if (clicked && ws.currentSlot > 0) SelectTextureSlot(app, ws.currentSlot - 1);
      return;
    case kNext:
      if (clicked && ws.currentSlot < kTextureSlotCount - 1) SelectTextureSlot(app, ws.currentSlot + 1);
      return;
    case kSlot:
      if (event == ControlEvent::Edited) {
        const auto n = ParsePanelNumber(ui.Text(kPanel, kSlot));
        if (n && *n >= 0 && *n < kTextureSlotCount && *n != ws.currentSlot) return SelectTextureSlot(app, int(*n));
        ShowTexturePanel(app);
      }
      return;
    case kName:
      if (event == ControlEvent::Edited) TypedName(app);
      return;
    case kText:
      if (event == ControlEvent::Edited) TypedText(app);
      return;
    case kSize:
      if (event == ControlEvent::Selected) ChangeSize(app, ui.SelectedItem(kPanel, kSize));
      return;
    case kType:
      if (event == ControlEvent::Selected) ChangeType(app, ui.SelectedItem(kPanel, kType));
      return;
    case kGroups:
      if (event == ControlEvent::Selected) ChooseGroup(app, ui.SelectedItem(kPanel, kGroups));
      return;
    case kOperations:
      if (event == ControlEvent::Selected) ChooseOperation(app, ui.SelectedItem(kPanel, kOperations));
      if (event == ControlEvent::DoubleClicked) {
        const int op = ui.SelectedItem(kPanel, kOperations);
        if (IsOperation(op) && op != Ed(app).rowsOperation) ChooseOperation(app, op);
        if (IsOperation(op)) Insert(app);
      }
      return;
    case kProgram:
      if (event == ControlEvent::Selected || event == ControlEvent::DoubleClicked)
        ChooseLine(app, ui.SelectedItem(kPanel, kProgram));
      return;
    case kInsert:
      if (clicked) Insert(app);
      return;
    case kChange:
      if (clicked) Change(app);
      return;
    case kDelete:
      if (clicked) Delete(app);
      return;
    case kClearAll:
      if (clicked) ClearAll(app);
      return;
    case kOk:
      if (clicked) Rerun(app, true, false);  // runs again, changes nothing
      return;
    case kDefaults:
      if (clicked && IsOperation(Ed(app).rowsOperation)) {
        PutRowsFrom(Ed(app), Ed(app).rowsOperation, OperationEntry(Ed(app).rowsOperation).defaults);
        RowsChanged(app);
      }
      return;
    default:
      return;
  }
}

void TextureViewKey(Application& app, const KeyEvent& key, bool down) {
  if (!down) return;
  RunPending(app);
  TextureEditor& ed = Ed(app);
  switch (key.key) {
    case key::Left: return Turn(app, -((key.modifiers & kShift) ? 1 : kTurnStep));
    case key::Right: return Turn(app, (key.modifiers & kShift) ? 1 : kTurnStep);
    case key::Add:
    case key::Plus: return Zoom(app, true);
    case key::Subtract:
    case key::Minus: return Zoom(app, false);
    case 'B':
      ed.view.blackBackground = ed.view.blackBackground == 1 ? 0 : 1;
      return DrawView(app);
    case 'M':
      ed.view.alternativeMode = ed.view.alternativeMode ? 0 : 1;
      return DrawView(app);
    case key::Home: {
      int32_t* pan = ed.view.CurrentPan();
      pan[0] = pan[1] = 0;
      ed.view.angle = 0;
      app.texturePanel->previewZoom = kStartZoom;
      return DrawView(app);
    }
    case key::PageUp:
      return ShowTextureLayer(app, std::clamp(Ws(app).uploadLayer + 1, 1, LastLayer(app)));
    case key::PageDown:
      return ShowTextureLayer(app, std::clamp(Ws(app).uploadLayer - 1, 1, LastLayer(app)));
    default:
      return;
  }
}

void TextureViewPointer(Application& app, PointerAction action, const PointerEvent& e) {
  TextureEditor& ed = Ed(app);
  switch (action) {
    case PointerAction::Press:
      ed.dragButton = e.buttons & (kLeftButton | kRightButton);
      ed.dragX = e.x;
      ed.dragY = e.y;
      ed.dragPan[0] = ed.view.CurrentPan()[0];
      ed.dragPan[1] = ed.view.CurrentPan()[1];
      ed.dragAngle = ed.view.angle;
      return;
    case PointerAction::Move: {
      if (!ed.dragButton) return;
      const int dx = e.x - ed.dragX, dy = e.y - ed.dragY;
      if (ed.dragButton & kLeftButton) {
        // The layer point under the pointer stays under it: a window pixel is zoom/64 layer
        // pixels, whatever the turn.
        const int32_t z = app.texturePanel->previewZoom;
        int32_t* pan = ed.view.CurrentPan();
        pan[0] = ed.dragPan[0] + dx * z / 64;
        pan[1] = ed.dragPan[1] + dy * z / 64;
      } else {
        ed.view.angle = ((ed.dragAngle + dx / 2) % 256 + 256) % 256;  // two pixels a step
      }
      return DrawView(app);
    }
    case PointerAction::Release:
    case PointerAction::Leave:
      ed.dragButton = 0;
      return;
    case PointerAction::Wheel:
      if (e.wheelDelta != 0) Zoom(app, e.wheelDelta > 0);
      return;
    default:
      return;
  }
}

void TextureViewResized(Application& app, int width, int height) {
  TextureEditor& ed = Ed(app);
  ed.viewWidth = width;
  ed.viewHeight = height;
  DrawView(app);
}

}  // namespace terra

#include "app/sample_editor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/panel_numbers.h"
#include "app/sound_preview.h"
#include "persist/project.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "sampler/sample_files.h"
#include "sampler/sample_program.h"

namespace terra {

SampleEditor::SampleEditor() : preview(std::make_unique<SoundPreview>()) {}
SampleEditor::~SampleEditor() = default;

namespace {

using namespace sample_panel;
constexpr WindowId kPanel = WindowId::SamplePanel;

SampleWorkspace& Ws(Application& app) { return *app.samples; }
SampleEditor& Ed(Application& app) { return *app.sampleEditor; }
Ui& U(Application& app) { return *app.ui; }

int Count(const SampleWorkspace& ws) { return std::clamp(ws.stageCount[ws.currentSlot], 0, kStagesPerProgram); }
SampleProgram& Program(SampleWorkspace& ws) { return ws.programs[ws.currentSlot]; }
// The current stage when it is a stage of the program.
SampleStage* Current(SampleWorkspace& ws) {
  const int c = ws.currentStage;
  return c >= 0 && c < Count(ws) ? &Program(ws).stage[c] : nullptr;
}
int RowOfCurrent(SampleWorkspace& ws) { return Current(ws) ? Count(ws) - 1 - ws.currentStage : -1; }

void Say(Application& app, const std::string& text) { U(app).SetStatusText(text); }

// ---- the helper steps of the panel ------------------------------------------------------------------

// Hides the rows, then shows the operation selected in the list with the current stage's values
// (the operation's defaults when there is no current stage). The labels are shown as the table
// holds them: the Russian ones are kept as UTF-8, the same text the Windows code page spelled.
void ShowStage(Application& app) {
  Ui& ui = U(app);
  SampleWorkspace& ws = Ws(app);
  for (const Row& r : kRows)
    for (int c : {r.label, r.trackbar, r.plus, r.minus, r.edit}) ui.SetControlVisible(kPanel, c, false);
  ui.SetText(kPanel, kName, "");
  const SampleOperation* op = SampleOperationEntry(ui.SelectedItem(kPanel, kOperations));
  if (!op) return;
  ui.SetText(kPanel, kName, op->name);
  const SampleStage* stage = Current(ws);
  for (int k = 0; k < op->parameterCount; ++k) {
    const Row& r = kRows[k];
    const int32_t v = stage ? stage->p[k] : op->defaults[k];
    ui.SetRange(kPanel, r.trackbar, 0, op->maximum[k]);
    ui.SetPosition(kPanel, r.trackbar, v);
    ui.SetText(kPanel, r.edit, std::to_string(v));
    ui.SetText(kPanel, r.label, op->labels[k] ? op->labels[k] : "");
    for (int c : {r.label, r.trackbar, r.plus, r.minus, r.edit}) ui.SetControlVisible(kPanel, c, true);
  }
}

// The selected operation with its defaults becomes the current stage's.
void ChooseOperation(Application& app) {
  SampleWorkspace& ws = Ws(app);
  const int32_t code = U(app).SelectedItem(kPanel, kOperations);
  const SampleOperation* op = SampleOperationEntry(code);
  if (SampleStage* stage = Current(ws); stage && op) {
    stage->operation = code;
    for (int k = 0; k < op->parameterCount; ++k) stage->p[k] = op->defaults[k];
  }
  ShowStage(app);
}

void Refill(Application& app) {
  SampleWorkspace& ws = Ws(app);
  const int count = Count(ws);
  std::vector<std::string> lines;
  for (int s = count - 1; s >= 0; --s) lines.push_back(StageLine(Program(ws).stage[s], s));
  U(app).SetItems(kPanel, kStages, lines);
}

void SyncOperation(Application& app) {
  SampleWorkspace& ws = Ws(app);
  const SampleStage* stage = Current(ws);
  U(app).SelectItem(kPanel, kOperations, stage && SampleOperationEntry(stage->operation) ? stage->operation : -1);
}

void SelectRow(Application& app, int row) { U(app).SelectItem(kPanel, kStages, row); }

void ShowSlot(Application& app) { U(app).SetText(kPanel, kSlot, std::to_string(Ws(app).currentSlot)); }

// The stage list, its selection, the operation and the rows, all for the current stage.
void ShowCurrent(Application& app) {
  Refill(app);
  SelectRow(app, RowOfCurrent(Ws(app)));
  SyncOperation(app);
  ShowStage(app);
}

void RunStageAt(SampleWorkspace& ws, int stage) {
  const int32_t keep = ws.currentStage;
  ws.currentStage = stage;
  RunStage(ws);
  ws.currentStage = keep;
}

// After "<", ">", a typed slot number: the last stage becomes current, the program runs.
void SlotTail(Application& app) {
  SampleWorkspace& ws = Ws(app);
  ws.currentStage = Count(ws) - 1;
  RunProgram(ws);
  ShowSlot(app);
  ShowCurrent(app);
  RedrawWaveform(app);
}

// ---- the parameter rows ---------------------------------------------------------------------------

// Parameter k of the current stage becomes v (held in 0..maximum) and the stage runs again.
void SetParameter(Application& app, int k, int64_t v) {
  SampleWorkspace& ws = Ws(app);
  SampleStage* stage = Current(ws);
  const SampleOperation* op = stage ? SampleOperationEntry(stage->operation) : nullptr;
  if (!op || k >= op->parameterCount) return;
  stage->p[k] = static_cast<int32_t>(std::clamp<int64_t>(v, 0, op->maximum[k]));
  U(app).SetText(kPanel, kRows[k].edit, std::to_string(stage->p[k]));
  U(app).SetPosition(kPanel, kRows[k].trackbar, stage->p[k]);
  RunStage(ws);
  Refill(app);
  SelectRow(app, RowOfCurrent(ws));
  RedrawWaveform(app);
}

// Runs the stage, shows its line and draws the display once for all the trackbar steps since the
// last tick.
void RunPending(Application& app) {
  SampleEditor& ed = Ed(app);
  if (ed.stagePending) {
    SampleWorkspace& ws = Ws(app);
    RunStage(ws);
    Refill(app);
    SelectRow(app, RowOfCurrent(ws));
  }
  if (ed.stagePending || ed.redrawPending) RedrawWaveform(app);
  ed.stagePending = ed.redrawPending = false;
}

// Any trackbar: the display's zoom and scroll from their trackbars, and every row's trackbar
// into the selected stage's parameters. A dragged trackbar reports every step; the stage runs,
// its line in the list is shown and the display is drawn at the next idle tick, once for all.
void TrackbarMoved(Application& app) {
  Ui& ui = U(app);
  SampleWorkspace& ws = Ws(app);
  SampleEditor& ed = Ed(app);
  ed.zoom = 128 * ui.Position(kPanel, kZoom) + 256;
  ed.scroll = static_cast<int32_t>(int64_t{ui.Position(kPanel, kScroll)} * kSampleRate / std::max(1, ed.width));
  const int row = ui.SelectedItem(kPanel, kStages);
  const int count = Count(ws);
  if (row >= 0 && row < count) {
    ws.currentStage = count - row - 1;
    SyncOperation(app);
    SampleStage& stage = Program(ws).stage[ws.currentStage];
    for (int k = 0; k < 7; ++k) {
      stage.p[k] = ui.Position(kPanel, kRows[k].trackbar);
      ui.SetText(kPanel, kRows[k].edit, std::to_string(stage.p[k]));
    }
    ed.stagePending = true;
  }
  ed.redrawPending = true;
}

// ---- stages -----------------------------------------------------------------------------------------

// Adds a stage of the selected operation right after the current one. Later stages move up a
// place instead of being overwritten, and a program never grows past what the stage block and
// the program's records hold at its lengths.
void AddStage(Application& app) {
  Ui& ui = U(app);
  SampleWorkspace& ws = Ws(app);
  if (ui.SelectedItem(kPanel, kOperations) < 0) ui.SelectItem(kPanel, kOperations, 0);
  const int32_t code = ui.SelectedItem(kPanel, kOperations);
  const SampleOperation* op = SampleOperationEntry(code);
  if (!op) return;
  const int count = Count(ws);
  if (count >= kStagesPerProgram)
    return Say(app, "A sample program holds at most " + std::to_string(kStagesPerProgram) + " stages");
  const int at = std::clamp(ws.currentStage, -1, count - 1) + 1;
  SampleProgram& program = Program(ws);
  const SampleProgram before = program;
  for (int i = count - 1; i >= at; --i) program.stage[i + 1] = program.stage[i];
  SampleStage fresh;
  fresh.operation = code;
  for (int k = 0; k < op->parameterCount; ++k) fresh.p[k] = op->defaults[k];
  program.stage[at] = fresh;
  if (const std::string why = CheckStageCount(program, count + 1, ws.length[ws.currentSlot]); !why.empty()) {
    program = before;
    return Say(app, "No stage added: " + why);
  }
  ws.stageCount[ws.currentSlot] = count + 1;
  ws.currentStage = at;
  RunStage(ws);
  ShowCurrent(app);
  RedrawWaveform(app);
}

void DeleteStage(Application& app) {
  SampleWorkspace& ws = Ws(app);
  const int count = Count(ws);
  if (count == 0) return;
  const int row = U(app).SelectedItem(kPanel, kStages);
  // With no row selected the last stage goes.
  const int c = row >= 0 && row < count ? count - row - 1 : count - 1;
  SampleProgram& program = Program(ws);
  for (int i = c; i + 1 < count; ++i) program.stage[i] = program.stage[i + 1];
  ws.stageCount[ws.currentSlot] = count - 1;
  // The stage before the deleted one becomes current (the new first one when the first went),
  // and its row is the one selected.
  ws.currentStage = c > 0 ? c - 1 : (count - 1 > 0 ? 0 : -1);
  ShowCurrent(app);
  RunStage(ws);
  RedrawWaveform(app);
}

// Swaps stages a and b (a < b), runs both in order and makes `current` the current stage.
void SwapStages(Application& app, int a, int b, int current) {
  SampleWorkspace& ws = Ws(app);
  std::swap(Program(ws).stage[a], Program(ws).stage[b]);
  RunStageAt(ws, a);
  RunStageAt(ws, b);
  ws.currentStage = current;
  ShowCurrent(app);
  RedrawWaveform(app);
}

// ---- files ------------------------------------------------------------------------------------------

void LoadFile(Application& app, bool pack) {
  Ui& ui = U(app);
  SampleWorkspace& ws = Ws(app);
  const FileFilter filter = pack ? FileFilter{"Terramolder samples pack", "*.tsp"}
                                 : FileFilter{"Terramolder sample", "*.tsm"};
  if (const auto path = ui.OpenFileDialog(filter)) {
    const std::string error = pack ? LoadSamplePack(ws, *path) : LoadSingleSample(ws, *path);
    if (!error.empty()) ui.ShowMessage(error, "error");
  }
  // Also after a cancelled dialog the program runs again and the display is redrawn.
  RunProgram(ws);
  // The stage saved as current stays current when it is one of the program; otherwise the last.
  if (!Current(ws)) ws.currentStage = Count(ws) - 1;
  ShowCurrent(app);
  RedrawWaveform(app);
}

void SaveFile(Application& app, const FileFilter& filter, const char* extension) {
  Ui& ui = U(app);
  SampleWorkspace& ws = Ws(app);
  const auto chosen = ui.SaveFileDialog(filter);
  if (!chosen) return;
  const std::string path = WithExtension(*chosen, extension);
  std::string error;
  if (std::strcmp(extension, ".tsm") == 0) error = SaveSingleSample(ws, path);
  else if (std::strcmp(extension, ".tsp") == 0) error = SaveSamplePack(ws, path);
  else if (std::strcmp(extension, ".slog") == 0) error = SaveSampleLog(ws, path);
  else error = SaveWave(ws, path);
  if (!error.empty()) ui.ShowMessage(error, "error");
  else Say(app, "Saved " + path);
}

}  // namespace

// ---- entry points ------------------------------------------------------------------------------------

void CreateSamplePanel(Application& app) {
  if (app.samples) return RefreshSamplePanel(app);
  Ui& ui = U(app);
  SampleEditor& ed = Ed(app);
  app.samples = CreateSampleWorkspace();
  if (!app.samples->stageBlock)
    ui.ShowMessage("The sample generator could not get memory for its stages; no stage will sound.", "error");
  ed.pixels.assign(kDisplayPixels, 0);
  std::vector<std::string> names;
  for (int code = 0; code < kSampleOperationCount; ++code) names.push_back(SampleOperationEntry(code)->name);
  ui.SetItems(kPanel, kOperations, names);
  ed.zoom = 256;
  ed.scroll = 0;
  ui.SetRange(kPanel, kZoom, 0, 160);
  ui.SetRange(kPanel, kScroll, 0, 255);
  ui.SetPosition(kPanel, kZoom, 0);
  ui.SetPosition(kPanel, kScroll, 0);
  RefreshSamplePanel(app);
}

void SamplePanelIdle(Application& app) {
  if (app.samples) RunPending(app);
}

void RefreshSamplePanel(Application& app) {
  if (!app.samples) return;
  RunPending(app);
  ShowSlot(app);
  ShowCurrent(app);
  RedrawWaveform(app);
}

void RedrawWaveform(Application& app) {
  SampleWorkspace& ws = Ws(app);
  SampleEditor& ed = Ed(app);
  const int W = ed.width, H = ed.halfHeight;
  if (W <= 0 || H <= 0 || static_cast<int64_t>(W) * 2 * H > kDisplayPixels) return;
  if (ed.pixels.size() < static_cast<size_t>(kDisplayPixels)) ed.pixels.assign(kDisplayPixels, 0);
  std::fill(ed.pixels.begin(), ed.pixels.begin() + static_cast<size_t>(W) * 2 * H, 0u);
  const int32_t L = ws.length[ws.currentSlot];
  const int16_t* area = StageArea(ws, ws.currentStage, L);
  const int16_t* blockBegin = reinterpret_cast<const int16_t*>(ws.stageBlock.data());
  const int16_t* blockEnd = blockBegin + (ws.stageBlock ? kStageBlockSamples : 0);
  // Row r counts from the display's bottom; the picture's rows go top first.
  const auto set = [&](int x, int r) {
    if (r >= 0 && r < 2 * H) ed.pixels[static_cast<size_t>(2 * H - 1 - r) * W + x] = 0x000000FFu;
  };
  for (int x = 0; x < W; ++x) {
    const int64_t q = ed.scroll + static_cast<int64_t>(x) * ed.zoom / 256;
    int16_t v = 0;
    if (q <= L && area) {
      // Position 2q: at q = L that is the first sample after the stage's spare half, which at
      // the block's end lies outside it and reads as silence.
      const int16_t* at = area + 2 * q;
      const int32_t s = at >= blockBegin && at < blockEnd ? *at : 0;
      v = static_cast<int16_t>(s * H / 32768);
    }
    if (v > 0) {
      for (int r = H; r <= H + v - 2; ++r) set(x, r);
    } else {
      for (int k = 0; k <= -v - 2; ++k) set(x, H - k);
    }
  }
  U(app).SetImage(kPanel, kDisplay, {ed.pixels.data(), W, 2 * H, W});
}

std::string PlaySample(Application& app) {
  SampleWorkspace& ws = Ws(app);
  SampleEditor& ed = Ed(app);
  // What plays stops first: the file is never written while a sound from it is playing.
  ed.preview->Stop();
  RunProgram(ws);
  const int slot = ws.currentSlot;
  const int32_t L = ws.length[slot];
  const int16_t* sample = SlotSample(ws, slot);
  if (!sample) {
    const std::string why = "Sample " + std::to_string(slot) + " does not fit the stage block at " +
                            std::to_string(L) + " samples";
    Say(app, why);
    return why;
  }
  const std::string path = StateFolder() + "template.wav";
  if (std::string error = WriteFileAtomic(path, WavBytes(sample, L)); !error.empty()) {
    Say(app, error);
    return error;
  }
  // What plays is what the file holds, taken into memory whole before playing starts.
  std::string bytes;
  if (std::string error = ReadFileBounded(path, kWavHeaderBytes + 2 * size_t{kMaxSampleLength}, bytes);
      !error.empty() || bytes.size() < kWavHeaderBytes) {
    if (error.empty()) error = path + ": shorter than a WAV header";
    Say(app, error);
    return error;
  }
  std::vector<int16_t> samples((bytes.size() - kWavHeaderBytes) / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    const auto lo = static_cast<uint8_t>(bytes[kWavHeaderBytes + 2 * i]);
    const auto hi = static_cast<uint8_t>(bytes[kWavHeaderBytes + 2 * i + 1]);
    samples[i] = static_cast<int16_t>(lo | (hi << 8));
  }
  if (std::string error = ed.preview->Play(std::move(samples)); !error.empty()) {
    // Without an output the panel works on; the author is told once.
    if (!ed.noOutputSaid) Say(app, error);
    ed.noOutputSaid = true;
    return error;
  }
  return "";
}

void StopSample(Application& app) { Ed(app).preview->Stop(); }
bool SamplePlaying(const Application& app) { return app.sampleEditor->preview->Playing(); }

void SamplePanelControl(Application& app, int control, ControlEvent event) {
  if (!app.samples) return;
  Ui& ui = U(app);
  SampleWorkspace& ws = Ws(app);
  const bool clicked = event == ControlEvent::Clicked;
  if (event != ControlEvent::Moved) RunPending(app);
  SampleEditor::Choice choice = Ed(app).lastChoice;
  Ed(app).lastChoice.valid = false;
  // The parameter rows first.
  for (int k = 0; k < 7; ++k) {
    const Row& r = kRows[k];
    const SampleStage* stage = Current(ws);
    const int64_t pk = stage ? stage->p[k] : 0;
    if (control == r.minus && clicked) return SetParameter(app, k, pk != 0 ? pk - 1 : 0);
    if (control == r.plus && clicked) return SetParameter(app, k, pk + 1);
    if (control == r.edit && event == ControlEvent::Edited) {
      // Not a number is 0; above the maximum the maximum, below 0 zero; the box shows it.
      return SetParameter(app, k, ParsePanelNumber(ui.Text(kPanel, r.edit)).value_or(0));
    }
    if (control == r.trackbar && event == ControlEvent::Moved) return TrackbarMoved(app);
  }
  const int count = Count(ws);
  const int row = ui.SelectedItem(kPanel, kStages);
  switch (control) {
    case kPrevious:
      if (clicked && ws.currentSlot > 0) {
        --ws.currentSlot;
        SlotTail(app);
      }
      return;
    case kNext:
      if (clicked && ws.currentSlot < kSampleSlotCount - 1) {
        ++ws.currentSlot;
        SlotTail(app);
      }
      return;
    case kSlot:
      if (event == ControlEvent::Edited) {
        const auto n = ParsePanelNumber(ui.Text(kPanel, kSlot));
        if (n) ws.currentSlot = static_cast<int32_t>(std::clamp<int64_t>(*n, 0, kSampleSlotCount - 1));
        SlotTail(app);
      }
      return;
    case kZoom:
    case kScroll:
      if (event == ControlEvent::Moved) TrackbarMoved(app);
      return;
    case kStages:
      if (event == ControlEvent::Selected && row >= 0 && row < count) {
        ws.currentStage = count - row - 1;
        SyncOperation(app);
        Refill(app);
        ShowStage(app);
        RunStage(ws);
        RedrawWaveform(app);
        SelectRow(app, row);
      }
      return;
    case kOperations:
      if (event == ControlEvent::DoubleClicked) {
        // Its first click gave the current stage the operation: that stage is put back.
        if (choice.valid && choice.slot == ws.currentSlot && choice.stage == ws.currentStage &&
            choice.code == ui.SelectedItem(kPanel, kOperations) && Current(ws)) {
          *Current(ws) = choice.before;
          RunStage(ws);
        }
        return AddStage(app);
      }
      if (event == ControlEvent::Selected) {
        if (!Current(ws)) return ShowStage(app);
        Ed(app).lastChoice = {true, ws.currentSlot, ws.currentStage, ui.SelectedItem(kPanel, kOperations),
                              *Current(ws)};
        ChooseOperation(app);
        RunStage(ws);
        Refill(app);
        RedrawWaveform(app);
        SelectRow(app, RowOfCurrent(ws));
      }
      return;
    case kAdd:
      if (!clicked) return;
      // The stage of the selected row is the current one; with none selected, the last.
      ws.currentStage = row >= 0 && row < count ? count - row - 1 : count - 1;
      return AddStage(app);
    case kDel:
      if (clicked) DeleteStage(app);
      return;
    case kUp:
      // The selected stage moves one place later in the program, one row up in the list.
      if (clicked && row > 0 && row < count) SwapStages(app, count - row - 1, count - row, count - row);
      return;
    case kDown:
      if (clicked && row >= 0 && row < count - 1)
        SwapStages(app, count - row - 2, count - row - 1, count - row - 2);
      return;
    case kPlay:
      if (clicked) PlaySample(app);
      return;
    case kLoadSample:
      if (clicked) LoadFile(app, false);
      return;
    case kLoadPack:
      if (clicked) LoadFile(app, true);
      return;
    case kSaveSample:
      if (clicked) SaveFile(app, {"Terramolder sample", "*.tsm"}, ".tsm");
      return;
    case kSavePack:
      if (clicked) SaveFile(app, {"Terramolder samples pack", "*.tsp"}, ".tsp");
      return;
    case kSaveLog:
      if (clicked) SaveFile(app, {"sample file", "*.slog"}, ".slog");
      return;
    case kSaveWave:
      if (clicked) SaveFile(app, {"Wav file", "*.wav"}, ".wav");
      return;
    default:
      return;
  }
}

}  // namespace terra

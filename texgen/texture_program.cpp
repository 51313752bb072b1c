#include "texgen/texture_program.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/runtime_random.h"

namespace terra {

// ---- the blocks --------------------------------------------------------------------------------

void AttachBlocks(TextureWorkspace& ws, uint8_t* layerBlock, size_t layerBytes, uint8_t* scratchBlock,
                  size_t scratchBytes) {
  ws.stack.layers = {layerBlock, layerBytes};
  ws.stack.scratch = {scratchBlock, scratchBytes};
}

// ---- slots -------------------------------------------------------------------------------------

int SizeIndex(int size) {
  for (int i = 0; i < 7; ++i)
    if (kTextureSizes[i] == size) return i;
  return -1;
}

void EmptyAllSlots(TextureWorkspace& ws) {
  for (int i = 0; i < kTextureSlotCount; ++i) {
    TextureSlot& s = ws.slots[i];
    s.commandEnd = 1;
    s.size = 32;
    s.type = 0;
    s.name[0] = 0;
  }
  ws.currentSlot = 0;
  ws.currentSize = 32;
  ws.currentStep = 1;
}

void StoreCurrentSlot(TextureWorkspace& ws) {
  TextureSlot& s = ws.slots[ws.currentSlot];
  s.commandEnd = ws.currentStep;
  s.size = ws.currentSize;
}

void MakeSlotCurrent(TextureWorkspace& ws, int slot) {
  if (slot < 0 || slot >= kTextureSlotCount) return;
  ws.currentSlot = slot;
  ws.currentSize = ws.slots[slot].size;
  ws.currentStep = ws.slots[slot].commandEnd;
}

void ShowSlotSizeAndType(TextureWorkspace& ws) {
  if (!ws.panel) return;
  const TextureSlot& s = ws.slots[ws.currentSlot];
  const int si = SizeIndex(s.size);
  if (si >= 0 && si < 6) ws.panel->sizeSelection = si;
  ws.panel->typeSelection = s.type;
}

void ShowSlotName(TextureWorkspace& ws) {
  if (ws.panel) std::snprintf(ws.panel->name, sizeof ws.panel->name, "%s", ws.slots[ws.currentSlot].name);
}

// ---- panel rows --------------------------------------------------------------------------------

namespace {

void ShowRows(TextureWorkspace& ws, int op, const int32_t* values) {
  if (!ws.panel) return;
  const TextureOperation& e = OperationEntry(op);
  std::snprintf(ws.panel->function, sizeof ws.panel->function, "%s", e.name);
  for (int k = 0; k < e.parameterCount; ++k) {
    TexturePanelRow& row = ws.panel->rows[k];
    // The slider holds only what its range allows; the number box shows the same value.
    row.value = std::clamp(values[k], e.minimum[k], e.maximum[k]);
    row.label = e.labels[k] ? e.labels[k] : "";
    row.visible = true;
  }
}

}  // namespace

void ShowOperationDefaults(TextureWorkspace& ws, int op) {
  if (op < 0 || op >= kTextureOperationCount || IsHeading(op)) return;
  ShowRows(ws, op, OperationEntry(op).defaults);
}

void ShowCommandParameters(TextureWorkspace& ws, int op) {
  if (op < 0 || op >= kTextureOperationCount || IsHeading(op)) return;
  const int step = std::clamp(ws.currentStep, 1, kMaxTextureCommands);
  ShowRows(ws, op, ws.slots[ws.currentSlot].program[step].p);
}

// ---- running -------------------------------------------------------------------------------------

namespace {

// The parameters command `step` runs with, clamped as the panel's sliders and the layer rules
// allow, shown on the panel rows. False for headings and numbers outside the table.
bool ClampParameters(TextureWorkspace& ws, int op, const int32_t raw[7], int step, int32_t p[7]) {
  if (op < 0 || op >= kTextureOperationCount || IsHeading(op)) return false;
  const TextureOperation& e = OperationEntry(op);
  for (int k = 0; k < 7; ++k) p[k] = 0;
  for (int k = 0; k < e.parameterCount; ++k) p[k] = std::clamp(raw[k], e.minimum[k], e.maximum[k]);
  // Parameters naming earlier layers can only name results of earlier commands.
  const int32_t lastEarlier = step - 1;
  if (op == kOpMap2dPShift || op == kOpMap2dPShift2) {
    p[0] = std::min(std::max(p[0], 1), lastEarlier);
  } else if (op == kOpMixer) {
    p[0] = std::min(std::max(p[0], 1), lastEarlier);
    p[1] = std::min(std::max(p[1], 1), lastEarlier);
  }
  if (TexturePanel* panel = ws.panel) {
    for (int k = 0; k < e.parameterCount; ++k) {
      panel->rows[k].value = p[k];
      panel->rows[k].label = e.labels[k] ? e.labels[k] : "";
      panel->rows[k].visible = true;
    }
  }
  return true;
}

CommandResult RunClampedCommand(TextureWorkspace& ws, int op, const int32_t raw[7]) {
  const int S = ws.currentSize;
  const int step = ws.currentStep;
  int32_t p[7];
  if (!ClampParameters(ws, op, raw, step, p)) return CommandResult::Nothing;
  const TextureOperation& e = OperationEntry(op);

  // A command runs only where its layer and the copy after it lie inside the layer stack.
  if (SizeIndex(S) < 0 || step < 1 || step + 1 > MaxLayer(ws.stack, S))
    return CommandResult::DoesNotFit;
  if (e.copiesLayerToScratch &&
      static_cast<int64_t>(S) * S > PixelsAfterBase(ws.stack.scratch))
    return CommandResult::DoesNotFit;
  TextureOpFn fn = OperationFunction(op);
  if (!fn || (op == kOpRenderScene && !ws.hooks.renderScene.draw))
    return CommandResult::Unavailable;

  TextureSlot& slot = ws.slots[ws.currentSlot];
  const int cmd = std::clamp(step, 1, kMaxTextureCommands);
  TextureOpContext c = OperationContext(ws, S, step, LayerPixels(ws.stack, S, step),
                                        LayerPixels(ws.stack, S, step - 1), p, slot.program[cmd].text,
                                        slot.name);
  fn(c);
  return CommandResult::Ran;
}

}  // namespace

CommandResult RunCommand(TextureWorkspace& ws, int op, const int32_t raw[7]) {
  // A command run on its own changes a layer behind the last program run's back.
  ws.runRecord.valid = false;
  return RunClampedCommand(ws, op, raw);
}

TextureOpContext OperationContext(TextureWorkspace& ws, int size, int step, uint32_t* target,
                                  const uint32_t* previous, const int32_t* p, const char* text,
                                  const char* slotName) {
  return TextureOpContext{ws.stack,
                          size,
                          step,
                          target,
                          previous,
                          p,
                          text,
                          slotName,
                          ws.fontBitmap,
                          ws.slots[ws.currentSlot].program,
                          ws.animationOff,
                          ws.animation,
                          ws.animTime,
                          ws.sourceFolder,
                          ws.programFolder,
                          ws.loadTgaWarning,
                          ws.hooks.renderScene};
}

namespace {

// Commands whose result depends on more than their layers and parameters: the animation commands
// rewrite other commands of the program (earlier ones too), RenderScene draws the scene as it is
// now, LoadTGA reads a file that may have changed. A program holding any is always run whole.
bool DependsOnMoreThanLayers(int32_t op) {
  return (op >= kOpSetTxBase && op <= kOpCycleAnimP) || op == kOpRenderScene || op == kOpLoadTGA;
}

// The operations that draw from the process random generator (each seeds it first).
bool DrawsRandom(int32_t op) { return op == kOpList || op == kOpClouds; }

void ListLine(TexturePanel* panel, int i, int n) {
  if (!panel || panel->listingCount >= kMaxTextureCommands) return;
  const char* keyword = (n >= 0 && n < kTextureOperationCount) ? OperationEntry(n).name : "?";
  std::snprintf(panel->listing[panel->listingCount++], sizeof panel->listing[0], "%d%s", i, keyword);
}

// Commands first .. E - 1 of the current slot, each followed by the copy of its layer into the
// next; `report` and `lastRun` hold what the commands before `first` left.
void RunSteps(TextureWorkspace& ws, int first, bool listing, ProgramRunReport report, int lastRun,
              std::chrono::steady_clock::time_point started) {
  TextureSlot& slot = ws.slots[ws.currentSlot];
  const int E = std::clamp(ws.currentStep, 1, kMaxTextureCommands + 1);
  const int S = ws.currentSize;
  TexturePanel* const panel = listing ? ws.panel : nullptr;
  const int64_t layerBytes = static_cast<int64_t>(S) * S * 4;

  TextureRunRecord& rec = ws.runRecord;
  rec.valid = false;  // until this run is complete
  bool drawn = first > 1 && rec.randomDrawnBefore[first];
  for (int i = first; i < E; ++i) {
    const int n = slot.program[i].operation;
    rec.commands[i] = slot.program[i];
    rec.reportBefore[i] = report;
    rec.lastRunBefore[i] = lastRun;
    rec.randomBefore[i] = ProcessRandom().state;
    rec.randomDrawnBefore[i] = drawn;
    ws.currentStep = i;
    ShowCommandParameters(ws, n);
    if (panel) panel->operationSelection = n;
    int32_t raw[7];
    for (int k = 0; k < 7; ++k) raw[k] = slot.program[i].p[k];
    const CommandResult r = RunClampedCommand(ws, n, raw);
    switch (r) {
      case CommandResult::Ran:
        ++report.ran;
        drawn = drawn || DrawsRandom(n);
        break;
      case CommandResult::Nothing: ++report.nothing; break;
      case CommandResult::Unavailable:
        ++report.unavailable;
        if (report.firstUnavailable < 0) report.firstUnavailable = n;
        break;
      case CommandResult::DoesNotFit: ++report.doesNotFit; break;
    }
    uint32_t* layer = LayerPixels(ws.stack, S, i);
    uint32_t* next = LayerPixels(ws.stack, S, i + 1);
    if (!layer || !next) {
      // Beyond the stack nothing runs or copies; the texture is the last layer that fitted.
      ws.currentStep = i + 1;
      continue;
    }
    lastRun = i;
    ws.uploadLayer = i;
    if (listing && ws.hooks.previewAndUpload) ws.hooks.previewAndUpload(ws.hooks.user, ws);
    std::memcpy(next, layer, layerBytes);
    ListLine(panel, i, n);
    ws.currentStep = i + 1;
  }
  rec.reportBefore[E] = report;
  rec.lastRunBefore[E] = lastRun;
  rec.randomBefore[E] = ProcessRandom().state;
  rec.randomDrawnBefore[E] = drawn;
  rec.valid = true;
  rec.slot = ws.currentSlot;
  rec.size = S;
  rec.end = E;
  rec.layerBlock = ws.stack.layers.data;
  rec.font = ws.fontBitmap;

  ws.currentStep = E;
  if (lastRun >= 0) ws.uploadLayer = lastRun;
  report.milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  report.firstRun = first;
  ws.lastRun = report;
  if (listing) {
    if (panel) panel->operationSelection = 0;
    ShowOperationDefaults(ws, 0);
  }
}

// True when the last run's layers 1 .. first - 1 are what a full run of the current program
// would make now.
bool CanRunFrom(const TextureWorkspace& ws, int first) {
  const TextureRunRecord& rec = ws.runRecord;
  const TextureSlot& slot = ws.slots[ws.currentSlot];
  const int E = std::clamp(ws.currentStep, 1, kMaxTextureCommands + 1);
  if (!rec.valid || rec.slot != ws.currentSlot || rec.size != ws.currentSize ||
      rec.layerBlock != ws.stack.layers.data || rec.font != ws.fontBitmap)
    return false;
  if (first < 2 || first > rec.end || first > E) return false;
  for (int i = 1; i < E; ++i)
    if (DependsOnMoreThanLayers(slot.program[i].operation)) return false;
  for (int i = 1; i < first; ++i)
    if (!(slot.program[i] == rec.commands[i])) return false;
  return true;
}

}  // namespace

void RunProgram(TextureWorkspace& ws, bool listing) {
  const auto started = std::chrono::steady_clock::now();
  const int S = ws.currentSize;
  TexturePanel* const panel = listing ? ws.panel : nullptr;
  if (panel) panel->listingCount = 0;
  const int64_t layerBytes = static_cast<int64_t>(S) * S * 4;
  if (uint32_t* l0 = LayerPixels(ws.stack, S, 0)) std::memset(l0, 0, layerBytes);
  if (uint32_t* l1 = LayerPixels(ws.stack, S, 1)) std::memset(l1, 0, layerBytes);
  RunSteps(ws, 1, listing, ProgramRunReport{}, -1, started);
}

int FirstChangedCommand(const TextureWorkspace& ws) {
  const TextureRunRecord& rec = ws.runRecord;
  if (!rec.valid || rec.slot != ws.currentSlot || rec.size != ws.currentSize) return 1;
  const TextureSlot& slot = ws.slots[ws.currentSlot];
  const int E = std::clamp(ws.currentStep, 1, kMaxTextureCommands + 1);
  const int common = std::min(E, rec.end);
  for (int i = 1; i < common; ++i)
    if (!(slot.program[i] == rec.commands[i])) return i;
  return common;
}

void RunProgramFrom(TextureWorkspace& ws, int first, bool listing) {
  if (!CanRunFrom(ws, first)) return RunProgram(ws, listing);
  const auto started = std::chrono::steady_clock::now();
  const int end = ws.currentStep;
  const TextureRunRecord& rec = ws.runRecord;
  TextureSlot& slot = ws.slots[ws.currentSlot];
  const int S = ws.currentSize;
  TexturePanel* const panel = listing ? ws.panel : nullptr;
  if (panel) panel->listingCount = 0;
  // What the commands before `first` showed on the panel, in their order: the rows each one
  // leaves are part of what a full run leaves.
  for (int i = 1; i < first; ++i) {
    const int n = slot.program[i].operation;
    ws.currentStep = i;
    ShowCommandParameters(ws, n);
    if (panel) panel->operationSelection = n;
    int32_t p[7];
    ClampParameters(ws, n, slot.program[i].p, i, p);
    if (LayerPixels(ws.stack, S, i) && LayerPixels(ws.stack, S, i + 1)) ListLine(panel, i, n);
  }
  ws.currentStep = end;
  // The random state a full run would have reached here: the recorded one when an earlier command
  // drew from the generator, else whatever it holds now, as at the start of a full run.
  if (rec.randomDrawnBefore[first]) ProcessRandom().state = rec.randomBefore[first];
  // Layer `first` starts as the copy of the layer before it, as the run before it left it.
  uint32_t* before = LayerPixels(ws.stack, S, first - 1);
  uint32_t* layer = LayerPixels(ws.stack, S, first);
  if (before && layer) std::memcpy(layer, before, static_cast<size_t>(S) * S * 4);
  RunSteps(ws, first, listing, rec.reportBefore[first], rec.lastRunBefore[first], started);
}

void RunTexture(TextureWorkspace& ws) {
  if (ws.animationOff == 0) return;
  ShowSlotName(ws);
  RunProgram(ws, true);
}

void RerunTexture(TextureWorkspace& ws) {
  if (ws.animationOff == 0) return;
  ShowSlotName(ws);
  RunProgramFrom(ws, FirstChangedCommand(ws), true);
}

void SelectTexture(TextureWorkspace& ws, int slot) {
  if (slot < 0 || slot >= kTextureSlotCount) return;
  StoreCurrentSlot(ws);
  MakeSlotCurrent(ws, slot);
  ShowSlotName(ws);
  ShowSlotSizeAndType(ws);
  RunProgram(ws, true);
  if (ws.panel) ws.panel->slotNumber = slot;
  ws.uploadLayer = ws.currentStep;
}

void RegenerateTexture(TextureWorkspace& ws) {
  RunProgram(ws, false);
  if (ws.hooks.upload) ws.hooks.upload(ws.hooks.user, ws);
}

void RebuildAllSlots(TextureWorkspace& ws, bool run) {
  for (int s = 0; s < kTextureSlotCount; ++s) {
    MakeSlotCurrent(ws, s);
    if (run && ws.hooks.createSlotTexture) ws.hooks.createSlotTexture(ws.hooks.user, ws, s, ws.slots[s].type);
  }
  for (int s = 0; s < kTextureSlotCount; ++s) {
    if (ws.slots[s].commandEnd <= 1) continue;
    MakeSlotCurrent(ws, s);
    if (run) RegenerateTexture(ws);
  }
  if (ws.panel) ws.panel->slotNumber = ws.currentSlot;
  ShowSlotName(ws);
  ShowSlotSizeAndType(ws);
}

}  // namespace terra

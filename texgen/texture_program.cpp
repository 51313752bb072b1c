#include "texgen/texture_program.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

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

CommandResult RunCommand(TextureWorkspace& ws, int op, const int32_t raw[7]) {
  if (op < 0 || op >= kTextureOperationCount || IsHeading(op)) return CommandResult::Nothing;
  const TextureOperation& e = OperationEntry(op);
  const int S = ws.currentSize;
  const int step = ws.currentStep;

  int32_t p[7] = {};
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

void RunProgram(TextureWorkspace& ws, bool listing) {
  TextureSlot& slot = ws.slots[ws.currentSlot];
  const int E = std::clamp(ws.currentStep, 1, kMaxTextureCommands + 1);
  const int S = ws.currentSize;
  const auto started = std::chrono::steady_clock::now();
  ProgramRunReport report;
  ws.currentStep = 1;
  // The listing goes to the panel; without one a listing run only previews.
  TexturePanel* const panel = listing ? ws.panel : nullptr;
  if (panel) panel->listingCount = 0;

  const int64_t layerBytes = static_cast<int64_t>(S) * S * 4;
  if (uint32_t* l0 = LayerPixels(ws.stack, S, 0)) std::memset(l0, 0, layerBytes);
  if (uint32_t* l1 = LayerPixels(ws.stack, S, 1)) std::memset(l1, 0, layerBytes);

  int lastRun = -1;
  for (int i = 1; i < E; ++i) {
    const int n = slot.program[i].operation;
    ShowCommandParameters(ws, n);
    if (panel) panel->operationSelection = n;
    int32_t raw[7];
    for (int k = 0; k < 7; ++k) raw[k] = slot.program[i].p[k];
    const CommandResult r = RunCommand(ws, n, raw);
    switch (r) {
      case CommandResult::Ran: ++report.ran; break;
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
    if (panel && panel->listingCount < kMaxTextureCommands) {
      const char* keyword = (n >= 0 && n < kTextureOperationCount) ? OperationEntry(n).name : "?";
      std::snprintf(panel->listing[panel->listingCount++], sizeof panel->listing[0], "%d%s", i,
                    keyword);
    }
    ws.currentStep = i + 1;
  }
  ws.currentStep = E;
  if (lastRun >= 0) ws.uploadLayer = lastRun;
  report.milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  ws.lastRun = report;
  if (listing) {
    if (panel) panel->operationSelection = 0;
    ShowOperationDefaults(ws, 0);
  }
}

void RunTexture(TextureWorkspace& ws) {
  if (ws.animationOff == 0) return;
  ShowSlotName(ws);
  RunProgram(ws, true);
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

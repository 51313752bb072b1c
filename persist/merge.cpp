#include "persist/merge.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "persist/pack.h"
#include "platform/ui.h"

namespace terra {

namespace {

// The project as it was before the second pack was loaded.
struct PreviousCopy {
  SceneTables scenes;
  uint8_t objectCount[kMaxScenes];
  TextureSlot slots[kTextureSlotCount];
  MaterialRecord materials[kStoredMaterialCount];
};

}  // namespace

std::optional<ReadError> MergePack(Project& p, const std::string& path, Ui& ui) {
  EditorState& e = p.editor;
  const int So = e.sceneCount;
  auto copy = std::make_unique<PreviousCopy>();
  copy->scenes = p.scenes;
  std::memcpy(copy->objectCount, e.objectCount, sizeof copy->objectCount);
  StoreCurrentSlot(p.textures);
  for (int s = 0; s < kTextureSlotCount; ++s) copy->slots[s] = p.textures.slots[s];
  std::copy(p.materials.materials, p.materials.materials + kStoredMaterialCount, copy->materials);

  // A pack that cannot be read ends the merge here: appending the project to itself, as a
  // cancelled load would, is never what the user asked for.
  if (std::optional<ReadError> refused = ReadPack(path, true, p, ui)) return refused;

  const int Sn = e.sceneCount;
  const UsedRange used = UsedMaterialsAndSlots(e, p.scenes, p.materials);
  const int Mn = used.lastMaterial + 1;
  const int Tn = used.lastTextureSlot + 1;

  for (int s = 0; s < So; ++s) {
    for (int o = 0; o < copy->objectCount[s]; ++o) {
      ObjectRecord& ob = copy->scenes.objects[s][o];
      ob.material = static_cast<uint8_t>(ob.material + Mn);
      ob.textureSlot = static_cast<uint8_t>(ob.textureSlot + Tn);
      if (ob.type == kTypeRenderScene) ob.x = static_cast<int16_t>(ob.x + Sn);
    }
  }
  for (MaterialRecord& m : copy->materials) {
    m.displaceSlot = (m.displaceSlot + Tn) & 0xFF;
    m.stage1Slot = static_cast<uint8_t>(m.stage1Slot + Tn);
    m.stage2Slot = static_cast<uint8_t>(m.stage2Slot + Tn);
  }
  for (TextureSlot& slot : copy->slots) {
    const int end = std::clamp(slot.commandEnd, 1, kMaxTextureCommands + 1);
    for (int k = 1; k < end; ++k)
      if (slot.program[k].operation == kOpRenderScene) slot.program[k].p[0] += Sn;
  }

  if (Tn <= kTextureSlotCount) {
    for (int s = Tn; s < kTextureSlotCount; ++s) {
      TextureSlot& live = p.textures.slots[s];
      const TextureSlot& from = copy->slots[s - Tn];
      std::memcpy(live.program, from.program, sizeof live.program);
      std::memcpy(live.name, from.name, sizeof live.name);
      live.size = from.size;
      live.commandEnd = from.commandEnd;
      live.type = from.type;
    }
    // The working copies follow the current slot's records.
    p.textures.currentSize = p.textures.slots[p.textures.currentSlot].size;
    p.textures.currentStep = p.textures.slots[p.textures.currentSlot].commandEnd;
  }
  for (int m = Mn; m < kStoredMaterialCount; ++m) p.materials.materials[m] = copy->materials[m - Mn];
  for (int s = Sn; s < kMaxScenes; ++s) {
    const int from = s - Sn;
    std::copy(std::begin(copy->scenes.objects[from]), std::end(copy->scenes.objects[from]),
              p.scenes.objects[s]);
    std::copy(std::begin(copy->scenes.clones[from]), std::end(copy->scenes.clones[from]),
              p.scenes.clones[s]);
    std::copy(std::begin(copy->scenes.stacks[from]), std::end(copy->scenes.stacks[from]),
              p.scenes.stacks[s]);
    e.objectCount[s] = copy->objectCount[from];
  }
  e.sceneCount = static_cast<uint8_t>(std::min(Sn + So, kMaxScenes));

  ui.ShowMessage("Save pack with an name, restart application and reopen pack", "Merging complete");
  return std::nullopt;
}

std::string StatisticsText(const Project& p) {
  std::string out;
  bool used[256] = {};
  used[0] = true;
  for (const TextureSlot& slot : p.textures.slots) {
    const int end = std::clamp(slot.commandEnd, 1, kMaxTextureCommands + 1);
    for (int k = 1; k < end; ++k) {
      const int op = slot.program[k].operation;
      if (op >= 0 && op < kTextureOperationCount) used[op] = true;
    }
  }
  out += "unused texture commands:";
  for (int op = 0; op < kTextureOperationCount; ++op)
    if (!used[op]) out += std::to_string(op) + ",";

  bool types[256] = {};
  bool kinds[256] = {};
  const int sceneCount = std::min<int>(p.editor.sceneCount, kMaxScenes);
  for (int s = 0; s < sceneCount; ++s) {
    for (int o = 0; o < p.editor.objectCount[s]; ++o) {
      types[p.scenes.objects[s][o].type] = true;
      const ModifierStack& stack = p.scenes.stacks[s][o];
      for (int k = 0; k < stack.count && k < kMaxModifiers; ++k) kinds[stack.modifiers[k].kind] = true;
    }
  }
  out += "unused objects:";
  for (int t = 0; t <= 21; ++t)
    if (!types[t]) out += std::to_string(t) + ",";
  out += "unused modifers:";
  for (int k = 0; k <= 62; ++k)
    if (!kinds[k]) out += std::to_string(k) + ",";
  return out;
}

std::string ShowStatistics(const Project& project, Ui& ui) {
  std::string text = StatisticsText(project);
  ui.ShowMessage(text, "Statistic");
  return text;
}

}  // namespace terra

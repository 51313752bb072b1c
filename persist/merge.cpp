/*
 * Joins two projects into one and reports which operations, object types and modifier kinds a
 * project leaves unused. The merge shifts indices in a snapshot of the earlier project, then
 * copies its texture slots, materials and scenes in behind those of the loaded one. The scene
 * count is written last. The statistics only read: they mark what occurs in lookup arrays, then
 * list the gaps.
 */
#include "persist/merge.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "render/timeline_snapshot.h"
#include "texgen/texture_program.h"

namespace terra {

void AppendProject(const Project& before, Project& p) {
  const int So = before.sceneCount;
  // The previous project's objects, stacks and materials, shifted to where they go, in the same
  // copy the timeline takes; clone records, counts and texture slots are read from before.
  auto copy = NewSnapshot();
  TakeSnapshot(before, *copy);

  const int Sn = p.sceneCount;
  // The last index in use plus one is the first free place, and so also the shift: with
  // lastMaterial 9, old material 0 becomes 10.
  const UsedRange used = UsedMaterialsAndSlots(p);
  const int Mn = used.lastMaterial + 1;
  const int Tn = used.lastTextureSlot + 1;

  // controlObject needs no shift, because it names a slot in the same scene and whole scenes move
  // together.
  for (int s = 0; s < So && s < kMaxScenes; ++s) {
    for (int o = 0; o < before.objectCount[s]; ++o) {
      ObjectRecord& ob = copy->objects[s][o];
      ob.material = static_cast<uint8_t>(ob.material + Mn);
      ob.textureSlot = static_cast<uint8_t>(ob.textureSlot + Tn);
      if (ob.type == kTypeRenderScene) ob.x = static_cast<int16_t>(ob.x + Sn);
    }
  }
  for (int m = 0; m < kStoredMaterialCount; ++m) {
    MaterialRecord& r = copy->materials[m];
    r.displaceSlot = (r.displaceSlot + Tn) & 0xFF;
    r.stage1Slot = static_cast<uint8_t>(r.stage1Slot + Tn);
    r.stage2Slot = static_cast<uint8_t>(r.stage2Slot + Tn);
  }

  // Highest first: each slot and scene is read before anything is written over it, even when
  // before is the project itself.
  if (Tn <= kTextureSlotCount) {
    for (int s = kTextureSlotCount - 1; s >= Tn; --s) {
      TextureSlot& live = p.slots[s];
      const TextureSlot& from = before.slots[s - Tn];
      // Source and target are the same slot only when before is p and Tn is 0; the scene shift
      // below is still due then.
      if (&live != &from) {
        std::memcpy(live.program, from.program, sizeof live.program);
        std::memcpy(live.name, from.name, sizeof live.name);
        live.size = from.size;
        live.commandEnd = from.commandEnd;
        live.type = from.type;
      }
      // commandEnd is one past the last command, so the clamp keeps k within records 1..254.
      const int end = std::clamp(live.commandEnd, 1, kMaxTextureCommands + 1);
      for (int k = 1; k < end; ++k)
        if (live.program[k].operation == kOpRenderScene) live.program[k].p[0] += Sn;
    }
  }
  // Ascending order works here because the source is the snapshot, which these writes do not
  // touch.
  for (int m = Mn; m < kStoredMaterialCount; ++m) p.materials.materials[m] = copy->materials[m - Mn];
  for (int s = kMaxScenes - 1; s >= Sn; --s) {
    const int from = s - Sn;
    std::copy(std::begin(copy->objects[from]), std::end(copy->objects[from]), p.scenes.objects[s]);
    std::copy(std::begin(before.scenes.clones[from]), std::end(before.scenes.clones[from]), p.scenes.clones[s]);
    std::copy(std::begin(copy->stacks[from]), std::end(copy->stacks[from]), p.scenes.stacks[s]);
    p.objectCount[s] = before.objectCount[from];
  }
  // With Sn 40 and So 30 the sum 70 becomes 64, and the last six earlier scenes are dropped.
  p.sceneCount = static_cast<uint8_t>(std::min(Sn + So, kMaxScenes));
}

std::string StatisticsText(const Project& p) {
  std::string out;
  bool used[256] = {};
  // Marked up front, so operation 0 is not reported as unused.
  used[0] = true;
  for (const TextureSlot& slot : p.slots) {
    const int end = std::clamp(slot.commandEnd, 1, kMaxTextureCommands + 1);
    for (int k = 1; k < end; ++k) {
      const int op = slot.program[k].operation;
      // Numbers outside the operation table are skipped; they could index past the array.
      if (op >= 0 && op < kTextureOperationCount) used[op] = true;
    }
  }
  out += "unused texture commands:";
  for (int op = 0; op < kTextureOperationCount; ++op)
    if (!used[op]) out += std::to_string(op) + ",";

  bool types[256] = {};
  bool kinds[256] = {};
  // Records beyond the scene and object counts are leftovers and do not count as use.
  const int sceneCount = std::min<int>(p.sceneCount, kMaxScenes);
  for (int s = 0; s < sceneCount; ++s) {
    for (int o = 0; o < p.objectCount[s]; ++o) {
      types[p.scenes.objects[s][o].type] = true;
      const ModifierStack& stack = p.scenes.stacks[s][o];
      for (int k = 0; k < stack.count && k < kMaxModifiers; ++k) kinds[stack.modifiers[k].kind] = true;
    }
  }
  out += "unused objects:";
  // Types from 22 up are marked above but not listed, and the same goes for modifier kind 63
  // below.
  for (int t = 0; t <= 21; ++t)
    if (!types[t]) out += std::to_string(t) + ",";
  out += "unused modifers:";
  for (int k = 0; k <= 62; ++k)
    if (!kinds[k]) out += std::to_string(k) + ",";
  return out;
}

}  // namespace terra

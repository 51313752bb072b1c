#pragma once
// A copy of the project's scene and material records as they stood at one moment. The timeline
// player takes one when playing starts and slides the live records between its values; "Merge
// packs" takes one of the project that was open before the second pack is loaded and appends it
// after the loaded pack's. Both read the same copy, so both copy the same way.
#include <memory>

#include "model/project.h"

namespace terra {

struct ProjectSnapshot {
  // All 64 scenes, every slot, whatever the counts say: a slide may name any slot.
  ObjectRecord objects[kMaxScenes][kObjectSlots];
  ModifierStack stacks[kMaxScenes][kObjectSlots];
  // Whole records: the slides read the colours, the power and the displacement depth, the merge
  // the stages, the map slot and the name as well.
  MaterialRecord materials[kMaterialCount];
};

// About 13 MB: on the heap. Throws std::bad_alloc like any allocation.
inline std::unique_ptr<ProjectSnapshot> NewSnapshot() { return std::make_unique<ProjectSnapshot>(); }

void TakeSnapshot(const Project& project, ProjectSnapshot& snapshot);

}  // namespace terra

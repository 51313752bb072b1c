/*
 * Overwrites a caller-owned snapshot with the project's objects, modifier stacks and materials,
 * element by element.
 */
#include "render/timeline_snapshot.h"

#include <algorithm>
#include <iterator>

namespace terra {

void TakeSnapshot(const Project& p, ProjectSnapshot& s) {
  for (int scene = 0; scene < kMaxScenes; ++scene) {
    // The destination decays to a bare pointer, so a source row longer than kObjectSlots would
    // overrun it.
    std::copy(std::begin(p.scenes.objects[scene]), std::end(p.scenes.objects[scene]), s.objects[scene]);
    std::copy(std::begin(p.scenes.stacks[scene]), std::end(p.scenes.stacks[scene]), s.stacks[scene]);
  }
  std::copy(std::begin(p.materials.materials), std::end(p.materials.materials), s.materials);
}

}  // namespace terra

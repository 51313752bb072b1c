#pragma once
// A project filled to every limit: all scenes, all objects, each with a full modifier stack of
// varied values, so that what reads or copies a whole project has all of it to do.
#include <cstdint>

#include "app/project_files.h"

namespace terra::bench {

inline void FillToTheLimits(Project& p) {
  p.sceneCount = kMaxScenes;
  for (int s = 0; s < kMaxScenes; ++s) {
    p.objectCount[s] = kMaxObjects;
    for (int o = 0; o < kMaxObjects; ++o) {
      p.scenes.objects[s][o] = CreationRecord(uint8_t(o % 19), 0);
      p.scenes.objects[s][o].x = int16_t(o * 37 - 4000);
      ModifierStack& st = p.scenes.stacks[s][o];
      st.count = 8;
      for (int k = 0; k < 8; ++k) st.modifiers[k] = {int16_t(k), int16_t(-k), 5, 300, int16_t(o), uint8_t(k)};
    }
  }
}

}  // namespace terra::bench

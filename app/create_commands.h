#pragma once
// The creation commands of the Create object menu, which the main window and the 3D view's
// Objects popup both carry out.
#include "model/scene.h"

namespace terra {

// By object type 0..27, in the order of the Create object menu ("sphere" .. "marker").
inline constexpr int kCreateCommands[kObjectTypeCount] = {
    32787, 32804, 32789, 32790, 32791, 32792, 32793, 32794, 32788, 32796,
    32797, 32798, 32799, 32800, 32801, 32802, 32803, 32830, 32831, 33021,
    33022, 33023, 33035, 33036, 33037, 33038, 33039, 33040};

// The object type a creation command makes, or -1 for any other number.
constexpr int CreatedType(int command) {
  for (int type = 0; type < kObjectTypeCount; ++type)
    if (kCreateCommands[type] == command) return type;
  return -1;
}

}  // namespace terra

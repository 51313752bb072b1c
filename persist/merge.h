#pragma once
// Project-wide commands: merging a second pack into the project, and the statistics of what a
// project leaves unused.
#include <string>

#include "persist/project.h"

namespace terra {

// "Merge packs", once the second pack is loaded into project: the scenes, materials and texture
// slots of the project that was open before (before) are appended after the loaded pack's,
// shifting every index that points into them (object materials and texture slots, render-scene
// object scenes, material stage and map slots, RenderScene p1). Cameras, track, music and font
// are the loaded pack's. What does not fit is dropped.
void AppendProject(const Project& before, Project& project);

// "Statistics...": the texture operations, object types 0..21 and modifier kinds 0..62 that no
// part of the project uses, as one text.
std::string StatisticsText(const Project& project);

}  // namespace terra

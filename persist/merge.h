#pragma once
// Project-wide commands: merging a second pack into the project, and the statistics of what a
// project leaves unused.
#include <optional>
#include <string>

#include "persist/project.h"

namespace terra {

struct Ui;

// "Merge packs": loads the pack at path (with textures) and appends the scenes, materials and
// texture slots of the project that was open before after the loaded pack's, shifting every
// index that points into them (object materials and texture slots, render-scene object scenes,
// material stage and map slots, RenderScene p1). Cameras, track, music and font are the loaded
// pack's. What does not fit is dropped. A pack that cannot be loaded ends the merge with the
// project unchanged; on success "Merging complete" is shown.
std::optional<ReadError> MergePack(Project& project, const std::string& path, Ui& ui);

// "Statistics...": the texture operations, object types 0..21 and modifier kinds 0..62 that no
// part of the project uses, as one text; shown with the caption "Statistic" and returned.
std::string ShowStatistics(const Project& project, Ui& ui);
std::string StatisticsText(const Project& project);

}  // namespace terra

#pragma once
// The C header export ("Make *.h"): the project as C arrays for the intro player, which
// recomputes the textures and meshes with the same algorithms. Write-only.
#include <string>

#include "persist/project.h"

namespace terra {

// The header text: tdt (texture programs), textures_count and tnp (parameter counts of all
// operations), track_data (rows 0..998), materials (names in line comments), camera_data, the
// font name, geo and clones_data. Prepares the generated clones of the current scene, as a pack
// save does, before the geometry.
std::string HeaderText(Project& project);

// Writes the header atomically; returns an empty string or the message.
std::string WriteHeader(Project& project, const std::string& path);

}  // namespace terra

#pragma once
// The C header export ("Make *.h"): the project as C arrays for the intro player, which
// recomputes the textures and meshes with the same algorithms. Write-only.
#include <string>

#include "persist/project.h"

namespace terra {

// The header text: tdt (texture programs), textures_count and tnp (parameter counts of all
// operations), track_data (rows 0..998), materials (names in line comments), camera_data, the
// font name, geo and clones_data. The generated clone copies of scene cloneScene (the current
// scene) are written blanked, as a pack save writes them.
std::string HeaderText(const Project& project, int cloneScene);
// Writes the header atomically; returns an empty string or the message.
std::string WriteHeader(const Project& project, int cloneScene, const std::string& path);

}  // namespace terra

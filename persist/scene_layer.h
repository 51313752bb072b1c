#pragma once
// The small files that carry single pieces between projects: the scene layer (.tsl, one scene
// with its objects, modifier stacks and clone records) and the single material (.tmt, one
// material line). The editor uses the current scene and the current material.
#include <optional>
#include <string>
#include <string_view>

#include "persist/project.h"

namespace terra {

// The bound of every loader but the pack's: a longer file is not one of these.
constexpr size_t kMaxSmallFileBytes = 1'000'000;

// Scene layer text of scene s: the object count, the 23 column lines (one extra LF after columns
// 21 and 22, two after 23), the modifier lines, LF, "clones" LF, and per object cloneCount,
// cloneType, coeff1 (coeff2 is not stored), then one LF.
std::string SceneLayerText(const Project& project, int s);
std::string WriteSceneLayer(const Project& project, int s, const std::string& path);
// Into scene s only; objects beyond the file's count keep their records, and every coeff2 keeps
// its value. A malformed text is refused and changes nothing.
std::optional<ReadError> ReadSceneLayerText(std::string_view text, const std::string& name, int s,
                                            Project& project);
std::optional<ReadError> ReadSceneLayer(const std::string& path, int s, Project& project);

// Single material file of material m.
std::string MaterialFileText(const Project& project, int m);
std::string WriteMaterialFile(const Project& project, int m, const std::string& path);
std::optional<ReadError> ReadMaterialFileText(std::string_view text, const std::string& name, int m,
                                              Project& project);
std::optional<ReadError> ReadMaterialFile(const std::string& path, int m, Project& project);

}  // namespace terra

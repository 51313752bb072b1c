#pragma once
// The small files that carry single pieces between projects: the scene layer (.tsl, the current
// scene with its objects, modifier stacks and clone records) and the single material (.tmt, one
// material line of currentMaterial).
#include <optional>
#include <string>
#include <string_view>

#include "persist/project.h"

namespace terra {

// Scene layer text of the current scene: the object count, the 23 column lines (one extra LF
// after columns 21 and 22, two after 23), the modifier lines, LF, "clones" LF, and per object
// cloneCount, cloneType, coeff1 (coeff2 is not stored), then one LF.
std::string SceneLayerText(const EditorState& editor, const SceneTables& scenes);
std::string WriteSceneLayer(const EditorState& editor, const SceneTables& scenes,
                            const std::string& path);
// Into the current scene only; objects beyond the file's count keep their records, and every
// coeff2 keeps its value. A malformed text is refused and changes nothing.
std::optional<ReadError> ReadSceneLayerText(std::string_view text, const std::string& name,
                                            EditorState& editor, SceneTables& scenes);
std::optional<ReadError> ReadSceneLayer(const std::string& path, EditorState& editor,
                                        SceneTables& scenes);

// Single material file of currentMaterial.
std::string MaterialFileText(const EditorState& editor, const MaterialTable& materials);
std::string WriteMaterialFile(const EditorState& editor, const MaterialTable& materials,
                              const std::string& path);
std::optional<ReadError> ReadMaterialFileText(std::string_view text, const std::string& name,
                                              const EditorState& editor, MaterialTable& materials);
std::optional<ReadError> ReadMaterialFile(const std::string& path, const EditorState& editor,
                                          MaterialTable& materials);

}  // namespace terra

#include "persist/scene_layer.h"

#include <algorithm>
#include <memory>

#include "app/editor_state.h"
#include "persist/text_blocks.h"
#include "platform/file_io.h"

namespace terra {

namespace {

// The whole file, as the loaders' read buffer holds it; a longer file is not one of these.
std::optional<ReadError> ReadWhole(const std::string& path, std::string& bytes) {
  bool truncated = false;
  const std::string error = ReadFileBounded(path, Workspace::kReadBufferBytes, bytes, &truncated);
  if (!error.empty()) return ReadError{error};
  if (truncated)
    return ReadError{path + ": larger than " + std::to_string(Workspace::kReadBufferBytes) + " bytes"};
  return std::nullopt;
}

}  // namespace

std::string SceneLayerText(const EditorState& editor, const SceneTables& scenes) {
  const int s = editor.currentScene < kMaxScenes ? editor.currentScene : 0;
  const int count = editor.objectCount[s];
  std::string out;
  const int extra[3] = {1, 1, 2};
  WriteObjectPart(scenes.objects[s], count, out, extra);
  WriteModifierLines(scenes.stacks[s], count, out);
  out += "\nclones\n";
  for (int o = 0; o < count; ++o) {
    const CloneRecord& c = scenes.clones[s][o];
    AppendNumber(out, c.cloneCount);
    AppendNumber(out, c.cloneType);
    AppendNumber(out, c.coeff1);
  }
  out += '\n';
  return out;
}

std::string WriteSceneLayer(const EditorState& editor, const SceneTables& scenes,
                            const std::string& path) {
  return WriteFileAtomic(path, SceneLayerText(editor, scenes));
}

std::optional<ReadError> ReadSceneLayerText(std::string_view text, const std::string& name,
                                            EditorState& editor, SceneTables& scenes) {
  const int s = editor.currentScene < kMaxScenes ? editor.currentScene : 0;
  SceneStage stage;
  TextReader r;
  r.text = text;
  if (!ReadObjectPart(r, stage, "scene layer") || !ReadModifierLines(r, stage, "scene layer modifiers"))
    return ReadError{name + ": " + r.error};
  r.SkipWhite();
  if (r.StartsWith("clones")) {
    r.pos += 6;
    // coeff2 is not stored: the records start as they are and keep it.
    stage.clones.assign(scenes.clones[s], scenes.clones[s] + stage.objectCount);
    for (int o = 0; o < stage.objectCount; ++o) {
      CloneRecord& c = stage.clones[static_cast<size_t>(o)];
      const std::string at = "clones: object " + std::to_string(o);
      if (!r.Byte(c.cloneCount, at + ": count") || !r.Byte(c.cloneType, at + ": type") ||
          !r.Short(c.coeff1, at + ": coeff1"))
        return ReadError{name + ": " + r.error};
    }
  }
  CommitScene(stage, s, editor, scenes);
  if (editor.currentObject[s] >= stage.objectCount) editor.currentObject[s] = 0;
  return std::nullopt;
}

std::optional<ReadError> ReadSceneLayer(const std::string& path, EditorState& editor,
                                        SceneTables& scenes) {
  std::string bytes;
  if (auto refused = ReadWhole(path, bytes)) return refused;
  return ReadSceneLayerText(bytes, path, editor, scenes);
}

std::string MaterialFileText(const EditorState& editor, const MaterialTable& materials) {
  std::string out;
  WriteMaterialLine(materials.materials[editor.currentMaterial], out);
  return out;
}

std::string WriteMaterialFile(const EditorState& editor, const MaterialTable& materials,
                              const std::string& path) {
  return WriteFileAtomic(path, MaterialFileText(editor, materials));
}

std::optional<ReadError> ReadMaterialFileText(std::string_view text, const std::string& name,
                                              const EditorState& editor, MaterialTable& materials) {
  MaterialRecord staged = materials.materials[editor.currentMaterial];
  TextReader r;
  r.text = text;
  if (!ReadMaterialLine(r, staged, "material")) return ReadError{name + ": " + r.error};
  materials.materials[editor.currentMaterial] = staged;
  return std::nullopt;
}

std::optional<ReadError> ReadMaterialFile(const std::string& path, const EditorState& editor,
                                          MaterialTable& materials) {
  std::string bytes;
  if (auto refused = ReadWhole(path, bytes)) return refused;
  return ReadMaterialFileText(bytes, path, editor, materials);
}

}  // namespace terra

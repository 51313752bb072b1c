/*
 * Turns one scene or one material into text and back, each direction split into a text function
 * and a thin file function around it. Writers build the whole text before WriteFileAtomic gets it.
 * Loaders read the bounded file into a string, parse it into a staging record and copy that into
 * the project as the last step, so an error on the way returns with the project untouched. The
 * line formats come from text_blocks; the clone records are handled here because this layout
 * leaves out coeff2.
 */
#include "persist/scene_layer.h"

#include <algorithm>
#include <memory>

#include "persist/text_blocks.h"
#include "platform/file_io.h"

namespace terra {

namespace {

// The whole file, as the loaders' read buffer holds it; a longer file is not one of these.
std::optional<ReadError> ReadWhole(const std::string& path, std::string& bytes) {
  bool truncated = false;
  const std::string error = ReadFileBounded(path, kMaxSmallFileBytes, bytes, &truncated);
  if (!error.empty()) return ReadError{error};
  if (truncated)
    return ReadError{path + ": larger than " + std::to_string(kMaxSmallFileBytes) + " bytes"};
  return std::nullopt;
}

}  // namespace

std::string SceneLayerText(const Project& p, int s) {
  // An index out of range falls back to scene 0, here and in the reader, so it does not reach past
  // the tables.
  if (s < 0 || s >= kMaxScenes) s = 0;
  const SceneTables& scenes = p.scenes;
  const int count = p.objectCount[s];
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

std::string WriteSceneLayer(const Project& project, int s, const std::string& path) {
  return WriteFileAtomic(path, SceneLayerText(project, s));
}

std::optional<ReadError> ReadSceneLayerText(std::string_view text, const std::string& name,
                                            int s, Project& p) {
  if (s < 0 || s >= kMaxScenes) s = 0;
  SceneStage stage;
  TextReader r;
  r.text = text;
  if (!ReadObjectPart(r, stage, "scene layer") || !ReadModifierLines(r, stage, "scene layer modifiers"))
    return ReadError{name + ": " + r.error};
  r.SkipWhite();
  if (r.StartsWith("clones")) {
    // Steps over the six letters of "clones"; the first number read skips the line feed after
    // them.
    r.pos += 6;
    // coeff2 is not stored: the records start as they are and keep it.
    stage.clones.assign(p.scenes.clones[s], p.scenes.clones[s] + stage.objectCount);
    for (int o = 0; o < stage.objectCount; ++o) {
      CloneRecord& c = stage.clones[static_cast<size_t>(o)];
      const What at("clones: object ", o);
      if (!r.Byte(c.cloneCount, What(at, ": count")) || !r.Byte(c.cloneType, What(at, ": type")) ||
          !r.Short(c.coeff1, What(at, ": coeff1")))
        return ReadError{name + ": " + r.error};
    }
  }
  // Without a clones section stage.clones stays empty and CommitScene leaves the scene's clone
  // records alone.
  CommitScene(stage, s, p);
  return std::nullopt;
}

std::optional<ReadError> ReadSceneLayer(const std::string& path, int s, Project& project) {
  std::string bytes;
  if (auto refused = ReadWhole(path, bytes)) return refused;
  return ReadSceneLayerText(bytes, path, s, project);
}

std::string MaterialFileText(const Project& p, int m) {
  std::string out;
  // The mask wraps m into 0..255: 256 gives material 0, -1 gives 255.
  WriteMaterialLine(p.materials.materials[m & 0xFF], out);
  return out;
}

std::string WriteMaterialFile(const Project& project, int m, const std::string& path) {
  return WriteFileAtomic(path, MaterialFileText(project, m));
}

std::optional<ReadError> ReadMaterialFileText(std::string_view text, const std::string& name, int m,
                                              Project& p) {
  // Starting from the present record keeps any field that the line does not carry.
  MaterialRecord staged = p.materials.materials[m & 0xFF];
  TextReader r;
  r.text = text;
  if (!ReadMaterialLine(r, staged, "material")) return ReadError{name + ": " + r.error};
  p.materials.materials[m & 0xFF] = staged;
  return std::nullopt;
}

std::optional<ReadError> ReadMaterialFile(const std::string& path, int m, Project& project) {
  std::string bytes;
  if (auto refused = ReadWhole(path, bytes)) return refused;
  return ReadMaterialFileText(bytes, path, m, project);
}

}  // namespace terra

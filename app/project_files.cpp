/*
 * Carries out the file commands: the readers and writers do the parsing and writing, and the code
 * here keeps the session in step with the project. Loading a pack applies selections, camera, font
 * and textures only after the reader has accepted it. Commands that write, merge or count the
 * project first store the current texture slot, because its edits live in working copies outside
 * the project's records.
 */
#include "app/project_files.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "persist/header_export.h"
#include "persist/merge.h"
#include "persist/pack.h"
#include "persist/scene_layer.h"
#include "platform/file_io.h"
#include "platform/ui.h"
#include "texgen/texture_text.h"

namespace terra {

void ShowDiagnostics(const Diagnostics& diagnostics, Ui& ui) {
  for (const Diagnostic& d : diagnostics.items) {
    const std::string caption =
        !d.caption.empty() ? d.caption : d.severity == Severity::Error ? "error" : "warning";
    ui.ShowMessage(d.message, caption);
  }
}

void ApplyLoadedPack(Application& app, bool withTextures, bool runPrograms) {
  EditorState& e = app.editor;
  const Project& p = *app.project;
  e.currentScene = 0;
  e.currentMaterial = 0;
  e.currentCameraSlot = 0;
  std::copy(p.cameras.slots[0], p.cameras.slots[0] + kCameraFields, e.camera);
  // Each scene keeps its own selected object, so all of them are checked: selection 5 in a scene
  // that now has 3 objects falls back to 0, and so does any selection in an empty scene.
  for (int s = 0; s < kMaxScenes; ++s)
    if (e.currentObject[s] >= p.objectCount[s]) e.currentObject[s] = 0;
  // Relies on the loop above having brought scene 0's selection into range. A stack of 4 gives 3;
  // an empty stack, or a scene without objects, gives -1.
  e.currentModifier = p.objectCount[0] ? p.scenes.stacks[0][e.currentObject[0]].count - 1 : -1;
  ReadFont(app);  // a pack naming a font that is not there keeps the font as it is
  if (withTextures) RebuildAllSlots(*app.textures, runPrograms);
}

namespace {

// After a pack was loaded from or saved to a file: "Save pack" writes there without asking.
void NamePack(EditorState& e, const std::string& path) {
  std::snprintf(e.packPath, sizeof e.packPath, "%s", path.c_str());
  e.packNamed = 1;
}

}  // namespace

std::optional<ReadError> LoadPackText(Application& app, std::string_view text, const std::string& name,
                                      Ui& ui, bool withTextures) {
  Diagnostics warnings;
  // A refusal returns before anything is applied, and the warnings gathered so far are dropped
  // with it.
  if (auto refused = ReadPackText(text, name, withTextures, *app.project, warnings)) return refused;
  ApplyLoadedPack(app, withTextures);
  ShowDiagnostics(warnings, ui);
  return std::nullopt;
}

std::optional<ReadError> LoadPack(Application& app, const std::string& path, Ui& ui, bool withTextures,
                                  bool runPrograms) {
  Diagnostics warnings;
  // LoadTGA looks beside the pack first.
  const std::string previousFolder = app.textures->sourceFolder;
  // Set before the pack is applied, because applying it can run texture programs that load images
  // from this folder.
  app.textures->sourceFolder = FolderOf(path);
  if (auto refused = ReadPackFile(path, withTextures, *app.project, warnings)) {
    // The old pack stays open, so its programs must go on finding their images in the old folder.
    app.textures->sourceFolder = previousFolder;
    return refused;
  }
  ApplyLoadedPack(app, withTextures, runPrograms);
  ShowDiagnostics(warnings, ui);
  NamePack(app.editor, path);
  return std::nullopt;
}

std::string SavePack(Application& app, const std::string& path) {
  StoreCurrentSlot(*app.textures);
  return WritePack(*app.project, app.editor.currentScene, path);
}

std::string SavePackAs(Application& app, const std::string& chosenName) {
  const std::string path = WithExtension(chosenName, ".tsc");
  std::string error = SavePack(app, path);
  // A failed write leaves packPath and packNamed alone, so "Save pack" keeps its former target.
  if (!error.empty()) return error;
  NamePack(app.editor, path);
  return {};
}

std::string HeaderOf(Application& app) {
  StoreCurrentSlot(*app.textures);
  app.editor.currentMaterial = 0;
  return HeaderText(*app.project, app.editor.currentScene);
}

std::string ExportHeader(Application& app, const std::string& path) {
  // HeaderOf runs before the write, so material 0 becomes current even when the file cannot be
  // written.
  return WriteFileAtomic(path, HeaderOf(app));
}

std::optional<ReadError> MergePack(Application& app, const std::string& path, Ui& ui) {
  StoreCurrentSlot(*app.textures);
  // Copied after the slot is stored, so it holds the latest texture edits, and before LoadPack
  // replaces the project's contents.
  const auto before = std::make_unique<Project>(*app.project);
  // A pack that cannot be read ends the merge here: appending the project to itself, as a
  // cancelled load would, is never what the user asked for.
  if (auto refused = LoadPack(app, path, ui)) return refused;
  AppendProject(*before, *app.project);
  // The working copies follow the current slot's records.
  MakeSlotCurrent(*app.textures, app.textures->currentSlot);
  ui.ShowMessage("Save pack with an name, restart application and reopen pack", "Merging complete");
  return std::nullopt;
}

std::string ShowStatistics(Application& app, Ui& ui) {
  StoreCurrentSlot(*app.textures);
  std::string text = StatisticsText(*app.project);
  ui.ShowMessage(text, "Statistic");
  return text;
}

std::optional<ReadError> LoadTextureText(Application& app, std::string_view text, const std::string& name,
                                         Ui& ui) {
  TextureWorkspace& ws = *app.textures;
  const TextureTextResult r = ReadTextureText(text, ws.slots[ws.currentSlot], {name, {}, 1});
  // Shown before the result is checked, so a refused text still reports its warnings.
  ShowDiagnostics(r.warnings, ui);
  if (!r.ok) return ReadError{r.error};
  ws.animationOff = 1;
  if (ws.panel) ws.panel->listingCount = 0;
  // The name is taken as a path here, and its folder is the one searched for images from now on.
  ws.sourceFolder = FolderOf(name);
  AdoptReadSlot(ws);
  return std::nullopt;
}

std::optional<ReadError> LoadSceneLayer(Application& app, const std::string& path) {
  EditorState& e = app.editor;
  // An index past the last scene falls back to scene 0, which keeps the array accesses below in
  // range.
  const int s = e.currentScene < kMaxScenes ? e.currentScene : 0;
  if (auto refused = ReadSceneLayer(path, s, *app.project)) return refused;
  if (e.currentObject[s] >= app.project->objectCount[s]) e.currentObject[s] = 0;
  return std::nullopt;
}

std::optional<ReadError> LoadMaterialFile(Application& app, const std::string& path) {
  return ReadMaterialFile(path, app.editor.currentMaterial, *app.project);
}

}  // namespace terra

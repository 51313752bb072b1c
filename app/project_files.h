#pragma once
// The file commands of the session: each reads or writes through persist/ and then applies what
// it read to the session (selections, the current camera, the texture slots' programs, layers
// and device textures, the font). Diagnostics of the readers are shown through the Ui here, the
// one place that decides how the core's messages reach the user.
#include <optional>
#include <string>

#include "app/startup.h"
#include "platform/diagnostics.h"

namespace terra {

struct Ui;

// Shows each diagnostic as a message box: its caption, or "error" / "warning" by severity.
void ShowDiagnostics(const Diagnostics& diagnostics, Ui& ui);

// After a pack was committed into the project: scene 0 and material 0 current, every scene's
// selection inside its objects, the modifier selection at the end of the selected object's stack,
// camera slot 0 current and the camera taken from it, and the font re-read when the pack names
// one. With textures, every slot's device texture is made again and every non-empty program runs
// and is uploaded, the last one staying current.
// Without runPrograms the programs are taken but not run (commands that need no pixel).
void ApplyLoadedPack(Application& app, bool withTextures, bool runPrograms = true);

// "Load pack...": reads the pack, commits it and applies it; on success packPath = path and
// packNamed = 1. A refused pack leaves the project and the session as they were. Warnings of the
// read (unknown texture commands) are shown through ui.
std::optional<ReadError> LoadPack(Application& app, const std::string& path, Ui& ui,
                                  bool withTextures = true, bool runPrograms = true);
// The same over pack text already in memory (packPath stays).
std::optional<ReadError> LoadPackText(Application& app, std::string_view text, const std::string& name,
                                      Ui& ui, bool withTextures = true);

// "Save pack" to a path: the current slot's working copies are stored into it first, and the
// generated clones of the current scene are written blanked. Returns an empty string or the
// message.
std::string SavePack(Application& app, const std::string& path);
// "Save pack as": the name gets ".tsc" unless it contains it; on success packPath and packNamed
// are set.
std::string SavePackAs(Application& app, const std::string& chosenName);

// "Make *.h": the header of the project; material 0 becomes current, as the export's loop over
// the materials leaves it.
std::string HeaderOf(Application& app);
std::string ExportHeader(Application& app, const std::string& path);

// "Merge packs": loads the pack at path (with textures) and appends the project that was open
// before after it; shows "Merging complete". A pack that cannot be loaded ends the merge with the
// project unchanged.
std::optional<ReadError> MergePack(Application& app, const std::string& path, Ui& ui);

// "Statistics...": shown with the caption "Statistic" and returned.
std::string ShowStatistics(Application& app, Ui& ui);

// "Load texture": a texture file into the current slot (animation off, from command 1); the
// slot's texture is made again, and LoadTGA looks beside the file first. Nothing runs yet.
std::optional<ReadError> LoadTextureText(Application& app, std::string_view text, const std::string& name,
                                         Ui& ui);

// Scene layer into / out of the current scene; material file into / out of the current material.
std::optional<ReadError> LoadSceneLayer(Application& app, const std::string& path);
std::optional<ReadError> LoadMaterialFile(Application& app, const std::string& path);

}  // namespace terra

#pragma once
// The complex pack (.tsc): font name, geometry block, 255 material lines, camera block, the text
// of every texture slot, and the raw track tail with the music name.
#include <optional>
#include <string>
#include <string_view>

#include "persist/project.h"

namespace terra {

constexpr size_t kTrackTailBytes = 40'000 + kMusicNameBytes;
// Packs are read whole. A full project can outgrow the 1,000,000-byte bound of other loaders
// (64 scenes of 255 objects with 64 modifiers each is tens of megabytes), and a pack the program
// wrote must load again, so packs have their own, larger bound.
constexpr size_t kMaxPackBytes = 64u << 20;

// The pack text of the project, the slots as they are stored (the editor stores the current
// slot's working copies first). In scene cloneScene (the current scene; -1 for none) the
// generated clone copies are written blanked.
std::string PackText(const Project& project, int cloneScene);

// Writes the pack to a temporary file beside path and renames it over path. Returns an empty
// string, or the message; a failed save keeps the old file.
std::string WritePack(const Project& project, int cloneScene, const std::string& path);

// Parses pack text and, when the whole text made sense, commits it into the project: counts,
// scenes, materials, cameras, font name, the track when the pack has a track part, and with
// textures every texture slot (without, the slots keep their programs). A malformed text is
// refused and changes nothing. name prefixes every message; lines naming no texture operation
// are reported in warnings. Nothing is run or shown: applying the project (programs, device
// textures, the session's selections) is the caller's step.
std::optional<ReadError> ReadPackText(std::string_view text, const std::string& name,
                                      bool withTextures, Project& project, Diagnostics& warnings);

// Reads the file (bounded by kMaxPackBytes) and parses it as above.
std::optional<ReadError> ReadPackFile(const std::string& path, bool withTextures, Project& project,
                                      Diagnostics& warnings);

}  // namespace terra

#pragma once
// The complex pack (.tsc): font name, geometry block, 255 material lines, camera block, the text
// of every texture slot, and the raw track tail with the music name.
#include <optional>
#include <string>
#include <string_view>

#include "persist/project.h"

namespace terra {

struct Ui;

constexpr size_t kTrackTailBytes = 40'000 + kMusicNameBytes;
// Packs are read whole. A full project can outgrow the 1,000,000-byte read buffer of other
// loaders (64 scenes of 255 objects with 64 modifiers each is tens of megabytes), and a pack the
// program wrote must load again, so packs have their own, larger bound.
constexpr size_t kMaxPackBytes = 64u << 20;

// The pack text of the project. Prepares the generated clones of the current scene first (they
// stay blanked in memory; the clone expansion rebuilds them) and stores the current texture
// slot's working copies into it.
std::string PackText(Project& project);

// Writes the pack to a temporary file beside path and renames it over path. Returns an empty
// string, or the message; a failed save keeps the old file.
std::string WritePack(Project& project, const std::string& path);

// "Save pack as": the name gets ".tsc" unless it contains it; on success packPath and packNamed
// are set. Returns an empty string or the message.
std::string SavePackAs(Project& project, const std::string& chosenName);

// Parses pack text into the project. name prefixes every message. With textures, every texture
// slot is replaced and every non-empty program is run and uploaded; without, the slots keep
// their programs, pictures and sizes. A malformed text is refused and changes nothing.
std::optional<ReadError> ReadPackText(std::string_view text, const std::string& name,
                                      bool withTextures, Project& project, Ui& ui);

// Reads the file and parses it as above; on success packPath = path and packNamed = 1.
std::optional<ReadError> ReadPack(const std::string& path, bool withTextures, Project& project,
                                  Ui& ui);

}  // namespace terra

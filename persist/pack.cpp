#include "persist/pack.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "persist/text_blocks.h"
#include "platform/file_io.h"
#include "texgen/texture_text.h"

namespace terra {

// ---- writing ------------------------------------------------------------------------------------

std::string PackText(const Project& p, int cloneScene) {
  std::string out;
  out.reserve(1 << 16);
  out += "fontname:[";
  out.append(p.fontFile, strnlen(p.fontFile, sizeof p.fontFile));
  out += "]\n";
  out += "section:geometry_\n";
  WriteGeometryBlock(p, cloneScene, out);
  out += "section:materials_\n";
  for (int m = 0; m < kStoredMaterialCount; ++m) WriteMaterialLine(p.materials.materials[m], out);
  out += "section:rendersettings_\n";
  WriteCameraBlock(p.cameras, out);

  out += "section:texturedata_\n";
  for (const TextureSlot& slot : p.slots) {
    AppendNumber(out, slot.commandEnd);
    WriteTextureText(slot, out);
  }

  out += "track_";
  out.append(reinterpret_cast<const char*>(p.track.tracks), sizeof p.track.tracks);
  char music[kMusicNameBytes] = {};
  std::memcpy(music, p.track.musicName, sizeof music - 1);  // always zero-terminated
  out.append(music, sizeof music);
  return out;
}

std::string WritePack(const Project& project, int cloneScene, const std::string& path) {
  return WriteFileAtomic(path, PackText(project, cloneScene));
}

// ---- reading ------------------------------------------------------------------------------------

namespace {

// A texture slot as read: the program only up to its end.
struct SlotStage {
  int32_t commandEnd = 1;
  int32_t type = 0;
  int32_t size = 32;
  char name[100] = {};
  std::vector<TextureCommand> program;  // commands 1 .. commandEnd - 1
};

struct PackStaging {
  char fontFile[kFontNameBytes] = {};
  GeometryStage geometry;
  MaterialRecord materials[kStoredMaterialCount];
  CameraSlots cameras;
  SlotStage slots[kTextureSlotCount];
  TrackTable track;
  bool trackRead = false;
};

bool SectionHeader(TextReader& r, const char* section) {
  if (!r.Literal(section, std::string(section) + " missing", true)) return false;
  return r.SkipPast("_", section);
}

// The text of one slot ends with its line "end": the terminator the texture text reader stops
// at. Names end at ";" and commands at ");", so a line that is exactly "end" is that terminator.
size_t SlotTextEnd(std::string_view text, size_t from) {
  size_t at = from;
  while (true) {
    const size_t f = text.find("\nend", at);
    if (f == std::string_view::npos) return text.size();
    const size_t after = f + 4;
    if (after == text.size()) return after;
    if (text[after] == '\n') return after + 1;
    at = f + 1;
  }
}

bool ReadTextureSection(TextReader& r, PackStaging& st, Diagnostics& warnings) {
  if (!SectionHeader(r, "section:texturedata")) return false;
  // Every slot's text is read over the same empty slot: what one slot's text leaves out must not
  // come from the slot read before it.
  auto scratch = std::make_unique<TextureSlot>();
  for (int s = 0; s < kTextureSlotCount; ++s) {
    const std::string at = "texture slot " + std::to_string(s);
    int32_t leading = 0;
    if (!r.Number(leading, at + ": command count")) return false;
    if (!r.StartsWith("texture generation log")) return r.Fail(at + ": no texture text");
    const size_t end = SlotTextEnd(r.text, r.pos);
    TextureSlot& slot = *scratch;
    slot.name[0] = 0;
    const TextureTextResult t = ReadTextureText(r.text.substr(r.pos, end - r.pos), slot);
    if (!t.ok) return r.Fail(at + ": " + t.error);
    warnings.Append(t.warnings);
    SlotStage& out = st.slots[s];
    // An empty slot keeps only its size, type and name.
    out.commandEnd = leading <= 1 ? 1 : slot.commandEnd;
    out.type = slot.type;
    out.size = slot.size;
    std::memcpy(out.name, slot.name, sizeof out.name);
    out.program.assign(slot.program + 1, slot.program + out.commandEnd);
    r.pos = end;
  }
  return true;
}

std::optional<ReadError> Refuse(const std::string& name, const std::string& what) {
  return ReadError{name + ": " + what};
}

void Commit(const PackStaging& st, bool withTextures, Project& p) {
  CommitGeometry(st.geometry, p);
  std::memcpy(p.fontFile, st.fontFile, sizeof p.fontFile);
  std::copy(st.materials, st.materials + kStoredMaterialCount, p.materials.materials);
  std::copy(&st.cameras.slots[0][0], &st.cameras.slots[0][0] + kStoredCameraSlotCount * kCameraFields,
            &p.cameras.slots[0][0]);
  if (st.trackRead) p.track = st.track;
  if (!withTextures) return;
  for (int s = 0; s < kTextureSlotCount; ++s) {
    TextureSlot& live = p.slots[s];
    const SlotStage& read = st.slots[s];
    std::copy(read.program.begin(), read.program.end(), live.program + 1);
    live.commandEnd = read.commandEnd;
    std::memcpy(live.name, read.name, sizeof live.name);
    live.type = read.type;
    live.size = read.size;
  }
}

}  // namespace

std::optional<ReadError> ReadPackText(std::string_view text, const std::string& name,
                                      bool withTextures, Project& p, Diagnostics& warnings) {
  auto st = std::make_unique<PackStaging>();

  TextReader r;
  r.text = text;
  // Font name.
  if (!r.Literal("fontname:[", "not a complex pack: no \"fontname:[\" line", true))
    return Refuse(name, r.error);
  {
    const size_t close = text.find(']', r.pos);
    if (close == std::string_view::npos) return Refuse(name, "fontname: no \"]\" ends the font name");
    const std::string_view font = text.substr(r.pos, close - r.pos);
    if (font.size() >= sizeof st->fontFile)
      return Refuse(name, "fontname: the font name is longer than 99 characters");
    if (font.find('\n') != std::string_view::npos || font.find('\0') != std::string_view::npos)
      return Refuse(name, "fontname: no \"]\" ends the font name on its line");
    std::memcpy(st->fontFile, font.data(), font.size());
    r.pos = close + 1;
  }

  if (!SectionHeader(r, "section:geometry") || !ReadGeometryBlock(r, st->geometry))
    return Refuse(name, r.error);

  if (!SectionHeader(r, "section:materials")) return Refuse(name, r.error);
  for (int m = 0; m < kStoredMaterialCount; ++m)
    if (!ReadMaterialLine(r, st->materials[m], "materials: material " + std::to_string(m)))
      return Refuse(name, r.error);

  if (!SectionHeader(r, "section:rendersettings") || !ReadCameraBlock(r, st->cameras))
    return Refuse(name, r.error);

  Diagnostics slotWarnings;
  if (!ReadTextureSection(r, *st, slotWarnings)) return Refuse(name, r.error);

  // The track tail, when the pack has one; without it the track and music name stay.
  const size_t track = text.find("track_", r.pos);
  if (track != std::string_view::npos) {
    const size_t start = track + 6;
    if (text.size() - start < kTrackTailBytes)
      return Refuse(name, "track_: the track block is cut short (" +
                              std::to_string(text.size() - start) + " of " +
                              std::to_string(kTrackTailBytes) + " bytes)");
    std::memcpy(st->track.tracks, text.data() + start, sizeof st->track.tracks);
    std::memcpy(st->track.musicName, text.data() + start + sizeof st->track.tracks, kMusicNameBytes);
    st->track.musicName[kMusicNameBytes - 1] = 0;
    st->trackRead = true;
  }

  Commit(*st, withTextures, p);
  // The slots' texts matter only where they are taken.
  if (withTextures) warnings.Append(slotWarnings);
  return std::nullopt;
}

std::optional<ReadError> ReadPackFile(const std::string& path, bool withTextures, Project& project,
                                      Diagnostics& warnings) {
  std::string bytes;
  bool truncated = false;
  const std::string error = ReadFileBounded(path, kMaxPackBytes, bytes, &truncated);
  if (!error.empty()) return ReadError{error};
  if (truncated)
    return ReadError{path + ": larger than " + std::to_string(kMaxPackBytes) + " bytes: not a complex pack"};
  return ReadPackText(bytes, path, withTextures, project, warnings);
}

}  // namespace terra

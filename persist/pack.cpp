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
  if (!r.Literal(section, What(section, " missing"), true)) return false;
  return r.SkipPast("_", section);
}

// The text of one slot ends with its line "end": the terminator the texture text reader stops
// at. Names end at ";" and commands at ");", so a line that is exactly "end" is that terminator.
// No command line starts with a digit or with "track_", so a line that starts the next slot's
// text ("1,texture generation log") or the track part ends the search: a slot whose "end" line
// is missing can never take in the next slot or the track.
struct SlotTextEnd {
  size_t end = std::string_view::npos;  // just after the "end" line; npos when there is none
  size_t stop = 0;                      // where the search stopped without one
};

bool StartsNextPart(std::string_view line) {
  if (line.substr(0, 6) == "track_") return true;
  size_t i = 0;
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) ++i;
  const size_t digits = i;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  return i > digits && line.substr(i, 23) == ",texture generation log";
}

SlotTextEnd FindSlotTextEnd(std::string_view text, size_t from) {
  size_t at = from;
  // The slot's own first line is its "texture generation log", never the next part's start.
  bool first = true;
  while (at < text.size()) {
    const size_t lf = text.find('\n', at);
    const size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
    const std::string_view line =
        text.substr(at, (lf == std::string_view::npos ? text.size() : lf) - at);
    if (line == "end") return {next, 0};
    if (!first && StartsNextPart(line)) return {std::string_view::npos, at};
    first = false;
    at = next;
  }
  return {std::string_view::npos, text.size()};
}

std::optional<ReadError> Refuse(const std::string& name, const std::string& what) {
  return ReadError{name + ": " + what};
}

std::optional<ReadError> ReadTextureSection(TextReader& r, const std::string& name, PackStaging& st,
                                            Diagnostics& warnings) {
  if (!SectionHeader(r, "section:texturedata")) return Refuse(name, r.error);
  // Every slot's text is read over the same empty slot: what one slot's text leaves out must not
  // come from the slot read before it.
  auto scratch = std::make_unique<TextureSlot>();
  // Lines are counted along, slot after slot, so every slot's messages can name the pack's line
  // without counting from the top each time.
  size_t counted = r.pos;
  int line = r.LineAt(counted);
  for (int s = 0; s < kTextureSlotCount; ++s) {
    const std::string at = "texture slot " + std::to_string(s);
    int32_t leading = 0;
    if (!r.Number(leading, What(at, ": command count"))) return Refuse(name, r.error);
    if (!r.StartsWith("texture generation log")) {
      r.Fail(at + ": no texture text");
      return Refuse(name, r.error);
    }
    line += static_cast<int>(std::count(r.text.begin() + counted, r.text.begin() + r.pos, '\n'));
    counted = r.pos;
    const SlotTextEnd found = FindSlotTextEnd(r.text, r.pos);
    if (found.end == std::string_view::npos) {
      r.FailAt(found.stop, at + ": its texture text from line " + std::to_string(line) +
                               " has no \"end\" line before " +
                               (found.stop < r.text.size() ? "this one" : "the end of the pack"));
      return Refuse(name, r.error);
    }
    TextureSlot& slot = *scratch;
    slot.name[0] = 0;
    const TextureTextResult t =
        ReadTextureText(r.text.substr(r.pos, found.end - r.pos), slot, {name, at, line});
    if (!t.ok) return ReadError{t.error};
    warnings.Append(t.warnings);
    SlotStage& out = st.slots[s];
    // An empty slot keeps only its size, type and name.
    out.commandEnd = leading <= 1 ? 1 : slot.commandEnd;
    if (leading <= 1 && slot.commandEnd > 1)
      warnings.Warn(name + ": " + at + ": the command count " + std::to_string(leading) +
                    " makes it an empty slot; its " + std::to_string(slot.commandEnd - 1) +
                    " command(s) are not read (line " + std::to_string(line) + ")");
    out.type = slot.type;
    out.size = slot.size;
    std::memcpy(out.name, slot.name, sizeof out.name);
    out.program.assign(slot.program + 1, slot.program + out.commandEnd);
    r.pos = found.end;
  }
  return std::nullopt;
}

// The track part: "track_", the 8 x 1000 track rows and the music name, to the end of the pack.
// It starts right after the last slot's text or not at all; a pack without one keeps the track.
std::optional<ReadError> ReadTrackPart(const TextReader& r, const std::string& name,
                                       PackStaging& st, Diagnostics& warnings) {
  const std::string_view text = r.text;
  const size_t start = r.pos;
  // Places in the binary rows are named by their byte; the line is that of the part's start.
  const auto message = [&](size_t at, const std::string& what) {
    return name + ": " + what + " (line " + std::to_string(r.LineAt(start)) + ", byte " +
           std::to_string(at) + ")";
  };
  if (text.substr(start).find_first_not_of(" \t\r\n") == std::string_view::npos)
    return std::nullopt;
  if (text.substr(start, 6) != "track_") {
    std::string found;
    for (char c : text.substr(start, 12)) found += (c >= 32 && c < 127) ? c : '?';
    return ReadError{message(start,
                             "after the last texture slot the pack must end or its track part "
                             "begin with \"track_\", not \"" +
                                 found + "\"")};
  }
  const size_t rows = start + 6;
  const size_t have = text.size() - rows;
  if (have < kTrackTailBytes)
    return ReadError{
        message(start, "track_: the track block is cut short: " + std::to_string(have) + " of " +
                           std::to_string(kTrackTailBytes) + " bytes")};
  if (have > kTrackTailBytes)
    return ReadError{message(rows + kTrackTailBytes,
                             "track_: " + std::to_string(have - kTrackTailBytes) +
                                 " byte(s) after the music name, where the pack must end")};
  const size_t music = rows + sizeof st.track.tracks;
  std::memcpy(st.track.tracks, text.data() + rows, sizeof st.track.tracks);
  std::memcpy(st.track.musicName, text.data() + music, kMusicNameBytes);
  if (std::memchr(st.track.musicName, 0, kMusicNameBytes) == nullptr)
    warnings.Warn(message(music, "track_: the music name fills all " +
                                     std::to_string(kMusicNameBytes) +
                                     " bytes without its zero; its last character is dropped"));
  st.track.musicName[kMusicNameBytes - 1] = 0;
  st.trackRead = true;
  return std::nullopt;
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
  const auto refuse = [&] { return Refuse(name, r.error); };
  // Font name.
  if (!r.Literal("fontname:[", "not a complex pack: no \"fontname:[\" line", true)) return refuse();
  {
    const size_t close = text.find(']', r.pos);
    if (close == std::string_view::npos) {
      r.Fail("fontname: no \"]\" ends the font name");
      return refuse();
    }
    const std::string_view font = text.substr(r.pos, close - r.pos);
    if (font.size() >= sizeof st->fontFile) {
      r.Fail("fontname: the font name is longer than 99 characters");
      return refuse();
    }
    if (font.find('\n') != std::string_view::npos || font.find('\0') != std::string_view::npos) {
      r.Fail("fontname: no \"]\" ends the font name on its line");
      return refuse();
    }
    std::memcpy(st->fontFile, font.data(), font.size());
    r.pos = close + 1;
  }

  if (!SectionHeader(r, "section:geometry") || !ReadGeometryBlock(r, st->geometry)) return refuse();

  if (!SectionHeader(r, "section:materials")) return refuse();
  for (int m = 0; m < kStoredMaterialCount; ++m)
    if (!ReadMaterialLine(r, st->materials[m], What("materials: material ", m)))
      return refuse();

  if (!SectionHeader(r, "section:rendersettings") || !ReadCameraBlock(r, st->cameras))
    return refuse();

  Diagnostics slotWarnings;
  if (auto refused = ReadTextureSection(r, name, *st, slotWarnings)) return refused;

  Diagnostics trackWarnings;
  if (auto refused = ReadTrackPart(r, name, *st, trackWarnings)) return refused;

  Commit(*st, withTextures, p);
  // The slots' texts matter only where they are taken.
  if (withTextures) warnings.Append(slotWarnings);
  warnings.Append(trackWarnings);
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

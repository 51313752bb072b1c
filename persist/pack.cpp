#include "persist/pack.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "persist/text_blocks.h"
#include "platform/file_io.h"
#include "platform/ui.h"
#include "texgen/texture_text.h"

namespace terra {

// ---- writing ------------------------------------------------------------------------------------

std::string PackText(Project& p) {
  PrepareGeneratedClones(p.editor, p.scenes);
  std::string out;
  out.reserve(1 << 16);
  out += "fontname:[";
  out.append(p.editor.fontFile, strnlen(p.editor.fontFile, sizeof p.editor.fontFile));
  out += "]\n";
  out += "section:geometry_\n";
  WriteGeometryBlock(p.editor, p.scenes, out);
  out += "section:materials_\n";
  for (int m = 0; m < kStoredMaterialCount; ++m) WriteMaterialLine(p.materials.materials[m], out);
  out += "section:rendersettings_\n";
  WriteCameraBlock(p.cameras, out);

  out += "section:texturedata_\n";
  TextureWorkspace& ws = p.textures;
  StoreCurrentSlot(ws);
  const int previous = ws.currentSlot;
  for (int s = 0; s < kTextureSlotCount; ++s) {
    ws.currentSlot = s;
    ws.currentSize = ws.slots[s].size;
    ws.currentStep = ws.slots[s].commandEnd;
    AppendNumber(out, ws.currentStep);
    WriteTextureText(ws, out);
  }
  ws.currentSlot = previous;
  ws.currentSize = ws.slots[previous].size;
  ws.currentStep = ws.slots[previous].commandEnd;

  out += "track_";
  out.append(reinterpret_cast<const char*>(p.track.tracks), sizeof p.track.tracks);
  char music[kMusicNameBytes] = {};
  std::memcpy(music, p.track.musicName, sizeof music - 1);  // always zero-terminated
  out.append(music, sizeof music);
  return out;
}

std::string WritePack(Project& project, const std::string& path) {
  return WriteFileAtomic(path, PackText(project));
}

std::string SavePackAs(Project& project, const std::string& chosenName) {
  const std::string path = WithExtension(chosenName, ".tsc");
  std::string error = WritePack(project, path);
  if (!error.empty()) return error;
  if (project.editor.packPath)
    std::snprintf(project.editor.packPath, 100, "%s", path.c_str());
  project.editor.packNamed = 1;
  return {};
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
  char fontFile[sizeof(EditorState::fontFile)] = {};
  GeometryStage geometry;
  MaterialRecord materials[kStoredMaterialCount];
  CameraSlots cameras;
  EditorState cameraState;  // the current camera and slot the camera block sets
  SlotStage slots[kTextureSlotCount];
  TrackTable track;
  bool trackRead = false;
};

// The texture text reader works on a slot of a workspace; one scratch workspace, allocated on
// first use, serves every pack read.
TextureWorkspace& ScratchTextures() {
  static TextureWorkspace* ws = new TextureWorkspace;
  ws->hooks = TextureHooks{};
  return *ws;
}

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

bool ReadTextureSection(TextReader& r, PackStaging& st, HeadlessUi& recorder) {
  if (!SectionHeader(r, "section:texturedata")) return false;
  TextureWorkspace& ws = ScratchTextures();
  ws.currentSlot = 0;
  for (int s = 0; s < kTextureSlotCount; ++s) {
    const std::string at = "texture slot " + std::to_string(s);
    int32_t leading = 0;
    if (!r.Number(leading, at + ": command count")) return false;
    if (!r.StartsWith("texture generation log")) return r.Fail(at + ": no texture text");
    const size_t end = SlotTextEnd(r.text, r.pos);
    ws.currentStep = 1;
    TextureSlot& slot = ws.slots[0];
    slot.name[0] = 0;
    const TextureTextResult t = ReadTextureText(ws, r.text.substr(r.pos, end - r.pos), recorder);
    if (!t.ok) return r.Fail(at + ": " + t.error);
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

void ReadFontFile(Project& p) {
  if (!p.fontBitmap) return;
  const std::string path = p.programFolder + p.editor.fontFile;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;  // the font keeps its contents
  uint8_t bytes[kFontBytes];
  const size_t got = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  if (got == sizeof bytes) std::memcpy(p.fontBitmap, bytes, sizeof bytes);
}

void Commit(const PackStaging& st, bool withTextures, Project& p) {
  EditorState& e = p.editor;
  CommitGeometry(st.geometry, e, p.scenes);
  e.currentMaterial = 0;
  e.currentCameraSlot = st.cameraState.currentCameraSlot;
  std::memcpy(e.camera, st.cameraState.camera, sizeof e.camera);
  std::memcpy(e.fontFile, st.fontFile, sizeof e.fontFile);
  for (int s = 0; s < kMaxScenes; ++s)
    if (e.currentObject[s] >= e.objectCount[s]) e.currentObject[s] = 0;
  std::copy(st.materials, st.materials + kStoredMaterialCount, p.materials.materials);
  std::copy(&st.cameras.slots[0][0], &st.cameras.slots[0][0] + kStoredCameraSlotCount * kCameraFields,
            &p.cameras.slots[0][0]);
  if (st.trackRead) p.track = st.track;
  e.currentModifier = e.objectCount[0] ? p.scenes.stacks[0][e.currentObject[0]].count - 1 : -1;
  ReadFontFile(p);
  if (!withTextures) return;

  TextureWorkspace& ws = p.textures;
  for (int s = 0; s < kTextureSlotCount; ++s) {
    TextureSlot& live = ws.slots[s];
    const SlotStage& read = st.slots[s];
    std::copy(read.program.begin(), read.program.end(), live.program + 1);
    live.commandEnd = read.commandEnd;
    std::memcpy(live.name, read.name, sizeof live.name);
    live.type = read.type;
    live.size = read.size;
    live.appliedSize = read.size;
    ws.currentSlot = s;
    ws.currentSize = live.size;
    ws.currentStep = live.commandEnd;
    if (ws.hooks.createSlotTexture) ws.hooks.createSlotTexture(ws.hooks.user, ws, s, live.type);
  }
  // Every non-empty program runs and is uploaded; the last one stays current. (With none, the
  // last slot visited stays current, as the slot loop leaves it.)
  for (int s = 0; s < kTextureSlotCount; ++s) {
    if (ws.slots[s].commandEnd <= 1) continue;
    ws.currentSlot = s;
    ws.currentSize = ws.slots[s].size;
    ws.currentStep = ws.slots[s].commandEnd;
    RegenerateTexture(ws);
  }
  ws.panel.slotNumber = ws.currentSlot;
  std::snprintf(ws.panel.name, sizeof ws.panel.name, "%s", ws.slots[ws.currentSlot].name);
  const int si = SizeIndex(ws.currentSize);
  if (si >= 0 && si < 6) ws.panel.sizeSelection = si;
  ws.panel.typeSelection = ws.slots[ws.currentSlot].type;
}

}  // namespace

std::optional<ReadError> ReadPackText(std::string_view text, const std::string& name,
                                      bool withTextures, Project& p, Ui& ui) {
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

  if (!SectionHeader(r, "section:rendersettings") || !ReadCameraBlock(r, st->cameras, st->cameraState))
    return Refuse(name, r.error);

  HeadlessUi recorder;
  if (!ReadTextureSection(r, *st, recorder)) return Refuse(name, r.error);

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
  if (withTextures)
    for (const HeadlessUi::Shown& m : recorder.shown) ui.ShowMessage(m.text, m.caption, m.buttons);
  return std::nullopt;
}

std::optional<ReadError> ReadPack(const std::string& path, bool withTextures, Project& project,
                                  Ui& ui) {
  std::string bytes;
  bool truncated = false;
  const std::string error = ReadFileBounded(path, kMaxPackBytes, bytes, &truncated);
  if (!error.empty()) return ReadError{error};
  if (truncated)
    return ReadError{path + ": larger than " + std::to_string(kMaxPackBytes) + " bytes: not a complex pack"};
  std::optional<ReadError> refused = ReadPackText(bytes, path, withTextures, project, ui);
  if (refused) return refused;
  if (project.editor.packPath) std::snprintf(project.editor.packPath, 100, "%s", path.c_str());
  project.editor.packNamed = 1;
  return std::nullopt;
}

}  // namespace terra

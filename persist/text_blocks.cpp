/*
 * Writes project tables as comma-ended decimal numbers and parses them back into staging structs.
 * The read and write functions come in pairs that must agree on order, scaling and counts, since
 * the numbers carry no field names and two swapped ones would load without an error.
 * ReadObjectPart sets the object count that ReadModifierLines and the clone loop rely on, so it
 * comes first for a scene. CommitScene and CommitGeometry then copy the staged records into the
 * project, while the material and camera readers fill the record they are handed. Clone copies are
 * blanked in a temporary, not in the project.
 */
#include "persist/text_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace terra {

// Digits come out lowest first into buf and are copied backwards: -120 fills "021", then gives
// "-120,". The do loop runs once for 0, so zero still gets its digit. The 24 bytes hold the 20
// digits of the largest unsigned 64-bit value.
void AppendNumber(std::string& out, int64_t v) {
  char buf[24];
  int n = 0;
  const bool negative = v < 0;
  // Negating in unsigned arithmetic is defined for INT64_MIN too, where -v would overflow.
  uint64_t u = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  do {
    buf[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  if (negative) out += '-';
  while (n) out += buf[--n];
  out += ',';
}

int32_t TruncateToInt(double v) {
  if (std::isnan(v)) return 0;
  // Casting a double outside the int range is undefined, so both ends are caught before the cast;
  // -1.9 becomes -1.
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// ---- geometry ---------------------------------------------------------------------------------

namespace {

constexpr int kColumns = 23;

// The 16-bit encodings of the layout.
int SizeHigh(int16_t v) { return v / 256; }
// -300 splits into high -1 and low -44, and SizeFrom gives -1 * 256 - 44 = -300 again.
int SizeLow(int16_t v) { return v - 256 * (v / 256); }
// The offset brings the value into 0..65535 before it is split: -1 becomes 32767, written as 127
// and 255.
int PositionHigh(int16_t v) { return (v + 32768) >> 8; }
int PositionLow(int16_t v) { return (v + 32768) & 0xFF; }
// Any pair of 32-bit numbers combines without overflow; the result keeps its low 16 bits.
int16_t SizeFrom(int32_t high, int32_t low) {
  return static_cast<int16_t>(static_cast<uint16_t>(int64_t{high} * 256 + low));
}
// Taking 128 off the high byte removes the 32768 offset: (127 - 128) * 256 + 255 = -1.
int16_t PositionFrom(int32_t high, int32_t low) {
  return static_cast<int16_t>(static_cast<uint16_t>((int64_t{high} - 128) * 256 + low));
}

// The value of column c (1..23) of an object as written.
int ColumnValue(const ObjectRecord& o, int c) {
  // The numbering has to match the switch in ReadObjectPart and the order of kColumnNames; the
  // default case is column 23.
  switch (c) {
    case 1: return o.repeatU;
    case 2: return o.repeatV;
    case 3: return o.material;
    case 4: return o.normalMode;
    case 5: return o.gridU;
    case 6: return o.gridV;
    case 7: return SizeHigh(o.sizeX);
    case 8: return SizeLow(o.sizeX);
    case 9: return SizeHigh(o.sizeY);
    case 10: return SizeLow(o.sizeY);
    case 11: return SizeHigh(o.sizeZ);
    case 12: return SizeLow(o.sizeZ);
    case 13: return o.textureSlot;
    case 14: return o.type;
    case 15: return PositionHigh(o.x);
    case 16: return PositionLow(o.x);
    case 17: return PositionHigh(o.y);
    case 18: return PositionLow(o.y);
    case 19: return PositionHigh(o.z);
    case 20: return PositionLow(o.z);
    case 21: return o.blend;
    case 22: return o.controlObject;
    default: return o.controlKind;
  }
}

const char* const kColumnNames[kColumns + 1] = {
    "", "repeatU", "repeatV", "material", "normalMode", "gridU", "gridV", "sizeX (high)",
    "sizeX (low)", "sizeY (high)", "sizeY (low)", "sizeZ (high)", "sizeZ (low)", "textureSlot",
    "type", "x (high)", "x (low)", "y (high)", "y (low)", "z (high)", "z (low)", "blend",
    "controlObject", "controlKind"};

}  // namespace

void WriteObjectPart(const ObjectRecord* objects, int objectCount, std::string& out,
                     const int extraAfter[3]) {
  AppendNumber(out, objectCount);
  out += '\n';
  // One line holds the same field of all objects, so two objects with repeatU 1 and 4 give "1,4,"
  // as the first column. An empty scene still writes its 23 line ends.
  for (int c = 1; c <= kColumns; ++c) {
    for (int o = 0; o < objectCount; ++o) AppendNumber(out, ColumnValue(objects[o], c));
    out += '\n';
    if (c >= 21) out.append(static_cast<size_t>(extraAfter[c - 21]), '\n');
  }
}

void WriteModifierLines(const ModifierStack* stacks, int objectCount, std::string& out) {
  for (int o = 0; o < objectCount; ++o) {
    const ModifierStack& stack = stacks[o];
    // Clamped so that the loop stays inside the array and the reader's bound of kMaxModifiers
    // accepts the count.
    const int count = stack.count <= kMaxModifiers ? stack.count : kMaxModifiers;
    AppendNumber(out, count);
    for (int k = 0; k < count; ++k) {
      const ModifierRecord& m = stack.modifiers[k];
      AppendNumber(out, m.mx);
      AppendNumber(out, m.my);
      AppendNumber(out, m.mz);
      AppendNumber(out, m.p2);
      AppendNumber(out, m.p1);
      AppendNumber(out, m.kind);
    }
    out += '\n';
  }
}

void WriteClonePart(const Project& p, std::string& out) {
  for (int s = 0; s < p.sceneCount && s < kMaxScenes; ++s) {
    for (int o = 0; o < p.objectCount[s]; ++o) {
      const CloneRecord& c = p.scenes.clones[s][o];
      AppendNumber(out, c.cloneCount);
      AppendNumber(out, c.cloneType);
      AppendNumber(out, c.coeff1);
      AppendNumber(out, c.coeff2);
    }
    out += '\n';
  }
}

namespace {

// A scene's objects and modifier stacks as a file stores them: the generated copies of every
// clone master blanked.
struct BlankedScene {
  // Full-size arrays, of which BlankGeneratedClones fills only the first objectCount entries; the
  // writers get the same count and read no further.
  ObjectRecord objects[kObjectSlots];
  ModifierStack stacks[kObjectSlots];
};

// Copies the scene, then blanks the objects that follow each master: one at index 2 with
// cloneCount 3 covers 3, 4 and 5, cut at the scene's count. The masters' clone records and
// modifier counts are read from p, not from out, so a master that is itself a blanked copy still
// counts with its original values.
void BlankGeneratedClones(const Project& p, int s, BlankedScene& out) {
  const int count = p.objectCount[s];
  std::copy(p.scenes.objects[s], p.scenes.objects[s] + count, out.objects);
  std::copy(p.scenes.stacks[s], p.scenes.stacks[s] + count, out.stacks);
  for (int o = 0; o < count; ++o) {
    const CloneRecord& master = p.scenes.clones[s][o];
    const int masterModifiers = p.scenes.stacks[s][o].count;
    // Copies beyond the scene's object count are not the master's: the expansion never writes
    // past it, and neither does this.
    for (int j = o + 1; j <= o + master.cloneCount && j < count; ++j) {
      ObjectRecord& copy = out.objects[j];
      // Clone type 6 copies only the modifiers, never the record: its copies' records are their
      // own (the expansion would not rebuild them), so they are stored as they are.
      if (master.cloneType != 6) {
        // controlObject and controlKind are not reset, so a copy keeps its own values of these two
        // in the file.
        copy.x = copy.y = copy.z = 0;
        copy.sizeX = copy.sizeY = copy.sizeZ = 0;
        copy.type = copy.gridU = copy.gridV = copy.repeatU = copy.repeatV = 0;
        copy.material = copy.textureSlot = copy.blend = copy.normalMode = 0;
      }
      ModifierStack& stack = out.stacks[j];
      // Only as many records as the master has are cleared. A copy with another modifier count
      // keeps that count and its later records: with 2 in the master and 3 in the copy, the third
      // survives.
      for (int k = 0; k < masterModifiers && k < kMaxModifiers; ++k) stack.modifiers[k] = ModifierRecord{};
      if (stack.count == masterModifiers) stack.count = 0;
    }
  }
}

}  // namespace

void WriteGeometryBlock(const Project& p, int cloneScene, std::string& out, GeometryForm form) {
  const int sceneCount = p.sceneCount <= kMaxScenes ? p.sceneCount : kMaxScenes;
  std::unique_ptr<BlankedScene> blanked;
  // Without a valid cloneScene no buffer is made. The lambdas below touch blanked only when s
  // equals cloneScene, and s stays within 0..kMaxScenes - 1, so it exists by then.
  if (cloneScene >= 0 && cloneScene < kMaxScenes) {
    blanked = std::make_unique<BlankedScene>();
    BlankGeneratedClones(p, cloneScene, *blanked);
  }
  const auto objects = [&](int s) { return s == cloneScene ? blanked->objects : p.scenes.objects[s]; };
  const auto stacks = [&](int s) { return s == cloneScene ? blanked->stacks : p.scenes.stacks[s]; };
  AppendNumber(out, sceneCount);
  out += '\n';
  const int extra[3] = {1, 1, 1};
  for (int s = 0; s < sceneCount; ++s) WriteObjectPart(objects(s), p.objectCount[s], out, extra);
  if (form == GeometryForm::Pack) out += '\n';
  for (int s = 0; s < sceneCount; ++s) {
    WriteModifierLines(stacks(s), p.objectCount[s], out);
    out += '\n';
  }
  if (form == GeometryForm::Header) {
    out += "0};\n";
    return;
  }
  out += "\nclones\n";
  WriteClonePart(p, out);
}

bool ReadObjectPart(TextReader& r, SceneStage& scene, const What& where) {
  int32_t count = 0;
  if (!r.Bounded(count, 0, kMaxObjects, What(where, ": object count"))) return false;
  scene.objectCount = static_cast<uint8_t>(count);
  scene.objects.assign(static_cast<size_t>(count), ObjectRecord{});
  // Columns hold one value per object; the pairs of the 16-bit fields are combined afterwards.
  int32_t high[kMaxObjects] = {};
  for (int c = 1; c <= kColumns; ++c) {
    for (int o = 0; o < count; ++o) {
      int32_t v = 0;
      const What object(where, ", object ", o);
      if (!r.Number(v, What(What(object, ": "), kColumnNames[c]))) return false;
      ObjectRecord& ob = scene.objects[static_cast<size_t>(o)];
      // Byte fields keep the low 8 bits: 256 is stored as 0, -1 as 255.
      const uint8_t b = static_cast<uint8_t>(v);
      switch (c) {
        case 1: ob.repeatU = b; break;
        case 2: ob.repeatV = b; break;
        case 3: ob.material = b; break;
        case 4: ob.normalMode = b; break;
        case 5: ob.gridU = b; break;
        case 6: ob.gridV = b; break;
        // The high part waits here until the next column brings the low part of the same field, so
        // a high column has to come directly before its low column.
        case 7: case 9: case 11: case 15: case 17: case 19: high[o] = v; break;
        case 8: ob.sizeX = SizeFrom(high[o], v); break;
        case 10: ob.sizeY = SizeFrom(high[o], v); break;
        case 12: ob.sizeZ = SizeFrom(high[o], v); break;
        case 13: ob.textureSlot = b; break;
        case 14: ob.type = b; break;
        case 16: ob.x = PositionFrom(high[o], v); break;
        case 18: ob.y = PositionFrom(high[o], v); break;
        case 20: ob.z = PositionFrom(high[o], v); break;
        case 21: ob.blend = b; break;
        case 22: ob.controlObject = b; break;
        default: ob.controlKind = b; break;
      }
    }
  }
  return true;
}

bool ReadModifierLines(TextReader& r, SceneStage& scene, const What& where) {
  scene.stacks.assign(scene.objectCount, ModifierStack{});
  for (int o = 0; o < scene.objectCount; ++o) {
    const What at(where, ", object ", o);
    int32_t count = 0;
    if (!r.Bounded(count, 0, kMaxModifiers, What(at, ": modifier count"))) return false;
    ModifierStack& stack = scene.stacks[static_cast<size_t>(o)];
    stack.count = static_cast<uint8_t>(count);
    for (int k = 0; k < count; ++k) {
      ModifierRecord& m = stack.modifiers[k];
      const What mod(at, ", modifier ", k);
      if (!r.Short(m.mx, What(mod, ": x")) || !r.Short(m.my, What(mod, ": y")) ||
          !r.Short(m.mz, What(mod, ": z")) || !r.Short(m.p2, What(mod, ": p2")) ||
          !r.Short(m.p1, What(mod, ": p1")) || !r.Byte(m.kind, What(mod, ": kind")))
        return false;
    }
  }
  return true;
}

bool ReadGeometryBlock(TextReader& r, GeometryStage& stage) {
  stage.clonesRead = false;
  int32_t sceneCount = 0;
  if (!r.Bounded(sceneCount, 1, kMaxScenes, "geometry: scene count")) return false;
  stage.sceneCount = static_cast<uint8_t>(sceneCount);
  for (int s = 0; s < sceneCount; ++s)
    if (!ReadObjectPart(r, stage.scenes[s], What("geometry: scene ", s))) return false;
  for (int s = 0; s < sceneCount; ++s)
    if (!ReadModifierLines(r, stage.scenes[s], What("modifiers: scene ", s))) return false;
  r.SkipWhite();
  if (!r.StartsWith("clones")) return true;
  r.pos += 6;
  for (int s = 0; s < sceneCount; ++s) {
    SceneStage& scene = stage.scenes[s];
    scene.clones.assign(scene.objectCount, CloneRecord{});
    const What inScene("clones: scene ", s);
    for (int o = 0; o < scene.objectCount; ++o) {
      CloneRecord& c = scene.clones[static_cast<size_t>(o)];
      const What at(inScene, ", object ", o);
      if (!r.Byte(c.cloneCount, What(at, ": count")) || !r.Byte(c.cloneType, What(at, ": type")) ||
          !r.Short(c.coeff1, What(at, ": coeff1")) || !r.Short(c.coeff2, What(at, ": coeff2")))
        return false;
    }
  }
  stage.clonesRead = true;
  return true;
}

// s must be a valid scene index: ReadSceneLayerText limits it, and CommitGeometry counts up to a
// sceneCount that was bounded on reading.
void CommitScene(const SceneStage& stage, int s, Project& p) {
  const int count = stage.objectCount;
  p.objectCount[s] = stage.objectCount;
  for (int o = 0; o < count; ++o) {
    p.scenes.objects[s][o] = stage.objects[static_cast<size_t>(o)];
    const ModifierStack& from = stage.stacks[static_cast<size_t>(o)];
    ModifierStack& to = p.scenes.stacks[s][o];
    to.count = from.count;
    std::copy(from.modifiers, from.modifiers + from.count, to.modifiers);
  }
  // An empty clone vector differs in size from a scene with objects, so when no clone records were
  // read the project's stay in place.
  if (stage.clones.size() == static_cast<size_t>(count))
    std::copy(stage.clones.begin(), stage.clones.end(), p.scenes.clones[s]);
}

void CommitGeometry(const GeometryStage& stage, Project& p) {
  p.sceneCount = stage.sceneCount;
  // Scenes from the new sceneCount on keep their old records in the tables.
  for (int s = 0; s < stage.sceneCount; ++s) CommitScene(stage.scenes[s], s, p);
}

// ---- material line ------------------------------------------------------------------------------

void WriteMaterialLine(const MaterialRecord& m, std::string& out, std::string_view namePrefix) {
  const DeviceMaterial& d = m.material;
  const ColorValue* colours[3] = {&d.diffuse, &d.specular, &d.ambient};
  for (const ColorValue* c : colours) {
    // 1.0 is written as 64, and 0.51 (32.64 after scaling) as 32, which reads back as 0.5.
    AppendNumber(out, TruncateToInt(c->r * 64.0));
    AppendNumber(out, TruncateToInt(c->g * 64.0));
    AppendNumber(out, TruncateToInt(c->b * 64.0));
  }
  AppendNumber(out, TruncateToInt(d.power));
  AppendNumber(out, m.displaceSlot);
  AppendNumber(out, m.displaceDepth);
  AppendNumber(out, m.stage1Type);
  AppendNumber(out, m.stage1Slot);
  AppendNumber(out, m.stage2Type);
  AppendNumber(out, m.stage2Slot);
  out += namePrefix;
  // The bound stops at the array's end when the name fills it without a terminating zero.
  out.append(m.materialName, strnlen(m.materialName, sizeof m.materialName));
  out += ";\n";
}

// All 16 numbers and the name land in locals first, so m changes only after the whole line has
// parsed.
bool ReadMaterialLine(TextReader& r, MaterialRecord& m, const What& where) {
  int32_t v[16];
  static const char* const names[16] = {
      "diffuse red", "diffuse green", "diffuse blue", "specular red", "specular green",
      "specular blue", "ambient red", "ambient green", "ambient blue", "power", "displacement map",
      "displacement depth", "stage-1 type", "stage-1 slot", "stage-2 type", "stage-2 slot"};
  for (int i = 0; i < 16; ++i) {
    // The map is a texture slot number: another value would index past the slots.
    const What named(where, ": ");
    const What field(named, names[i]);
    const bool ok = i == 10 ? r.Bounded(v[i], 0, 255, field) : r.Number(v[i], field);
    if (!ok) return false;
  }
  if (!r.Literal("mname=", where)) return false;
  // A name ends on its own line: the header export puts it in a line comment.
  const size_t semi = r.text.find(';', r.pos);
  // With no line feed left, lf is npos, which is not below semi, so a last line without one
  // passes. With no semicolon at all, TextUntil below reports the error.
  const size_t lf = r.text.find('\n', r.pos);
  if (semi != std::string_view::npos && lf < semi)
    return r.Fail(What(where, ": no \";\" ends the name on its line"));
  char name[kMaterialNameBytes];
  if (!r.TextUntil(';', name, sizeof name, What(where, ": name"))) return false;
  r.pos += 1;  // the ";"
  if (r.StartsWith("\n")) r.pos += 1;

  DeviceMaterial& d = m.material;
  ColorValue* colours[3] = {&d.diffuse, &d.specular, &d.ambient};
  for (int c = 0; c < 3; ++c) {
    colours[c]->r = static_cast<float>(v[c * 3] / 64.0);
    colours[c]->g = static_cast<float>(v[c * 3 + 1] / 64.0);
    colours[c]->b = static_cast<float>(v[c * 3 + 2] / 64.0);
  }
  d.power = static_cast<float>(v[9]);
  m.displaceSlot = v[10];
  m.displaceDepth = v[11];
  m.stage1Type = static_cast<uint8_t>(v[12]);
  m.stage1Slot = static_cast<uint8_t>(v[13]);
  m.stage2Type = static_cast<uint8_t>(v[14]);
  m.stage2Slot = static_cast<uint8_t>(v[15]);
  // The buffer is zero-filled behind the name, so nothing of a longer old name remains.
  std::memcpy(m.materialName, name, sizeof name);
  return true;
}

// ---- camera block -----------------------------------------------------------------------------

void WriteCameraBlock(const CameraSlots& cameras, std::string& out, bool withTitle) {
  if (withTitle) out += "camera_\n";
  for (int s = 0; s < kStoredCameraSlotCount; ++s) {
    const double* c = cameras.slots[s];
    AppendNumber(out, TruncateToInt(c[kCamZoom] * 64));
    for (int k = kCamEyeX; k <= kCamAimZ; ++k) AppendNumber(out, TruncateToInt(c[k]));
    // Two decimals survive: 0.257 is written as 25 and read back as 0.25.
    AppendNumber(out, TruncateToInt(c[kCamRoll] * 100));
    out += '\n';
  }
}

bool ReadCameraBlock(TextReader& r, CameraSlots& cameras) {
  if (!r.Literal("camera_", "cameras", true)) return false;
  // A slot's eight numbers are read before the slot is changed, but slots before a failing one are
  // already overwritten, which is why the caller needs a staging copy.
  for (int s = 0; s < kStoredCameraSlotCount; ++s) {
    int32_t v[8];
    const What at("cameras: slot ", s);
    for (int k = 0; k < 8; ++k)
      if (!r.Number(v[k], at)) return false;
    double* c = cameras.slots[s];
    c[kCamZoom] = v[0] / 64.0;
    // Zoom is written first, so v[1 + k] fits only while kCamEyeX is 0 and eye and aim fill six
    // consecutive indexes.
    for (int k = kCamEyeX; k <= kCamAimZ; ++k) c[k] = v[1 + k];
    c[kCamRoll] = v[7] * 0.01;
  }
  return true;
}

}  // namespace terra

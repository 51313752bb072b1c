#pragma once
// The text blocks shared by the complex pack, the scene layer and material files, undo snapshots
// and the C header export: the geometry block (scenes, objects, modifier stacks, clones), the
// material line and the camera block.
//
// The text conventions: every number is decimal text followed by one comma, one record or column
// per line, line-feed line ends. Reals are scaled and truncated (colours x 64, zoom x 64, roll
// x 100). A 16-bit size v is written as v / 256 and v - 256 * (v / 256) (both truncating toward
// zero, the low part carrying the sign); a 16-bit position as the high and low byte of v + 32768.
//
// Readers are positional and bounded: they read the numbers in the written order (white space,
// so the layout's empty lines, is skipped before each) and stop at the first thing that does not
// fit, with a message naming it. They read into the records they are given; callers hand them a
// staging copy and commit it only when the whole file made sense.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/project.h"
#include "persist/text_reader.h"

namespace terra {


// Appends v and its comma.
void AppendNumber(std::string& out, int64_t v);
// Real to integer by truncation toward zero, saturating at the 32-bit range (NaN gives 0).
int32_t TruncateToInt(double v);

// ---- geometry block ---------------------------------------------------------------------------

enum class GeometryForm {
  Pack,    // the complex pack: object parts, LF, modifier parts, LF, "clones" LF, clone part
  Header,  // the header's geo array: no LF before the modifier part, which ends with "0};" LF;
           // the clone part is then written separately as clones_data
};

// All scenes 0 .. sceneCount - 1. In scene cloneScene (the current scene of a save or an export;
// -1 for none) the generated copies of every clone master are written blanked (the expansion
// rebuilds them from the master), so that a file stores masters only; the project keeps them.
void WriteGeometryBlock(const Project& project, int cloneScene, std::string& out,
                        GeometryForm form = GeometryForm::Pack);
// The clone part alone: four numbers per object (count, type, coeff1, coeff2), LF after each scene.
void WriteClonePart(const Project& project, std::string& out);

// One scene's pieces, shared with the scene layer file, over a scene's rows of the tables.
// The object count line and the 23 column lines; extraAfter[0..2] line feeds follow columns 21,
// 22 and 23.
void WriteObjectPart(const ObjectRecord* objects, int objectCount, std::string& out,
                     const int extraAfter[3]);
// Per object: the modifier count and six numbers per modifier, LF after the object.
void WriteModifierLines(const ModifierStack* stacks, int objectCount, std::string& out);

// A scene as read, before it is committed: only the objects the file holds.
struct SceneStage {
  uint8_t objectCount = 0;
  std::vector<ObjectRecord> objects;  // objectCount entries, every field read
  std::vector<ModifierStack> stacks;  // count and modifiers 0 .. count - 1 read
  std::vector<CloneRecord> clones;    // filled when the clone part is read
};

// Reads the object part of one scene (count, then 23 columns).
bool ReadObjectPart(TextReader& r, SceneStage& scene, const What& where);
bool ReadModifierLines(TextReader& r, SceneStage& scene, const What& where);

struct GeometryStage {
  uint8_t sceneCount = 0;
  SceneStage scenes[kMaxScenes];
  bool clonesRead = false;  // packs from before clone records have no clone part
};

// Reads a whole geometry block. The clone part is read when "clones" follows the modifier part.
bool ReadGeometryBlock(TextReader& r, GeometryStage& stage);
// Puts a read block into the project: scene and object counts, the objects, their modifier counts
// and modifiers (records beyond a stack's count keep theirs), the clone records when read.
void CommitGeometry(const GeometryStage& stage, Project& project);
// One scene of a stage into scene s (the scene layer file).
void CommitScene(const SceneStage& stage, int s, Project& project);

// ---- material line ------------------------------------------------------------------------------

// 16 numbers, then namePrefix ("mname=", or "//mname=" in the header), the name, ";" LF.
void WriteMaterialLine(const MaterialRecord& m, std::string& out,
                       std::string_view namePrefix = "mname=");
// Reads one line from the reader's position; ends after the name's ";" (and its LF if present).
bool ReadMaterialLine(TextReader& r, MaterialRecord& m, const What& where);

// ---- camera block -----------------------------------------------------------------------------

// "camera_" LF, then slots 0..253: zoom x 64, eye x, y, z, aim x, y, z, roll x 100.
void WriteCameraBlock(const CameraSlots& cameras, std::string& out, bool withTitle = true);
// Reads slots 0..253 after "camera_".
bool ReadCameraBlock(TextReader& r, CameraSlots& cameras);

}  // namespace terra

#pragma once
// Scene objects: the object, clone and modifier records and the tables that hold them for all
// 64 scenes. Nothing here is a mesh: meshes are rebuilt from these records on every frame
// (geometry/mesh_builder.h). The per-scene object counts live beside the tables in Project
// (model/project.h); the selections belong to the editing session (app/session.h).
#include <cstdint>

namespace terra {

constexpr int kMaxScenes = 64;

constexpr int kObjectSlots = 256;  // per scene; slot 255 is never used, 254 is the radius aid's
constexpr int kMaxObjects = 255;   // objectCount 255 is a full scene
constexpr int kMaxModifiers = 64;
constexpr int kMaxGrid = 255;      // gridU and gridV are bytes

enum ObjectType : uint8_t {
  kTypeSphere = 0,
  kTypeTube = 1,
  kTypeCylinder = 2,
  kTypeTank = 3,
  kTypeFlat = 4,
  kTypeLandscape = 5,
  kTypeLandscapeOnSphere = 6,
  kTypeLandscapeOnTube = 7,
  kTypeCube = 8,
  kTypeLandscapeOnCubePlus = 9,
  kTypeLandscapeOnCubeMinus = 10,
  kTypeProstprocessor = 11,
  kTypeClearZBuffer = 12,
  kTypeTorus = 13,
  kTypeLandscapeOnTorus = 14,
  kTypeSun = 15,
  kTypeLamp = 16,
  kTypeTubeWithLoft = 17,
  kTypeTubeWithLoft2 = 18,
  kTypeCopyToTexture = 19,
  kTypeRenderScene = 20,
  kTypeFog = 21,
  kTypeSprite = 22,
  kTypeHemisphere = 23,
  kTypeCalcTexture = 24,
  kTypeSetTexFilter = 25,
  kTypeSetShadeMode = 26,
  kTypeMarker = 27,
};
constexpr int kObjectTypeCount = 28;

// The creating menu command's text of each type ("sphere" .. "marker"); "" outside 0..27.
const char* ObjectTypeLabel(int type);
// Types that build a mesh the renderer draws (the actions and layers build none).
bool TypeHasMesh(int type);
// Types whose surface is displaced by the material's height map.
bool TypeIsHeightMapped(int type);
// The six-face boxes, built face by face.
inline bool TypeIsSixFace(int type) { return type >= kTypeCube && type <= kTypeLandscapeOnCubeMinus; }

struct ObjectRecord {
  int16_t x = 0;  // position in 1/64 units; special objects: parameters 1..3
  int16_t y = 0;
  int16_t z = 0;
  int16_t sizeX = 64;  // radius or half extent in 1/64 units; lamp: range; fog: start
  int16_t sizeY = 64;  // lamp: linear attenuation x 64; fog: end
  int16_t sizeZ = 64;  // lamp: quadratic attenuation x 64
  uint8_t type = 0;
  uint8_t gridU = 32;  // grid columns
  uint8_t gridV = 32;  // grid rows
  uint8_t repeatU = 1;
  uint8_t repeatV = 1;
  uint8_t material = 0;
  uint8_t textureSlot = 0;
  uint8_t blend = 0;         // 0..6
  uint8_t normalMode = 0;    // 0..5: "nrml: -1", "nrml: 0", "nrml: 1", "nrml: -1*", "nrml: 1*", "nrml:unv"
  uint8_t controlObject = 0; // slot in the same scene
  uint8_t controlKind = 0;   // 0 none, 1 local ("*locCS"), 2 global ("*glCS")
  bool operator==(const ObjectRecord&) const = default;
};

// A fresh object of a creating command: the record's creation values, the texture slot left as
// the slot held it.
ObjectRecord CreationRecord(uint8_t type, uint8_t textureSlot);

struct CloneRecord {
  uint8_t cloneType = 0;   // 0..15
  uint8_t cloneCount = 0;  // copies in the slots after the master
  int16_t coeff1 = 0;
  int16_t coeff2 = 0;      // clone types drawing random numbers seed with it
  bool operator==(const CloneRecord&) const = default;
};

enum ModifierKind : uint8_t {
  kModBreath = 0,
  kModLimiter = 1,
  kModTwistX = 2, kModTwistY = 3, kModTwistZ = 4,
  kModBendX = 5, kModBendY = 6, kModBendZ = 7,
  kModRotateX = 8, kModRotateY = 9, kModRotateZ = 10,
  kModGlobalRotateX = 11, kModGlobalRotateY = 12, kModGlobalRotateZ = 13,
  kModGlobalFlipX = 14, kModGlobalFlipY = 15, kModGlobalFlipZ = 16,
  kModZoom = 17,
  kModExtract = 18,
  kModGlobalXyz = 19,
  kModGlobalX = 20, kModGlobalY = 21, kModGlobalZ = 22,
  kModTrapezeX = 23, kModTrapezeY = 24, kModTrapezeZ = 25,
  kModSkewX = 26, kModSkewY = 27, kModSkewZ = 28,
  kModSinBendX = 29, kModSinBendY = 30, kModSinBendZ = 31,
  kModErchInBottle = 32, kModErchInBottle2 = 33,
  kModMove = 34,
  kModWaves1 = 35, kModWaves2 = 36,
  kModGlobalWaves = 37, kModGlobalRadialWaves = 38,
  kModSelectAdd = 39, kModSelectSubtract = 40, kModSelectAll = 41, kModSelectRemove = 42,
  kModSelectInvert = 43, kModSelectNoise = 44, kModSelectNew = 45,
  kModTexRotate = 46,
  kModWavesUV = 47, kModRadialWaves = 48, kModRadialWavesZoom = 49,
  kModWavesU = 50, kModWavesV = 51,
  kModMapXY = 52, kModMapXZ = 53, kModMapYZ = 54,
  kModTexZoom = 55, kModTexMove = 56,
  kModEmpty = 57,
  kModAnimaSpeed = 58, kModAnimaPhase = 59,
  kModAnimaSin = 60, kModAnimaAbsSin = 61, kModAnimaCycle = 62,
  kModTimeSpeed = 63,
};
constexpr int kModifierKindCount = 64;

// The menu text of a modifier kind as the kinds are meant; "" outside 0..63.
const char* ModifierKindLabel(int kind);

struct ModifierRecord {
  int16_t mx = 0;  // centre x, or first parameter ("x" box)
  int16_t my = 0;  // centre y ("y" box)
  int16_t mz = 0;  // centre z ("z" box)
  int16_t p2 = 0;  // radius or second parameter
  int16_t p1 = 0;  // amount or first parameter
  uint8_t kind = 0;
  bool operator==(const ModifierRecord&) const = default;
};

struct ModifierStack {
  uint8_t count = 0;  // 0..64
  ModifierRecord modifiers[kMaxModifiers];
  bool operator==(const ModifierStack&) const = default;
};

// The object, clone and modifier tables of all scenes, indexed [scene][slot]. About 13 MB:
// allocate it on the heap (std::make_unique<SceneTables>()).
struct SceneTables {
  ObjectRecord objects[kMaxScenes][kObjectSlots];
  CloneRecord clones[kMaxScenes][kObjectSlots];
  ModifierStack stacks[kMaxScenes][kObjectSlots];
  bool operator==(const SceneTables&) const = default;
};

}  // namespace terra

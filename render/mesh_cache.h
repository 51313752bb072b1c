#pragma once
// Meshes kept from frame to frame. A frame builds every object again from its record and stacks;
// a build whose inputs are all as they were at the object's last build gives the same bytes, so
// those vertices are drawn again instead. A build reads:
//   - the records and modifier stacks of the object and of every object its control chain visits
//     (clone copies included, as the expansion left them), compared field by field with copies
//     taken when the scene was last drawn, each slot with a version that changes with it;
//   - the camera, its derived rotation and the view mode, compared bit for bit;
//   - the animation time, when a stack of the chain holds an animating modifier;
//   - for the height-mapped types, the material's displacement slot and depth, the slot's type
//     and the device texture with its version (which changes with every write into it);
//   - for "tube with loft (2)" with a single row, the loft tilt an earlier build left.
// What a build leaves besides its vertices (the time speed; the loft tilt) is kept with them and
// handed on when they are drawn again, as a build would.
//
// An object is kept once per place it is drawn from: each quarter of the four views, each layer,
// picking and scene captures build it with their own cameras.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "geometry/mesh_builder.h"

namespace terra {

struct MeshPlace {
  int nesting = 0;  // scene captures running (a capture draws frames inside a frame)
  int view = 0;     // quarter 0..3 of the four views (0 in one view); + 4 when picking
  int layer = 0;    // the frame's layer (0 without layers)
  int scene = 0;
  int object = 0;
  uint64_t Key() const;
};

// The displacement a height-mapped object reads, as the mesh builder looks it up.
struct HeightInput {
  int32_t slot = -1, depth = 0, slotType = 0;
  const DeviceTexture* texture = nullptr;
  uint64_t version = 0;
  bool operator==(const HeightInput&) const = default;
};

struct CachedMesh {
  bool valid = false;
  // Made from:
  double camera[kCameraFields] = {};
  ViewRotation rotation;
  int32_t viewMode = 0;
  bool timeDependent = false;
  double animTime = 0;
  bool heightMapped = false;
  HeightInput height;
  LoftTiltUse tilt;
  double tiltIn = 0;
  std::vector<uint8_t> chain;        // the objects whose records and stacks the build read
  std::vector<uint32_t> chainVersion;
  // Made:
  std::unique_ptr<MeshVertex[]> vertices;
  int64_t capacity = 0;
  int32_t triangleCount = 0;
  int32_t timeSpeed = 256;
  double tiltOut = 0;
  uint64_t lastUsed = 0;
};

// Copies of one scene's records and stacks as last drawn, each slot with its version.
struct SceneCopy {
  ObjectRecord objects[kObjectSlots];
  ModifierStack stacks[kObjectSlots];
  uint32_t version[kObjectSlots] = {};
};

struct MeshCache {
  // Vertex bytes kept at most. An object that does not fit is built where it is drawn, as it
  // would be without the cache; 0 keeps nothing, so every object is built in draw order.
  size_t budgetBytes = size_t{1} << 30;
  size_t bytes = 0;
  uint64_t frame = 0;  // top-level views drawn (or picked); entries unused in one may be dropped
  // Objects built since the counter was last zeroed.
  int built = 0;

  std::unique_ptr<SceneCopy> scenes[kMaxScenes];
  uint32_t nextVersion = 0;
  std::unordered_map<uint64_t, std::unique_ptr<CachedMesh>> entries;

  // Builders for the objects built side by side, without vertex buffers of their own.
  std::mutex spareLock;
  std::vector<std::unique_ptr<MeshBuilder>> spare;
};

// Compares the scene's records and stacks with their copies, giving each changed slot a new
// version. Called before a scene's objects are built (after its clone expansion).
void ObserveScene(MeshCache& c, const SceneTables& tables, int scene);

// The entry for the place, made empty when it is new.
CachedMesh& EntryAt(MeshCache& c, const MeshPlace& place);
// Whether the entry's vertices are what a build of the object with env would give now.
bool StillValid(const MeshCache& c, const CachedMesh& m, const SceneTables& tables, int scene,
                int object, const MeshEnvironment& env, double loftTilt);
// Makes room for the object's vertices in the entry within the budget (dropping entries not used
// in this view if need be); false when it cannot be kept.
bool Reserve(MeshCache& c, CachedMesh& m, int64_t vertices);
// Records what the build is made from (before the build: the inputs as they stand now).
void RecordInputs(const MeshCache& c, CachedMesh& m, const SceneTables& tables, int scene,
                  int object, const MeshEnvironment& env, double loftTilt);
// Records what a build into m.vertices left in b.
void RecordResult(CachedMesh& m, const MeshBuilder& b);

// Drops every kept mesh (the next frame builds everything).
void ClearMeshes(MeshCache& c);

}  // namespace terra

#pragma once
// The mesh builder: an object's record, primitive formula and modifier stacks become a grid of
// camera-space points with normals and texture coordinates, cut into a triangle list that the
// device draws without any further transform. Nothing is kept between objects except the loft
// tilt and the time speed, as the renderer expects.
#include <cstdint>
#include <memory>

#include "geometry/camera.h"
#include "geometry/modifiers.h"
#include "model/scene.h"
#include "device/device_ops.h"  // MeshVertex

namespace terra {

struct SlotTextures;
struct TextureSlot;

constexpr int kGridVertices = 65536;  // a 255 x 255 grid has 256 x 256 points
constexpr int kSelectionBytes = 65536;
// The largest grid of a six-face box: every stored object builds whole.
constexpr int kVertexCapacity = kMaxGrid * kMaxGrid * 36;

// One grid point: camera-space position and normal in the device's order (x', z', y').
struct GridVertex {
  double px, py, pz;
  double u, v;
  double nx, ny, nz;
};

// Where a height-mapped object finds its displacement: the material's map slot and depth. The
// material table belongs to the renderer, which installs the lookup; without one, every height
// is 0 and the depth 0.
struct DisplacementLookup {
  const void* user = nullptr;
  void (*get)(const void* user, int material, int32_t* slot, int32_t* depth) = nullptr;
};

// A height map's picture that the caller holds locked: level 0's bits, pitch and size.
struct LockedHeightMap {
  const uint8_t* bits = nullptr;  // null: not locked by the caller
  int pitch = 0;
  int size = 0;
};

// What one frame gives every build.
struct MeshEnvironment {
  double camera[kCameraFields] = TERRA_START_CAMERA;  // eye, aim, roll, zoom
  ViewRotation rotation;  // SetupCamera(camera)
  int32_t viewMode = 0;   // 0 normal, 1 up view, 2 bottom view
  double animTime = 0;
  // Height maps read the device textures of ordinary slots (the slots say which are render targets).
  const TextureSlot* slots = nullptr;  // kTextureSlotCount, the project's
  const SlotTextures* textures = nullptr;
  DisplacementLookup displacement;
  // Per texture slot (kTextureSlotCount), pictures the caller has locked for the builds: a build
  // reads those texels instead of locking the texture itself, so builds can run side by side
  // (a texture takes one lock at a time). Null: every build locks its own.
  const LockedHeightMap* lockedHeights = nullptr;
};

// The camera, its rotation and the view mode; the caller adds the time and the texture and
// material lookups.
MeshEnvironment EnvironmentFor(const double camera[kCameraFields], int32_t viewMode);

struct GridJob;  // the point loop's working set (geometry/mesh_builder.cpp)
struct GridJobDeleter {
  void operator()(GridJob* job) const;
};

struct MeshBuilder {
  // Without its own vertex buffer a builder can only build into a caller's (BuildObjectMeshInto):
  // the buffer holds the largest object (some 84 MB), which builders working side by side need not.
  explicit MeshBuilder(bool withVertexBuffer = true);

  std::unique_ptr<GridVertex[]> grid;      // kGridVertices, row x (columns + 1) + column
  std::unique_ptr<MeshVertex[]> vertices;  // kVertexCapacity, or null
  std::unique_ptr<uint8_t[]> selection;    // kSelectionBytes, row x 256 + column
  int32_t vertexCount = 0;    // of the object built last
  int32_t triangleCount = 0;
  int32_t rows = 0, columns = 0;  // of the grid built last
  int32_t face = 0;               // face counter, six-face types
  // Tilt of the "tube with loft (2)" rings: its last row keeps the value last computed, also
  // from an earlier build.
  double loftTilt = 0;
  // Reset to 256 before every object; modifier kind 63 sets it. The renderer takes it after each
  // build for the time of the next frame.
  int32_t timeSpeed = 256;

  // Rows of a grid may be computed on up to this many threads of the process's pool (never more
  // than its budget); the grid is the same bits for any count. One thread (the caller's) unless
  // set.
  void SetThreads(int threads);
  int Threads() const;
  int threads = 1;
  std::unique_ptr<GridJob, GridJobDeleter> job;
};

// Builds object `object` of scene `scene` into the vertex buffer.
void BuildObjectMeshAt(MeshBuilder& b, const SceneTables& tables, int scene, int object,
                       const MeshEnvironment& env);
// The same build into `out`, which holds at least MeshVertexCount(the object's record) vertices.
void BuildObjectMeshInto(MeshBuilder& b, const SceneTables& tables, int scene, int object,
                         const MeshEnvironment& env, MeshVertex* out);
// The vertices a build of the object writes: 0 for the types that build no mesh and for grids
// that cannot be built.
int64_t MeshVertexCount(const ObjectRecord& o);

// How a build uses the loft tilt that "tube with loft (2)" carries from build to build: whether
// it reads the value an earlier build left (a single row with keys to tilt by) and whether it
// leaves one of its own. Other types neither read nor write it.
struct LoftTiltUse {
  bool reads = false;
  bool writes = false;
};
LoftTiltUse LoftTiltUseOf(const ObjectRecord& o, const ModifierStack& own);
// Fills the grid of the object (the point loop, then the normals) with b.rows x b.columns cells.
void BuildGrid(MeshBuilder& b, const SceneTables& tables, int scene, int object,
               const MeshEnvironment& env);
// Writes the triangles of the grid into `into` from vertex firstVertex on.
void Triangulate(MeshBuilder& b, MeshVertex* into, int firstVertex);

}  // namespace terra

#pragma once
// The frame renderer: the current scene drawn through the device in one or four views, built
// from layers ("render scene" objects), with the animation clock, the two draw passes, the
// acting object types in their list position, the editor's aids, picking by drawing object numbers
// as colours, and the copy of a finished frame that RenderScene turns into a texture.
//
// All geometry reaches the device in the mesh builder's camera-space order (x', z', y'); the world
// transform stays identity and the view transform is one fixed quarter turn into the device's
// camera space (frame_renderer.cpp says why).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "geometry/camera.h"
#include "geometry/mesh_builder.h"
#include "model/project.h"
#include "device/device_ops.h"
#include "render/mesh_cache.h"

namespace terra {

struct Clock;
struct SlotTextures;
struct TextureWorkspace;

// The toggles the 3D view changes; they belong to the editing session (app/session.h).
struct ViewToggles {
  int32_t quadView = 0;        // 0 one view, 1 four views
  int32_t orthographic = 0;    // nonzero: orthographic projection
  int32_t wireframe = 0;       // 1: wireframe fill
  int32_t hideLights = 0;      // 1: final look (no light markers, no "nrml:unv" objects, no aids)
  int32_t groupIsolation = 0;  // 1: only the current object's control group is drawn
  int32_t linkPick = 0;        // 1: the next pick sets the current object's control object
  int32_t gridMode = 0;        // 0 none, 1 plane y = 0, 2 plane z = 0, 3 plane x = 0
};

// The session's fields the renderer reads and, where a frame or a pick says so, changes.
struct SessionLinks {
  uint8_t* currentScene = nullptr;
  uint8_t* currentObject = nullptr;  // kMaxScenes, per scene
  int32_t* currentModifier = nullptr;
  int32_t* currentCameraSlot = nullptr;
  double* camera = nullptr;  // kCameraFields
  int32_t* viewMode = nullptr;
  ViewToggles* toggles = nullptr;
};

constexpr int kMaxLayers = 255;
// The type no menu command creates: it turns the camera's aim for the rest of the layer.
constexpr uint8_t kTypeNegateAim = 28;

struct RenderLayer {
  int32_t scene = 0;
  int32_t cameraSlot = 0;
};

// The render settings and state of the process.
struct RenderSettings {
  int32_t viewWidth = 1024;
  int32_t viewHeight = 768;
  int32_t timeSpeed = 256;   // 256 = normal; the last mesh build leaves it (modifier kind 63)
  int32_t timeOrigin = 0;    // set by the timeline
  int32_t clockFrozen = 0;   // 1: animTime stands still
  double animTime = 0;
  double frameTick = 0;
  int32_t timelinePlaying = 0;  // the timeline player turns it on; until then frames run no step
  int32_t captureRequest = 0;   // 1: the next frame is copied into the capture buffer
  int32_t captureSlot = 0;
  // Collected each frame; an entry whose object names no camera slot keeps the one it had.
  int32_t layerCount = 0;
  RenderLayer layers[kMaxLayers];
  ViewRotation rotation;  // derived from the camera by SetupCamera
};

// Called once per frame while timelinePlaying is 1 (the timeline player installs it).
struct TimelineHook {
  void* user = nullptr;
  void (*step)(void* user) = nullptr;
};

// What the frames drawn since the counters were last cleared cost: the triangles handed to the
// device and the time spent building meshes. The 3D view shows them; nothing reads them back.
struct FrameStats {
  int64_t triangles = 0;
  int64_t meshNanoseconds = 0;
};

// The largest texture slot: the capture holds a picture of that size.
constexpr int kLargestSlotSize = 2048;
constexpr size_t kCapturePixels = size_t{kLargestSlotSize} * kLargestSlotSize;

struct FrameRenderer {
  RenderSettings settings;

  // Wired once by the composition root.
  Project* project = nullptr;
  SessionLinks session;
  Device* device = nullptr;
  SlotTextures* textures = nullptr;
  TextureWorkspace* textureWork = nullptr;
  Clock* clock = nullptr;               // null: the process clock
  uint32_t* captureBuffer = nullptr;    // kCapturePixels
  TimelineHook timeline;
  FrameStats stats;

  std::unique_ptr<MeshBuilder> builder = std::make_unique<MeshBuilder>();
  // The radius aid builds its wire sphere here, in a record no scene of the project owns.
  std::unique_ptr<SceneTables> scratch;
  // Each object's last mesh per place it is drawn from, drawn again while nothing it is made
  // from has changed; the objects that did change are built side by side before a layer draws.
  MeshCache meshes;
  // The mesh the object step draws: the builder's or a kept one.
  const MeshVertex* drawnVertices = nullptr;
  int32_t drawnTriangles = 0;
  int viewIndex = 0;   // the quarter of the four views being drawn (0 in one view)
  int layerIndex = 0;  // the frame's layer being drawn
  bool picking = false;

  // The scene being drawn (a layer's) and what one layer's meshes are built with.
  int drawScene = 0;
  MeshEnvironment env;
  Viewport viewport;  // as last set by the view layouts
  DeviceLight lights[kMaxLights];  // the light slots; what a pass does not set stays as it was
  // RenderScene draws while a capture is running only once: a scene that regenerates a texture
  // capturing itself would otherwise draw itself without end.
  int captureDepth = 0;
};

// Derives settings.rotation from the session's camera.
void SetupCamera(FrameRenderer& r);
// The 3D view in the session's layout: one frame, or four frames in the quarters.
void DrawView(FrameRenderer& r);
// One complete frame into the current viewport, ending with Present.
void DrawFrame(FrameRenderer& r);
// The objects of r.drawScene with the current camera (inside BeginScene/EndScene).
void DrawScene(FrameRenderer& r);
// Select the object under view pixel (x, y), in the session's layout; return the number read
// there, or -1 when it names no object (the background, 254, 255).
int PickView(FrameRenderer& r, int x, int y);
int PickObject(FrameRenderer& r, int x, int y);

// Builds object `object` of r.drawScene with the layer's environment, or takes its kept mesh
// when nothing it is made from changed (the same bytes); the time speed it leaves is the next
// frame's. The mesh is r.drawnVertices / r.drawnTriangles.
void BuildObject(FrameRenderer& r, int object);
// Builds, on the process's threads, the meshes of r.drawScene that the coming passes draw and
// whose inputs changed since they were kept. Objects whose build depends on what is drawn before
// them in the passes wait to be built where they are drawn.
void PrepareMeshes(FrameRenderer& r);
// The device texture of a slot, or null outside the table or when it has none.
DeviceTexture* SlotTexture(const FrameRenderer& r, int slot);

// Installs RenderScene's drawing into the texture interpreter's hooks.
void InstallSceneCapture(FrameRenderer& r, TextureWorkspace& ws);

}  // namespace terra

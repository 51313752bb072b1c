#include "render/frame_renderer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include "geometry/clones.h"
#include "geometry/modifiers.h"
#include "platform/clock.h"
#include "platform/worker_pool.h"
#include "render/materials_lights.h"
#include "render/object_actions.h"
#include "texgen/texture_program.h"
#include "texgen/texture_upload.h"

namespace terra {

namespace {

constexpr double kTickToTime = 0.0030679618939757347;  // pi / 1024
constexpr uint32_t kFrameClear = 0x787878;
constexpr uint32_t kPickClear = 0xFFFFFF;

Matrix Projection(bool orthographic) {
  Matrix m{};
  if (!orthographic) {
    m.m[0][0] = 1.0f;
    m.m[1][1] = 1.3333334f;
    m.m[2][2] = 1.0012516f;
    m.m[2][3] = 1.0f;
    m.m[3][2] = -0.50031269f;
  } else {
    m.m[0][0] = 0.25f;
    m.m[1][1] = 0.33333334f;
    m.m[2][2] = 0.00090909092f;
    m.m[3][2] = 0.90909094f;
    m.m[3][3] = 1.0f;
  }
  return m;
}

// The camera's rotation takes the aim to camera-space -z' with world y along +y' (that is what
// its roll term is chosen for), and the mesh builder stores its points as (x', z', y'), the order
// the mesh export, the light pass and the aids work in too. Taken literally as the device's
// camera space, that order puts the aim at screen-down on the eye's own plane and world y into
// the depth, so the normal view would never show what the camera aims at. The view transform is
// therefore this one fixed quarter turn, (x', z', y') -> (x', y', -z'): the normal view looks from
// the eye at the aim with world y up the screen, the "up view" (view mode 1) looks straight down
// from above and the "bottom view" (view mode 2) straight up from below. Stored points, light
// vectors and aid lines keep the builder's order; the device carries lights into camera space by
// the same view transform, so lighting, fog depth and the camera-space texture coordinates all
// see the turned space.
Matrix BuilderToCamera() {
  Matrix m{};
  m.m[0][0] = 1.0f;   // x = x'
  m.m[2][1] = 1.0f;   // y = y', stored third
  m.m[1][2] = -1.0f;  // z = -z', stored second: the aim lies ahead
  m.m[3][3] = 1.0f;
  return m;
}

void SetTransforms(Device& d, bool orthographic) {
  d.SetTransform(TransformState::Projection, Projection(orthographic));
  d.SetTransform(TransformState::View, BuilderToCamera());
}

void Displacement(const void* user, int material, int32_t* slot, int32_t* depth) {
  const MaterialRecord& m = static_cast<const MaterialTable*>(user)->materials[material & 0xFF];
  *slot = m.displaceSlot;
  *depth = m.displaceDepth;
}

int EditedScene(const FrameRenderer& r) {
  return std::min<int>(*r.session.currentScene, kMaxScenes - 1);
}

// The layer's meshes see the camera as it is now, rotated as SetupCamera derived it.
void PrepareEnvironment(FrameRenderer& r) {
  r.env = EnvironmentFor(r.session.camera, *r.session.viewMode);
  r.env.rotation = r.settings.rotation;
  r.env.animTime = r.settings.animTime;
  r.env.slots = r.project->slots;
  r.env.textures = r.textures;
  r.env.displacement = {&r.project->materials, Displacement};
}

void SetViewport(FrameRenderer& r, int x, int y, int w, int h) {
  Viewport v;
  v.x = static_cast<uint32_t>(std::max(0, x));
  v.y = static_cast<uint32_t>(std::max(0, y));
  v.width = static_cast<uint32_t>(std::max(0, w));
  v.height = static_cast<uint32_t>(std::max(0, h));
  r.viewport = v;
  r.device->SetViewport(v);
}

// The group filter: with isolation on, only objects controlled by the same object as the one
// current when the pass began, and only when that one is linked at all.
bool InGroup(const FrameRenderer& r, int scene, int began, int object) {
  if (r.session.toggles->groupIsolation != 1) return true;
  const ObjectRecord& ref = r.project->scenes.objects[scene][began];
  return ref.controlKind != 0 && r.project->scenes.objects[scene][object].controlObject == ref.controlObject;
}

void CullByNormalMode(Device& d, int normalMode) {
  switch (normalMode) {
    case 0: d.SetRenderState(RenderState::CullMode, kCullCcw); break;
    case 2: d.SetRenderState(RenderState::CullMode, kCullCw); break;
    case 1:
    case 3:
    case 4: d.SetRenderState(RenderState::CullMode, kCullNone); break;
    default: break;  // "nrml:unv" (and modes no editor sets) keep the cull mode as it is
  }
}

void DrawBuilt(FrameRenderer& r) {
  r.stats.triangles += std::max(0, r.drawnTriangles);
  if (r.drawnTriangles > 0 && r.drawnVertices)
    r.device->DrawPrimitiveUP(PrimitiveType::TriangleList, static_cast<uint32_t>(r.drawnTriangles),
                              r.drawnVertices, sizeof(MeshVertex));
}

void SetBlend(Device& d, int blend) {
  switch (blend) {
    case 1: d.SetRenderState(RenderState::BlendOp, kBlendOpAdd); break;
    case 2: d.SetRenderState(RenderState::BlendOp, kBlendOpRevSubtract); break;
    case 3: d.SetRenderState(RenderState::BlendOp, kBlendOpSubtract); break;
    case 4: d.SetRenderState(RenderState::BlendOp, kBlendOpMin); break;
    case 5: d.SetRenderState(RenderState::BlendOp, kBlendOpMax); break;
    case 6:
      d.SetRenderState(RenderState::ZEnable, 1);
      d.SetRenderState(RenderState::ZWriteEnable, 1);
      d.SetRenderState(RenderState::AlphaTestEnable, 1);
      d.SetRenderState(RenderState::AlphaRef, 1);
      d.SetRenderState(RenderState::AlphaFunc, kCmpGreaterEqual);
      d.SetRenderState(RenderState::BlendOp, kBlendOpAdd);
      d.SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
      d.SetRenderState(RenderState::DestBlend, kBlendInvSrcAlpha);
      break;
    default: break;
  }
}

// Whether the object step below builds the object's mesh: every type but the acting ones, and
// the lights' markers only outside the final look.
bool StepBuilds(uint8_t type, const ViewToggles& t) {
  switch (type) {
    case kTypeSun:
    case kTypeLamp: return t.hideLights != 1;
    case kTypeSetTexFilter:
    case kTypeSetShadeMode:
    case kTypeNegateAim:
    case kTypeFog:
    case kTypeCalcTexture: return false;
    default: return true;
  }
}

// What a step that builds nothing does: the acting types act; hidden lights do nothing.
void Act(FrameRenderer& r, const ObjectRecord& o) {
  switch (o.type) {
    case kTypeSetTexFilter: SetFilters(r, o); break;
    case kTypeSetShadeMode: SetShadeMode(r, o); break;
    case kTypeNegateAim: r.session.camera[kCamAimX] = -r.session.camera[kCamAimX]; break;
    case kTypeFog: StartFog(r, o); break;
    case kTypeCalcTexture: CalcTexture(r, o); break;
    default: break;
  }
}

void ObjectStep(FrameRenderer& r, int object, bool blended) {
  Device& d = *r.device;
  const ObjectRecord& o = r.project->scenes.objects[r.drawScene][object];
  const ViewToggles& t = *r.session.toggles;
  if (!StepBuilds(o.type, t)) return Act(r, o);
  BuildObject(r, object);
  CullByNormalMode(d, o.normalMode);
  if (o.normalMode == 5 && t.hideLights == 1) return;
  SetupMaterialStages(r, r.drawScene, object);
  d.SetMaterial(r.project->materials.materials[o.material].material);
  if (blended) SetBlend(d, o.blend);
  switch (o.type) {
    case kTypeClearZBuffer: ClearDepth(r); break;
    case kTypeRenderScene: break;
    case kTypeCopyToTexture: CopyToTexture(r, o); break;
    case kTypeProstprocessor:
      d.SetRenderState(RenderState::ZWriteEnable, 0);
      d.SetRenderState(RenderState::ZEnable, 0);
      DrawBuilt(r);
      d.SetRenderState(RenderState::ZEnable, 1);
      d.SetRenderState(RenderState::ZWriteEnable, 1);
      break;
    default: DrawBuilt(r); break;
  }
  if (blended && o.blend == 6) {
    d.SetRenderState(RenderState::AlphaTestEnable, 0);
    d.SetRenderState(RenderState::BlendOp, kBlendOpAdd);
    d.SetRenderState(RenderState::SrcBlend, kBlendOne);
    d.SetRenderState(RenderState::DestBlend, kBlendOne);
    d.SetRenderState(RenderState::ZWriteEnable, 0);
  }
}

// The size the capture takes: the running slot's working size while its program runs.
int CaptureSize(const FrameRenderer& r) {
  const int slot = r.settings.captureSlot;
  if (slot < 0 || slot >= kTextureSlotCount) return 0;
  const TextureWorkspace* ws = r.textureWork;
  const int size = ws && ws->currentSlot == slot ? ws->currentSize : r.project->slots[slot].size;
  return size > 0 && size <= kLargestSlotSize ? size : 0;
}

void CaptureFrame(FrameRenderer& r) {
  const int S = CaptureSize(r);
  if (S == 0 || !r.captureBuffer) return;
  DeviceSurface* surface = nullptr;
  if (!r.device->GetRenderTarget(0, &surface)) return;
  LockedRect locked;
  if (surface->LockRect(&locked, nullptr, kLockDiscard)) {
    const int64_t stepX = int64_t{r.settings.viewWidth} * 256 / S;
    const int64_t stepY = int64_t{r.settings.viewHeight} * 256 / S;
    const auto* bytes = static_cast<const uint8_t*>(locked.bits);
    for (int row = 0; row < S; ++row) {
      // A back buffer smaller than the view repeats its last row and column.
      const int sy = static_cast<int>(std::min<int64_t>(row * stepY / 256, surface->height - 1));
      const auto* line = reinterpret_cast<const uint32_t*>(bytes + static_cast<int64_t>(sy) * locked.pitch);
      uint32_t* out = r.captureBuffer + static_cast<size_t>(S) * (S - 1 - row);
      for (int c = 0; c < S; ++c)
        out[c] = line[std::min<int64_t>(c * stepX / 256, surface->width - 1)];
    }
    surface->UnlockRect();
  }
  surface->Release();
}

// Both layouts of the view, calling `frame` with each quarter's viewport and camera.
template <typename Frame>
void ForEachView(FrameRenderer& r, bool pick, Frame frame) {
  const int w = r.settings.viewWidth, h = r.settings.viewHeight;
  if (r.session.toggles->quadView != 1) {
    SetViewport(r, 0, 0, w, h);
    frame();
    return;
  }
  double* cam = r.session.camera;
  double saved[kCameraFields];
  std::copy(cam, cam + kCameraFields, saved);
  const int32_t savedMode = *r.session.viewMode;
  auto aim = [&](double dx, double dz) {
    cam[kCamAimX] = cam[kCamEyeX] + dx;
    cam[kCamAimY] = cam[kCamEyeY];
    cam[kCamAimZ] = cam[kCamEyeZ] + dz;
    cam[kCamRoll] = 0;
  };
  if (pick) SetViewport(r, w / 2, h / 2, w / 2, h / 2);
  else SetViewport(r, w / 2 + 1, h / 2 + 1, w / 2 - 1, h / 2 - 1);
  frame();
  aim(0, -100);
  SetViewport(r, 0, 0, w / 2, h / 2);
  r.viewIndex = 1;
  frame();
  aim(100, 0);
  if (pick) SetViewport(r, w / 2, 0, w / 2, h / 2);
  else SetViewport(r, w / 2 + 1, 0, w / 2 - 1, h / 2);
  r.viewIndex = 2;
  frame();
  aim(0, -100);
  *r.session.viewMode = 1;
  if (pick) SetViewport(r, 0, h / 2, w / 2, h / 2);
  else SetViewport(r, 0, h / 2 + 1, w / 2, h / 2 - 1);
  r.viewIndex = 3;
  frame();
  r.viewIndex = 0;
  *r.session.viewMode = savedMode;
  std::copy(saved, saved + kCameraFields, cam);
}

// Counts the time of mesh work (builds, and finding the meshes kept) into the frame statistics.
struct MeshTimer {
  FrameRenderer& r;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  explicit MeshTimer(FrameRenderer& renderer) : r(renderer) {}
  ~MeshTimer() {
    r.stats.meshNanoseconds +=
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  }
};

MeshPlace PlaceOf(const FrameRenderer& r, int object) {
  return {r.captureDepth, r.viewIndex + (r.picking ? 4 : 0), r.layerIndex, r.drawScene, object};
}

// Draws a kept mesh and hands on what its build left, as the build would.
void UseKept(FrameRenderer& r, const CachedMesh& m) {
  r.drawnVertices = m.vertices.get();
  r.drawnTriangles = m.triangleCount;
  r.settings.timeSpeed = m.timeSpeed;
  if (m.tilt.writes) r.builder->loftTilt = m.tiltOut;
}

// A view drawn or picked from the top: kept meshes no place of it used may be dropped for room.
void BeginView(FrameRenderer& r) {
  if (r.captureDepth == 0) ++r.meshes.frame;
}

}  // namespace

DeviceTexture* SlotTexture(const FrameRenderer& r, int slot) {
  if (!r.textures || slot < 0 || slot >= kTextureSlotCount) return nullptr;
  return r.textures->texture[slot];
}

void SetupCamera(FrameRenderer& r) { r.settings.rotation = SetupCamera(r.session.camera); }

void BuildObject(FrameRenderer& r, int object) {
  const MeshTimer timer(r);
  MeshCache& c = r.meshes;
  MeshBuilder& b = *r.builder;
  const SceneTables& tables = r.project->scenes;
  const int scene = r.drawScene;
  if (c.budgetBytes > 0 && c.scenes[scene]) {
    CachedMesh& m = EntryAt(c, PlaceOf(r, object));
    if (StillValid(c, m, tables, scene, object, r.env, b.loftTilt)) {
      UseKept(r, m);
      return;
    }
    if (Reserve(c, m, MeshVertexCount(tables.objects[scene][object]))) {
      RecordInputs(c, m, tables, scene, object, r.env, b.loftTilt);
      BuildObjectMeshInto(b, tables, scene, object, r.env, m.vertices.get());
      RecordResult(m, b);
      ++c.built;
      UseKept(r, m);
      return;
    }
    m.valid = false;
  }
  BuildObjectMeshAt(b, tables, scene, object, r.env);
  ++c.built;
  r.drawnVertices = b.vertices.get();
  r.drawnTriangles = b.triangleCount;
  r.settings.timeSpeed = b.timeSpeed;
}

namespace {

template <typename Job>
void BuildSideBySide(MeshCache& c, const SceneTables& tables, int scene, const MeshEnvironment& env,
                     std::vector<Job*>& jobs, int threads) {
  std::sort(jobs.begin(), jobs.end(), [](const Job* a, const Job* b) { return a->cost > b->cost; });
  const int workers = std::min<int>(threads, static_cast<int>(jobs.size()));
  while (static_cast<int>(c.spare.size()) < workers) {
    c.spare.push_back(std::make_unique<MeshBuilder>(false));
    c.spare.back()->SetThreads(1);
  }
  ParallelFor(static_cast<int>(jobs.size()), workers, [&](int i) {
    std::unique_ptr<MeshBuilder> b;
    {
      std::lock_guard<std::mutex> hold(c.spareLock);
      b = std::move(c.spare.back());
      c.spare.pop_back();
    }
    const Job& j = *jobs[static_cast<size_t>(i)];
    BuildObjectMeshInto(*b, tables, scene, j.object, env, j.mesh->vertices.get());
    RecordResult(*j.mesh, *b);
    std::lock_guard<std::mutex> hold(c.spareLock);
    c.spare.push_back(std::move(b));
  });
  c.built += static_cast<int>(jobs.size());
}

}  // namespace

void PrepareMeshes(FrameRenderer& r) {
  const MeshTimer timer(r);
  MeshCache& c = r.meshes;
  const int scene = r.drawScene;
  if (c.budgetBytes == 0 || !c.scenes[scene]) return;
  const SceneTables& tables = r.project->scenes;
  const int count = std::min<int>(r.project->objectCount[scene], kMaxObjects);
  const ViewToggles& t = *r.session.toggles;
  const uint8_t began = r.session.currentObject[scene];
  MeshBuilder& main = *r.builder;

  // A "calc texture" acting in the passes may regenerate the height map of an object drawn after
  // it: height-mapped objects then wait for their place in the passes.
  bool texturesMayChange = false;
  if (CalcTextureRuns(r))
    for (int o = 0; o < count; ++o)
      texturesMayChange = texturesMayChange || tables.objects[scene][o].type == kTypeCalcTexture;

  struct Job {
    CachedMesh* mesh;
    int object;
    double cost;
  };
  std::vector<Job> jobs;
  double total = 0;
  for (int o = 0; o < count; ++o) {
    const ObjectRecord& rec = tables.objects[scene][o];
    if (!InGroup(r, scene, began, o) || !StepBuilds(rec.type, t)) continue;
    // A loft that takes the tilt an earlier build left waits for its turn in draw order.
    if (LoftTiltUseOf(rec, tables.stacks[scene][o]).reads) continue;
    if (TypeIsHeightMapped(rec.type) && texturesMayChange) continue;
    CachedMesh& m = EntryAt(c, PlaceOf(r, o));
    if (StillValid(c, m, tables, scene, o, r.env, main.loftTilt)) continue;
    if (!Reserve(c, m, MeshVertexCount(rec))) continue;  // built where it is drawn
    RecordInputs(c, m, tables, scene, o, r.env, main.loftTilt);
    const double faces = TypeIsSixFace(rec.type) ? 6 : 1;
    const double cost = faces * (rec.gridU + 1.0) * (rec.gridV + 1.0) * (1 + ControlChainSteps(tables, scene, o));
    jobs.push_back({&m, o, cost});
    total += cost;
  }
  if (jobs.empty()) return;

  // A texture takes one lock at a time: the height maps are locked here once for all the builds
  // (reading only; drawing never writes a texture) and released after them.
  MeshEnvironment env = r.env;
  std::vector<LockedHeightMap> held;
  std::vector<DeviceTexture*> locked;
  for (const Job& j : jobs) {
    const CachedMesh& m = *j.mesh;
    if (!m.heightMapped || m.height.slotType == 1 || !m.height.texture || m.height.slot < 0) continue;
    if (held.empty()) held.resize(kTextureSlotCount);
    LockedHeightMap& h = held[static_cast<size_t>(m.height.slot)];
    if (h.bits) continue;
    DeviceTexture* texture = r.textures->texture[m.height.slot];
    LockedRect bits;
    if (!texture->LockRect(0, &bits, nullptr, kLockReadOnly)) continue;
    h = {static_cast<const uint8_t*>(bits.bits), bits.pitch, texture->size};
    locked.push_back(texture);
  }
  if (!held.empty()) env.lockedHeights = held.data();

  // Objects big enough to keep every thread busy on their own rows are built one after another
  // with their rows spread; the rest side by side, the dearest first, each on one thread. Every
  // build is a function of its inputs alone, so who builds what changes no byte.
  const int threads = std::max(1, main.Threads());
  std::vector<Job*> together;
  for (Job& j : jobs) {
    if (threads > 1 && j.cost * threads < total) {
      together.push_back(&j);
      continue;
    }
    // Built ahead of its turn: the tilt it leaves is handed on when it is drawn, not now.
    const double tilt = main.loftTilt;
    BuildObjectMeshInto(main, tables, scene, j.object, env, j.mesh->vertices.get());
    RecordResult(*j.mesh, main);
    main.loftTilt = tilt;
    ++c.built;
  }
  if (!together.empty()) BuildSideBySide(c, tables, scene, env, together, threads);
  for (DeviceTexture* texture : locked) texture->UnlockRect(0);
}

void DrawView(FrameRenderer& r) {
  if (!r.device) return;
  BeginView(r);
  ForEachView(r, false, [&] { DrawFrame(r); });
}

void DrawFrame(FrameRenderer& r) {
  Device& d = *r.device;
  RenderSettings& s = r.settings;
  const Project& p = *r.project;
  d.SetRenderState(RenderState::FogEnable, 0);

  const uint32_t tick = (r.clock ? *r.clock : ProcessClock()).Milliseconds();
  if (s.clockFrozen == 0) s.animTime = (tick * s.timeSpeed * (1.0 / 256) - s.timeOrigin) * kTickToTime;
  s.frameTick = tick;
  if (r.textureWork) r.textureWork->animTime = s.animTime;
  // The timeline's step comes before the layers are collected: a row that cuts to another scene
  // shows that scene, with its own layers, from the frame of the cut on. A frame that RenderScene
  // draws into a texture runs none: it shows its own scene through its own camera slot.
  if (s.timelinePlaying == 1 && r.captureDepth == 0 && r.timeline.step) r.timeline.step(r.timeline.user);

  const int edited = EditedScene(r);
  // The list is kept apart from the settings while it is drawn: a texture regenerated inside a
  // layer may draw a frame of its own, which collects its own layers.
  RenderLayer layers[kMaxLayers];
  int layerCount = 0;
  for (int i = 0; i < p.objectCount[edited] && i < kMaxObjects; ++i) {
    const ObjectRecord& o = p.scenes.objects[edited][i];
    if (o.type != kTypeRenderScene || o.x < 0 || o.x >= kMaxScenes) continue;
    RenderLayer& l = s.layers[layerCount];
    l.scene = o.x;
    if (o.y >= 0 && o.y < kCameraSlotCount) l.cameraSlot = o.y;
    layers[layerCount++] = l;
  }
  s.layerCount = layerCount;

  const ViewToggles& t = *r.session.toggles;
  SetTransforms(d, t.orthographic != 0);
  d.SetRenderState(RenderState::FillMode, t.wireframe == 1 ? kFillWireframe : kFillSolid);
  d.SetRenderState(RenderState::ZEnable, 1);
  d.SetRenderState(RenderState::ZWriteEnable, 1);
  d.Clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0);
  d.Clear(0, nullptr, kClearTarget, kFrameClear, 1.0f, 0);
  d.SetRenderState(RenderState::ShadeMode, kShadeGouraud);
  d.BeginScene();
  for (uint32_t sampler = 0; sampler < kTextureStages; ++sampler) {
    d.SetSamplerState(sampler, SamplerState::MagFilter, kFilterLinear);
    d.SetSamplerState(sampler, SamplerState::MinFilter, kFilterLinear);
  }

  double* cam = r.session.camera;
  for (int i = 0; i < std::max(1, layerCount); ++i) {
    r.drawScene = layerCount ? layers[i].scene : edited;
    double saved[kCameraFields];
    std::copy(cam, cam + kCameraFields, saved);
    if (layerCount) {
      const double* slot = p.cameras.slots[layers[i].cameraSlot];
      std::copy(slot, slot + kCameraFields, cam);
    }
    SetupCamera(r);
    PrepareEnvironment(r);
    SetupLights(r, r.drawScene);
    r.layerIndex = i;
    DrawScene(r);
    std::copy(saved, saved + kCameraFields, cam);
  }
  r.layerIndex = 0;
  r.drawScene = edited;
  d.EndScene();
  d.Present();
  if (s.captureRequest == 1) CaptureFrame(r);
}

void DrawScene(FrameRenderer& r) {
  Device& d = *r.device;
  Project& p = *r.project;
  const int scene = r.drawScene;
  const int count = std::min<int>(p.objectCount[scene], kMaxObjects);
  d.SetFVF(kFvfMeshVertex);
  ExpandClonesIn(p.scenes, scene, count);
  if (r.meshes.budgetBytes > 0) ObserveScene(r.meshes, p.scenes, scene);
  PrepareMeshes(r);

  uint8_t& current = r.session.currentObject[scene];
  const uint8_t began = current;
  for (int o = 0; o < count; ++o) {
    if (p.scenes.objects[scene][o].blend != 0 || !InGroup(r, scene, began, o)) continue;
    current = static_cast<uint8_t>(o);
    ObjectStep(r, o, false);
  }
  d.SetRenderState(RenderState::ZWriteEnable, 0);
  d.SetRenderState(RenderState::AlphaBlendEnable, 1);
  d.SetRenderState(RenderState::BlendOp, kBlendOpAdd);
  d.SetRenderState(RenderState::SrcBlend, kBlendOne);
  d.SetRenderState(RenderState::DestBlend, kBlendOne);
  for (int o = 0; o < count; ++o) {
    if (p.scenes.objects[scene][o].blend == 0 || !InGroup(r, scene, began, o)) continue;
    current = static_cast<uint8_t>(o);
    ObjectStep(r, o, true);
  }
  d.SetRenderState(RenderState::ZWriteEnable, 1);
  d.SetRenderState(RenderState::AlphaBlendEnable, 0);
  d.SetRenderState(RenderState::AlphaTestEnable, 0);
  current = began;

  if (r.session.toggles->hideLights == 0) {
    DrawModifierRadius(r);
    DrawGrid(r);
    DrawControlLinks(r);
    DrawAxes(r);
    d.SetRenderState(RenderState::ZWriteEnable, 1);
    d.SetRenderState(RenderState::ZEnable, 1);
    d.SetRenderState(RenderState::AlphaBlendEnable, 0);
    d.SetRenderState(RenderState::AlphaTestEnable, 0);
  }
}

int PickView(FrameRenderer& r, int x, int y) {
  if (!r.device) return -1;
  BeginView(r);
  int picked = -1;
  ForEachView(r, true, [&] {
    const int n = PickObject(r, x, y);
    if (n >= 0) picked = n;
  });
  return picked;
}

int PickObject(FrameRenderer& r, int x, int y) {
  Device& d = *r.device;
  Project& p = *r.project;
  SetupCamera(r);
  // A pick before any frame would otherwise project with whatever the device holds.
  SetTransforms(d, r.session.toggles->orthographic != 0);
  d.SetRenderState(RenderState::FogEnable, 0);
  for (uint32_t i = 0; i < kMaxLights; ++i) d.LightEnable(i, false);
  d.SetRenderState(RenderState::ZEnable, 1);
  d.SetRenderState(RenderState::ZWriteEnable, 1);
  d.Clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0);
  d.Clear(0, nullptr, kClearTarget, kPickClear, 1.0f, 0);
  d.SetRenderState(RenderState::ShadeMode, kShadeFlat);
  d.SetRenderState(RenderState::Ambient, 0xFFFFFF);
  d.BeginScene();
  d.SetSamplerState(0, SamplerState::MagFilter, kFilterLinear);
  d.SetFVF(kFvfMeshVertex);
  d.SetRenderState(RenderState::FillMode, kFillSolid);
  d.SetTextureStageState(1, TextureStageState::ColorOp, kTopDisable);
  d.SetRenderState(RenderState::AlphaBlendEnable, 0);
  d.SetRenderState(RenderState::SpecularEnable, 0);

  const int scene = EditedScene(r);
  r.drawScene = scene;
  PrepareEnvironment(r);
  if (r.meshes.budgetBytes > 0) ObserveScene(r.meshes, p.scenes, scene);
  r.picking = true;
  const int count = std::min<int>(p.objectCount[scene], kMaxObjects);
  uint8_t& current = r.session.currentObject[scene];
  const uint8_t began = current;
  for (int i = 0; i < count; ++i) {
    if (!InGroup(r, scene, began, i)) continue;
    current = static_cast<uint8_t>(i);
    const ObjectRecord& o = p.scenes.objects[scene][i];
    BuildObject(r, i);
    CullByNormalMode(d, o.normalMode);
    d.SetTexture(0, nullptr);
    DeviceMaterial m;
    const float level = static_cast<float>(i / 255.0);
    m.ambient = {level, level, level, 0};
    d.SetMaterial(m);
    if (o.type != kTypeProstprocessor && o.type != kTypeSprite && TypeHasMesh(o.type)) DrawBuilt(r);
  }
  r.picking = false;
  current = began;
  d.EndScene();
  d.Present();

  // Each quarter of the four-view layout reads only a pixel of its own: elsewhere the pixel
  // still holds whatever was drawn there before, not an object number.
  const Viewport& v = r.viewport;
  if (x < static_cast<int>(v.x) || y < static_cast<int>(v.y) || x >= static_cast<int>(v.x + v.width) ||
      y >= static_cast<int>(v.y + v.height))
    return -1;
  DeviceSurface* surface = nullptr;
  if (!d.GetRenderTarget(0, &surface)) return -1;
  int picked = -1;
  LockedRect locked;
  if (x < surface->width && y < surface->height && surface->LockRect(&locked, nullptr, kLockDiscard)) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.bits) +
                                                        static_cast<int64_t>(y) * locked.pitch);
    const int n = static_cast<int>(row[x] & 0xFF);
    if (n < 254) {
      picked = n;
      ViewToggles& t = *r.session.toggles;
      if (t.linkPick == 1) {
        ObjectRecord& cur = p.scenes.objects[scene][current];
        cur.controlObject = static_cast<uint8_t>(n);
        cur.controlKind = 1;
        t.linkPick = 0;
      } else {
        current = static_cast<uint8_t>(n);
      }
    }
    surface->UnlockRect();
  }
  surface->Release();
  return picked;
}

// ---- RenderScene -----------------------------------------------------------------------------

namespace {

void CaptureScene(void* user, TextureOpContext& c) {
  FrameRenderer& r = *static_cast<FrameRenderer*>(user);
  const int scene = c.p[0];
  const int cameraSlot = c.p[1];
  // Scenes 64..127 are outside the table: they leave the layer as a scene number of 128 does.
  if (scene < 0 || scene >= kMaxScenes || cameraSlot < 0 || cameraSlot >= kCameraSlotCount) return;
  if (!r.device || !r.textureWork || r.captureDepth > 0) return;
  SessionLinks& s = r.session;
  const uint8_t savedScene = *s.currentScene;
  const int32_t savedSlot = *s.currentCameraSlot;
  const int32_t savedHide = s.toggles->hideLights;
  double savedCamera[kCameraFields];
  std::copy(s.camera, s.camera + kCameraFields, savedCamera);

  r.settings.captureSlot = r.textureWork->currentSlot;
  *s.currentScene = static_cast<uint8_t>(scene);
  const double* slot = r.project->cameras.slots[cameraSlot];
  std::copy(slot, slot + kCameraFields, s.camera);
  r.settings.captureRequest = 1;
  *s.currentCameraSlot = cameraSlot;
  s.toggles->hideLights = 1;
  ++r.captureDepth;
  DrawView(r);
  --r.captureDepth;
  s.toggles->hideLights = savedHide;

  // The frame was captured at the slot's working size, which is this layer's.
  if (CaptureSize(r) == c.size && r.captureBuffer) {
    const size_t n = static_cast<size_t>(c.size) * c.size;
    for (size_t i = 0; i < n; ++i)
      c.target[i] = (c.target[i] & 0xFF000000u) | (r.captureBuffer[i] & 0x00FFFFFFu);
  }
  std::copy(savedCamera, savedCamera + kCameraFields, s.camera);
  *s.currentScene = savedScene;
  r.settings.captureRequest = 0;
  *s.currentCameraSlot = savedSlot;
}

}  // namespace

void InstallSceneCapture(FrameRenderer& r, TextureWorkspace& ws) {
  ws.hooks.renderScene.user = &r;
  ws.hooks.renderScene.draw = CaptureScene;
}

}  // namespace terra

#include "render/object_actions.h"

#include <algorithm>
#include <cstdlib>

#include "texgen/texture_program.h"

namespace terra {

namespace {

// The radius aid's sphere lives in this slot of the renderer's own scratch tables.
constexpr int kScratchSlot = 254;

uint32_t FogChannel(float c) {
  // A full channel (1.0 gives 256) would carry into the next one and turn white fog dark.
  return static_cast<uint32_t>(std::clamp(static_cast<int>(c * 256), 0, 255));
}

// A point in world units as mesh points reach the device: less the eye, rotated, oriented by the
// view mode, in the device's order (x', z', y').
LineVertex ToView(const FrameRenderer& r, double x, double y, double z, double scale) {
  const double* cam = r.session.camera;
  CameraPoint c = RotateToCamera(r.settings.rotation, (x - cam[kCamEyeX] / 64) * scale,
                                 (y - cam[kCamEyeY] / 64) * scale, (z - cam[kCamEyeZ] / 64) * scale);
  return {static_cast<float>(c.x), static_cast<float>(c.z), static_cast<float>(c.y)};
}

LineVertex Oriented(const FrameRenderer& r, LineVertex v) {
  // v is (x', z', y'); the view modes turn (y', z').
  const float y = v.z, z = v.y;
  if (*r.session.viewMode == 1) return {v.x, y, -z};
  if (*r.session.viewMode == 2) return {v.x, -y, z};
  return v;
}

void AidMaterial(Device& d, float ambient) {
  DeviceMaterial m;
  m.ambient = {ambient, ambient, ambient, 0};
  d.SetTexture(0, nullptr);
  d.SetMaterial(m);
}

void DrawLines(Device& d, const LineVertex* v, int lines) {
  d.SetFVF(kFvfLineVertex);
  d.DrawPrimitiveUP(PrimitiveType::LineList, static_cast<uint32_t>(lines), v, sizeof(LineVertex));
}

struct Segment {
  int16_t x1, y1, z1, x2, y2, z2;
};
// Three axes with arrow heads and their letters, in 1/64 units.
constexpr Segment kAxes[17] = {
    {0, 0, 0, 100, 0, 0},      {0, 0, 0, 0, 100, 0},      {0, 0, 0, 0, 0, 100},
    {100, 0, 0, 80, 20, 0},    {100, 0, 0, 80, -20, 0},   {0, 100, 0, 20, 80, 0},
    {0, 100, 0, -20, 80, 0},   {0, 0, 100, 0, 20, 80},    {0, 0, 100, 0, -20, 80},
    {100, 20, 0, 110, 30, 0},  {110, 20, 0, 100, 30, 0},  {20, 100, 0, 25, 95, 0},
    {20, 100, 0, 15, 95, 0},   {20, 100, 0, 20, 105, 0},  {0, 20, 100, 0, 20, 110},
    {0, 20, 100, 0, 30, 110},  {0, 30, 110, 0, 30, 100},
};

}  // namespace

void ClearDepth(FrameRenderer& r) { r.device->Clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0); }

// Only a render-target slot can take the copy (the device draws into nothing else); an ordinary
// slot keeps the picture its program uploaded.
void CopyToTexture(FrameRenderer& r, const ObjectRecord& o) {
  DeviceTexture* texture = SlotTexture(r, o.textureSlot);
  if (!texture) return;
  DeviceSurface* target = nullptr;
  DeviceSurface* level = nullptr;
  if (r.device->GetRenderTarget(0, &target) && texture->GetSurfaceLevel(0, &level))
    r.device->StretchRect(target, nullptr, level, nullptr, kFilterNone);
  if (level) level->Release();
  if (target) target->Release();
}

void StartFog(FrameRenderer& r, const ObjectRecord& o) {
  Device& d = *r.device;
  const ColorValue& c = r.project->materials.materials[o.material].material.ambient;
  const double zoom = r.session.camera[kCamZoom];
  d.SetRenderState(RenderState::FogEnable, 1);
  d.SetRenderState(RenderState::FogColor, (((FogChannel(c.r) << 8) | FogChannel(c.g)) << 8) | FogChannel(c.b));
  d.SetRenderState(RenderState::FogVertexMode, kFogLinear);
  d.SetRenderState(RenderState::FogStart, FloatState(static_cast<float>(o.sizeX * zoom / 3)));
  d.SetRenderState(RenderState::FogEnd, FloatState(static_cast<float>(o.sizeY * zoom / 3)));
}

// Numbers outside the filter and shade tables leave that state as it is.
void SetFilters(FrameRenderer& r, const ObjectRecord& o) {
  const int16_t filters[3] = {o.x, o.y, o.z};
  for (uint32_t s = 0; s < 3; ++s) {
    if (filters[s] < 0 || filters[s] > static_cast<int>(kFilterAnisotropic)) continue;
    r.device->SetSamplerState(s, SamplerState::MagFilter, static_cast<uint32_t>(filters[s]));
    r.device->SetSamplerState(s, SamplerState::MinFilter, static_cast<uint32_t>(filters[s]));
  }
}

void SetShadeMode(FrameRenderer& r, const ObjectRecord& o) {
  if (o.x >= static_cast<int>(kShadeFlat) && o.x <= static_cast<int>(kShadePhong))
    r.device->SetRenderState(RenderState::ShadeMode, static_cast<uint32_t>(o.x));
}

bool CalcTextureRuns(const FrameRenderer& r) {
  // Inside a scene capture the layer stack holds the capturing program's layers: regenerating
  // another slot there would overwrite them.
  return r.textureWork && r.textureWork->animationOff == 0 && r.captureDepth == 0;
}

void CalcTexture(FrameRenderer& r, const ObjectRecord& o) {
  TextureWorkspace* ws = r.textureWork;
  if (!CalcTextureRuns(r) || o.textureSlot >= kTextureSlotCount) return;
  const int remembered = ws->currentSlot;
  StoreCurrentSlot(*ws);
  MakeSlotCurrent(*ws, o.textureSlot);
  // The program may capture a scene, which draws a whole view of its own: the layer goes on with
  // its own scene, camera set-up, viewport and vertex format afterwards.
  const int scene = r.drawScene;
  const MeshEnvironment env = r.env;
  const ViewRotation rotation = r.settings.rotation;
  const Viewport viewport = r.viewport;
  RegenerateTexture(*ws);
  MakeSlotCurrent(*ws, remembered);
  r.drawScene = scene;
  r.env = env;
  r.settings.rotation = rotation;
  r.viewport = viewport;
  r.device->SetViewport(viewport);
  r.device->SetFVF(kFvfMeshVertex);
}

void DrawModifierRadius(FrameRenderer& r) {
  Project& p = *r.project;
  const int scene = r.drawScene;
  const int current = r.session.currentObject[scene];
  const ModifierStack& stack = p.scenes.stacks[scene][current];
  const int index = *r.session.currentModifier;
  if (stack.count == 0 || index < 0 || index >= kMaxModifiers) return;
  const ModifierRecord& m = stack.modifiers[index];
  const ObjectRecord& o = p.scenes.objects[scene][current];
  Device& d = *r.device;
  d.SetRenderState(RenderState::CullMode, kCullNone);
  if (!r.scratch) r.scratch = std::make_unique<SceneTables>();
  ObjectRecord& sphere = r.scratch->objects[0][kScratchSlot];
  sphere = ObjectRecord{};
  sphere.type = kTypeSphere;
  sphere.gridU = sphere.gridV = 16;
  const int radius = std::min(std::abs(static_cast<int>(m.p2)), 32767);
  sphere.sizeX = sphere.sizeY = sphere.sizeZ = static_cast<int16_t>(radius);
  auto place = [](int a, int b) { return static_cast<int16_t>(std::clamp(a + b, -32768, 32767)); };
  sphere.x = place(o.x, m.mx);
  sphere.y = place(o.y, m.my);
  sphere.z = place(o.z, m.mz);
  r.scratch->stacks[0][kScratchSlot].count = 0;
  BuildObjectMeshAt(*r.builder, *r.scratch, 0, kScratchSlot, r.env);
  r.settings.timeSpeed = r.builder->timeSpeed;
  AidMaterial(d, 0);
  d.SetRenderState(RenderState::FillMode, kFillWireframe);
  if (r.builder->triangleCount > 0)
    d.DrawPrimitiveUP(PrimitiveType::TriangleList, static_cast<uint32_t>(r.builder->triangleCount),
                      r.builder->vertices.get(), sizeof(MeshVertex));
  d.SetRenderState(RenderState::FillMode, kFillSolid);
}

void DrawGrid(FrameRenderer& r) {
  const int mode = r.session.toggles->gridMode;
  if (mode < 1 || mode > 3) return;
  LineVertex v[120];
  int n = 0;
  auto point = [&](double a, double b) {
    // (a, b) are the plane's two coordinates.
    if (mode == 1) return Oriented(r, ToView(r, a, 0, b, 1));
    if (mode == 2) return Oriented(r, ToView(r, a, b, 0, 1));
    return Oriented(r, ToView(r, 0, a, b, 1));
  };
  for (int i = -15; i < 15; ++i) {
    v[n++] = point(i, -15);
    v[n++] = point(i, 15);
    v[n++] = point(-15, i);
    v[n++] = point(15, i);
  }
  AidMaterial(*r.device, 0);
  DrawLines(*r.device, v, n / 2);
}

void DrawControlLinks(FrameRenderer& r) {
  Device& d = *r.device;
  d.SetRenderState(RenderState::ZEnable, 0);
  d.SetRenderState(RenderState::ZWriteEnable, 0);
  AidMaterial(d, 1);
  const Project& p = *r.project;
  const int scene = r.drawScene;
  const int count = std::min<int>(p.objectCount[scene], kMaxObjects);
  const double zoom = r.session.camera[kCamZoom];
  for (int i = 0; i < count; ++i) {
    const ObjectRecord& o = p.scenes.objects[scene][i];
    if (o.controlKind == 0) continue;
    const ObjectRecord& c = p.scenes.objects[scene][o.controlObject];
    const LineVertex line[2] = {Oriented(r, ToView(r, o.x / 64.0, o.y / 64.0, o.z / 64.0, zoom)),
                                Oriented(r, ToView(r, c.x / 64.0, c.y / 64.0, c.z / 64.0, zoom))};
    DrawLines(d, line, 1);
  }
}

void DrawAxes(FrameRenderer& r) {
  Device& d = *r.device;
  for (int i = 0; i < 5; ++i) {
    AidMaterial(d, static_cast<float>(0.2 * i));
    LineVertex v[34];
    int n = 0;
    for (const Segment& s : kAxes) {
      const int16_t ends[2][3] = {{s.x1, s.y1, s.z1}, {s.x2, s.y2, s.z2}};
      for (const auto& e : ends) {
        const CameraPoint c = RotateToCamera(r.settings.rotation, e[0] / 64.0, e[1] / 64.0, e[2] / 64.0);
        LineVertex lv = Oriented(r, {static_cast<float>(c.x), static_cast<float>(c.z), static_cast<float>(c.y)});
        const float lift = static_cast<float>(i / 256.0);
        v[n++] = {lv.x + lift, lv.y + lift, lv.z + lift};
      }
    }
    DrawLines(d, v, n / 2);
  }
}

}  // namespace terra

/*
 * Builds meshes and textures as plain vectors and draws them through templated bodies that compile
 * against two backends with matching methods. A caller runs BeginFrame, which sets the projection
 * and base states and clears the picture, then one scene body, then reads the picture back. The
 * scenes set no world or view transform, so with those at identity their coordinates are eye
 * space, z growing away from the eye. States live in the backend and outlast a scene: bodies
 * switch off fog, blending and alpha test, which BeginFrame does not touch, while lights and
 * texture stages carry over until the caller resets them.
 */
#pragma once
// Small scenes written once against the device's calls and drawn through any backend with the
// same methods: the software device (SoftBackend) or the llvmpipe reference (GlReference).
// Used by the device's comparison test and its benchmark.
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "device/device_ops.h"
#include "device/reference/gl_reference.h"

namespace terra::scenes {

// The device wrapped with the reference's texture handles (int, 0 = none).
struct SoftBackend {
  // Not owned, but the destructor still calls it, so the device must outlive this backend.
  Device* device;
  // Handle n is element n - 1, with one reference held for each. Nothing is removed before
  // destruction, so a handle stays valid for the backend's whole life.
  std::vector<DeviceTexture*> textures;
  explicit SoftBackend(Device* d) : device(d) {}
  // Unbinds stages 0 to 2, the ones the scenes here use, before giving up the references, so the
  // device is not left with these textures bound there.
  ~SoftBackend() {
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
    device->SetTexture(2, nullptr);
    for (DeviceTexture* t : textures) t->Release();
  }
  // No rectangle list is passed, and the stencil value is 0.
  void Clear(uint32_t flags, uint32_t color, float z) { device->Clear(0, nullptr, flags, color, z, 0); }
  void SetViewport(const Viewport& v) { device->SetViewport(v); }
  void SetTransform(TransformState s, const Matrix& m) { device->SetTransform(s, m); }
  void SetFVF(uint32_t f) { device->SetFVF(f); }
  void SetRenderState(RenderState s, uint32_t v) { device->SetRenderState(s, v); }
  void SetTextureStageState(uint32_t st, TextureStageState s, uint32_t v) { device->SetTextureStageState(st, s, v); }
  void SetSamplerState(uint32_t st, SamplerState s, uint32_t v) { device->SetSamplerState(st, s, v); }
  void SetMaterial(const DeviceMaterial& m) { device->SetMaterial(m); }
  void SetLight(uint32_t i, const DeviceLight& l) { device->SetLight(i, l); }
  void LightEnable(uint32_t i, bool e) { device->LightEnable(i, e); }
  // Returns 0 when the device refuses the texture, which SetTexture then treats as "no texture".
  // Null `pixels` skips the upload, as a replay does for a texture that is first seen as a copy
  // target.
  int CreateTexture(int size, const uint32_t* pixels, bool renderTarget = false) {
    DeviceTexture* t = nullptr;
    if (!device->CreateTexture(size, size, 0, renderTarget ? kUsageRenderTarget : 0, Format::A8R8G8B8,
                               renderTarget ? Pool::Default : Pool::Managed, &t))
      return 0;
    textures.push_back(t);
    // Taken after the push, so the first texture gets handle 1 and 0 stays free for "none".
    const int handle = static_cast<int>(textures.size());
    if (pixels) UpdateTexture(handle, pixels);
    return handle;
  }
  // The handle must come from a successful CreateTexture, because 0 would index before the first
  // element. `pixels` must hold size x size values. Only level 0 is written, and a failed lock
  // leaves the texture as it was.
  void UpdateTexture(int handle, const uint32_t* pixels) {
    DeviceTexture* t = textures[handle - 1];
    LockedRect r;
    if (t->LockRect(0, &r, nullptr, kLockDiscard)) {
      // Copied row by row because the pitch is in bytes and need not equal size * 4, while the
      // source rows are tightly packed.
      for (int y = 0; y < t->size; ++y)
        std::copy(pixels + y * t->size, pixels + (y + 1) * t->size,
                  reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.bits) + y * r.pitch));
      t->UnlockRect(0);
    }
  }
  // The whole back buffer, top row first.
  void WritePixels(const uint32_t* pixels) {
    DeviceSurface* s = nullptr;
    // The surface comes back with a reference that the Release at the end returns, whether or not
    // the lock succeeded.
    device->GetRenderTarget(0, &s);
    LockedRect r;
    if (s->LockRect(&r, nullptr, 0)) {
      for (int y = 0; y < s->height; ++y)
        std::copy(pixels + static_cast<size_t>(y) * s->width, pixels + static_cast<size_t>(y + 1) * s->width,
                  reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.bits) + y * r.pitch));
      s->UnlockRect();
    }
    s->Release();
  }
  void CopyToTexture(int handle) {
    // Both start as null so that the releases below are right whichever call fails. If the target
    // cannot be had, the level is not asked for and nothing is copied.
    DeviceSurface *target = nullptr, *level = nullptr;
    if (device->GetRenderTarget(0, &target) && textures[handle - 1]->GetSurfaceLevel(0, &level))
      device->StretchRect(target, nullptr, level, nullptr, kFilterNone);
    if (level) level->Release();
    if (target) target->Release();
  }
  // Zero or a negative handle unbinds the stage.
  void SetTexture(uint32_t stage, int t) { device->SetTexture(stage, t > 0 ? textures[t - 1] : nullptr); }
  void DrawPrimitiveUP(PrimitiveType type, uint32_t n, const void* v, uint32_t stride) {
    device->DrawPrimitiveUP(type, n, v, stride);
  }
  void ReadPixels(std::vector<uint32_t>& out) {
    DeviceSurface* s = nullptr;
    device->GetRenderTarget(0, &s);
    LockedRect r;
    // Sized and zeroed before the lock, so a failed lock still gives a picture of the right size,
    // all zero, and old contents of `out` never survive.
    out.assign(static_cast<size_t>(s->width) * s->height, 0);
    if (s->LockRect(&r, nullptr, kLockDiscard)) {
      for (int y = 0; y < s->height; ++y)
        std::copy(reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(r.bits) + y * r.pitch),
                  reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(r.bits) + y * r.pitch) + s->width,
                  out.begin() + static_cast<size_t>(y) * s->width);
      s->UnlockRect();
    }
    s->Release();
  }
  void Finish() { device->Flush(); }
};

// ---- geometry ----------------------------------------------------------------------------------------------

// The renderer's perspective projection.
inline Matrix Perspective() {
  // For row vectors: w becomes the eye-space z, so x = z lands on the right edge and y = 0.75 z on
  // the top edge, which suits a 4:3 picture. At z = 3 the view spans x from -3 to 3 and y from
  // -2.25 to 2.25. Depth is 1.0012516 - 0.50031269 / z, which is 0 near z = 0.5 and 1 near z =
  // 400.
  Matrix m{};
  m.m[0][0] = 1.0f;
  m.m[1][1] = 1.3333334f;
  m.m[2][2] = 1.0012516f;
  m.m[2][3] = 1.0f;
  m.m[3][2] = -0.50031269f;
  return m;
}

// Takes doubles so the mesh maths stays in double until this narrowing. The colour is opaque white
// until a caller changes it. The result is nine 4-byte values, hence the stride of 36 in the draw
// calls.
inline MeshVertex Vertex(double x, double y, double z, double nx, double ny, double nz, double u, double v) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(nx),
          static_cast<float>(ny), static_cast<float>(nz), 0xFFFFFFFFu, static_cast<float>(u), static_cast<float>(v)};
}

// Orders a triangle so that it is clockwise on screen when seen from the side `outward` points to.
inline void PushFacing(std::vector<MeshVertex>& out, MeshVertex a, MeshVertex b, MeshVertex c, double ox,
                       double oy, double oz) {
  // The cross product of the two edges leaving a gives the side the triangle faces. For a top
  // left, b top right and c bottom left it points to -z, towards the eye, and that order is
  // clockwise on screen.
  double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
  double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
  double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  // Swapping b and c reverses the winding and leaves a first. A triangle without area gives 0 and
  // keeps its order.
  if (nx * ox + ny * oy + nz * oz < 0) std::swap(b, c);
  out.push_back(a);
  out.push_back(b);
  out.push_back(c);
}

// A sphere of rows x columns cells, as the mesh builder lays out a grid: six vertices per cell.
inline void AddSphere(std::vector<MeshVertex>& out, double cx, double cy, double cz, double radius, int rows,
                      int columns, double repeat = 1) {
  // Row 0 is the top pole and row `rows` the bottom one. Column `columns` meets column 0 again in
  // position but has u = repeat instead of 0, so the last cell does not run the texture backwards.
  // Each product starts with a double, so no division here is an integer one.
  auto point = [&](int r, int c) {
    double th = M_PI * r / rows, ph = 2 * M_PI * c / columns;
    double nx = std::sin(th) * std::cos(ph), ny = std::cos(th), nz = std::sin(th) * std::sin(ph);
    return Vertex(cx + radius * nx, cy + radius * ny, cz + radius * nz, nx, ny, nz,
                  repeat * c / columns, repeat * r / rows);
  };
  // Adds rows * columns * 6 vertices, so 24 x 32 gives 4608, or 1536 triangles. Cells at the poles
  // are not special: there one of the two triangles collapses to practically no area but is still
  // pushed, which keeps the count regular.
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      MeshVertex p00 = point(r, c), p01 = point(r, c + 1), p10 = point(r + 1, c), p11 = point(r + 1, c + 1);
      // The direction from the sphere's centre to the triangle's centroid, which is enough to tell
      // outside from inside for PushFacing.
      auto outward = [&](const MeshVertex& a, const MeshVertex& b, const MeshVertex& d) {
        return std::array<double, 3>{(a.x + b.x + d.x) / 3 - cx, (a.y + b.y + d.y) / 3 - cy, (a.z + b.z + d.z) / 3 - cz};
      };
      auto o1 = outward(p00, p01, p10);
      auto o2 = outward(p01, p11, p10);
      PushFacing(out, p00, p01, p10, o1[0], o1[1], o1[2]);
      PushFacing(out, p01, p11, p10, o2[0], o2[1], o2[2]);
    }
}

// A quad facing the eye (normal towards -z) from (x0, y0) to (x1, y1) at depth z.
inline void AddQuad(std::vector<MeshVertex>& out, double x0, double y0, double x1, double y1, double z,
                    uint32_t diffuse = 0xFFFFFFFFu, double repeat = 1) {
  // The y1 edge gets v = 0, so a texture's first row appears at the top when y1 > y0. With repeat
  // = 2 the coordinates run from 0 to 2 and the texture shows twice each way.
  MeshVertex a = Vertex(x0, y1, z, 0, 0, -1, 0, 0), b = Vertex(x1, y1, z, 0, 0, -1, repeat, 0);
  MeshVertex c = Vertex(x0, y0, z, 0, 0, -1, 0, repeat), d = Vertex(x1, y0, z, 0, 0, -1, repeat, repeat);
  a.diffuse = b.diffuse = c.diffuse = d.diffuse = diffuse;
  // The two triangles share the diagonal from b to c, and both are turned towards the eye so that
  // the culling set in BeginFrame keeps them.
  PushFacing(out, a, b, c, 0, 0, -1);
  PushFacing(out, b, d, c, 0, 0, -1);
}

// ---- textures ------------------------------------------------------------------------------------------------

inline std::vector<uint32_t> CheckerTexture(int size, int cells, uint32_t a, uint32_t b) {
  std::vector<uint32_t> t(static_cast<size_t>(size) * size);
  // Integer division gives the cell number. With size 32 and 4 cells, x = 9 is in column 36 / 32 =
  // 1, and in row 0 the sum 1 is odd, so the pixel takes `a`; the top left cell takes `b`.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) t[y * size + x] = ((x * cells / size + y * cells / size) & 1) ? a : b;
  return t;
}

// Smooth colour ramps with alpha rising from left to right.
inline std::vector<uint32_t> GradientTexture(int size) {
  // Needs a size of at least 2, because the ramps divide by size - 1 to reach exactly 255 in the
  // last column and row.
  std::vector<uint32_t> t(static_cast<size_t>(size) * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      uint32_t r = static_cast<uint32_t>(255 * x / (size - 1)), g = static_cast<uint32_t>(255 * y / (size - 1));
      // Stays between 1 and 255, so the conversion to unsigned never sees a negative value. One
      // full wave passes each time x + y grows by `size`.
      uint32_t b = static_cast<uint32_t>(128 + 127 * std::sin(6.2831853 * (x + y) / size));
      // Alpha repeats the red ramp, so a pixel's opacity can be worked out from its column.
      t[y * size + x] = (r << 24) | (r << 16) | (g << 8) | b;
    }
  return t;
}

// `ambient` is a fraction of the diffuse colour, not a colour: 0.5 with red 0.8 gives an ambient
// red of 0.4. `specular` is one grey level for all three channels.
inline DeviceMaterial Material(float r, float g, float b, float ambient, float specular, float power) {
  DeviceMaterial m;
  m.diffuse = {r, g, b, 1};
  m.ambient = {r * ambient, g * ambient, b * ambient, 1};
  m.specular = {specular, specular, specular, 1};
  m.power = power;
  return m;
}

// The frame set-up the renderer does, on any backend.
template <typename B>
void BeginFrame(B& b, int width, int height, uint32_t clearColour = 0x787878) {
  // Covers the whole picture with the full depth range of 0 to 1.
  b.SetViewport({0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0, 1});
  b.SetTransform(TransformState::Projection, Perspective());
  b.SetRenderState(RenderState::FillMode, kFillSolid);
  b.SetRenderState(RenderState::ZEnable, 1);
  b.SetRenderState(RenderState::ZWriteEnable, 1);
  b.SetRenderState(RenderState::ShadeMode, kShadeGouraud);
  // Drops counter-clockwise triangles. PushFacing makes outer sides clockwise, so closed meshes
  // show their outside.
  b.SetRenderState(RenderState::CullMode, kCullCcw);
  b.SetRenderState(RenderState::Lighting, 1);
  b.SetRenderState(RenderState::SpecularEnable, 0);
  b.SetRenderState(RenderState::Ambient, 0x202020);
  // With lighting on, colours come from the material and the white vertex colours are ignored.
  // Scenes that want vertex colours turn lighting off.
  b.SetRenderState(RenderState::DiffuseMaterialSource, kMcsMaterial);
  b.SetRenderState(RenderState::SpecularMaterialSource, kMcsMaterial);
  b.SetRenderState(RenderState::NormalizeNormals, 1);
  b.SetFVF(kFvfMeshVertex);
  // Set on each stage every frame, which also undoes the point sampling that one comparison scene
  // leaves on stage 0.
  for (uint32_t s = 0; s < kTextureStages; ++s) {
    b.SetSamplerState(s, SamplerState::MagFilter, kFilterLinear);
    b.SetSamplerState(s, SamplerState::MinFilter, kFilterLinear);
  }
  b.Clear(kClearTarget | kClearZBuffer, clearColour, 1.0f);
}

// `level` scales the diffuse part only; specular stays at 1 and ambient at 0.1. The direction is
// the way the light travels, so a positive z shines away from the eye onto the sides it sees. It
// is passed on without being normalized here.
inline DeviceLight Directional(float dx, float dy, float dz, float level) {
  DeviceLight l;
  l.type = LightType::Directional;
  l.diffuse = {level, level, level, 0};
  l.specular = {1, 1, 1, 0};
  l.ambient = {0.1f, 0.1f, 0.1f, 0};
  l.direction = {dx, dy, dz};
  return l;
}

// The three factors divide the light by a0 + a1 d + a2 d² at distance d. With the benchmark's 0.5,
// 0.1 and 0.02, d = 5 gives 1.5, so two thirds of the light arrives. Callers here pass a range of
// 100, well past their geometry; the range is among the things GlReference::CannotDraw looks at.
inline DeviceLight PointLight(float x, float y, float z, float range, float a0, float a1, float a2) {
  DeviceLight l;
  l.type = LightType::Point;
  l.diffuse = {1.0f, 0.9f, 0.8f, 0};
  l.specular = {1, 1, 1, 0};
  l.ambient = {0.05f, 0.05f, 0.05f, 0};
  l.position = {x, y, z};
  l.range = range;
  l.attenuation0 = a0;
  l.attenuation1 = a1;
  l.attenuation2 = a2;
  return l;
}

// Combines the stage's texture with the result of the stage before. `gen` is 0 for the vertex's
// own coordinates or a kTci value for generated ones. The alpha operations are left alone, so a
// scene that depends on a particular alpha source must choose it itself.
inline void Stage(auto& b, uint32_t s, uint32_t op, uint32_t gen) {
  b.SetTextureStageState(s, TextureStageState::ColorOp, op);
  b.SetTextureStageState(s, TextureStageState::ColorArg1, kTaTexture);
  b.SetTextureStageState(s, TextureStageState::ColorArg2, kTaCurrent);
  b.SetTextureStageState(s, TextureStageState::TexCoordIndex, gen);
  b.SetTextureStageState(s, TextureStageState::TextureTransformFlags, kTtffCount2);
}

// Untextured: the lit or vertex colour alone.
inline void DiffuseOnly(auto& b) {
  // Selecting the second argument keeps the texture out of the colour even if one is still bound,
  // and disabling stage 1 ends the chain there.
  b.SetTextureStageState(0, TextureStageState::ColorOp, kTopSelectArg2);
  b.SetTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
  b.SetTextureStageState(1, TextureStageState::ColorOp, kTopDisable);
}

// ---- the benchmark's scenes -----------------------------------------------------------------------------

enum BenchmarkScene { kBenchSpheres, kBenchFill, kBenchWireframe };

// Sphere i of the benchmark's 16 x 16 grid: 32 x 32 cells, one draw call each, as the renderer
// draws objects.
inline std::vector<MeshVertex> BenchmarkSphere(int i) {
  // `i` runs from 0 to 255: the remainder picks the column and the quotient the row. Sphere 17 is
  // at x = -2.6, y = -1.95, z = 4.17. Each has 2048 triangles, and because 0.22 is more than half
  // the spacing, neighbours overlap on screen and exercise the depth test.
  std::vector<MeshVertex> m;
  AddSphere(m, -3.0 + 0.4 * (i % 16), -2.25 + 0.3 * (i / 16), 4.0 + 0.01 * i, 0.22, 32, 32, 2);
  return m;
}

// The full-screen quad the fill scene blends 20 times.
inline std::vector<MeshVertex> BenchmarkQuad() {
  std::vector<MeshVertex> quad;
  // At z = 1.5 the projection shows x within 1.5 and y within 1.125, so this quad overhangs every
  // edge and each layer covers the full picture.
  AddQuad(quad, -2, -1.5, 2, 1.5, 1.5, 0x20FFFFFF, 3);
  return quad;
}

// The states and draws of one benchmark scene (after BeginFrame), with `texture` on stage 0: lit,
// specular spheres (solid or wireframe), or the quad blended by source alpha without depth writes.
template <typename B>
void DrawBenchmarkScene(B& b, BenchmarkScene scene, int texture, const std::vector<std::vector<MeshVertex>>& spheres,
                        const std::vector<MeshVertex>& quad) {
  auto draw = [&](const std::vector<MeshVertex>& m) {
    // The count is in triangles, not vertices, and 36 is the byte size of a MeshVertex.
    b.DrawPrimitiveUP(PrimitiveType::TriangleList, static_cast<uint32_t>(m.size() / 3), m.data(), 36);
  };
  b.SetTexture(0, texture);
  Stage(b, 0, kTopModulate, 0);
  b.SetTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
  b.SetTextureStageState(1, TextureStageState::ColorOp, kTopDisable);
  if (scene == kBenchFill) {
    // Lighting stays off after this branch; the next BeginFrame turns it on again.
    b.SetRenderState(RenderState::Lighting, 0);
    // The layers all lie at one depth, so without depth writes no layer can affect the depth test
    // of the next.
    b.SetRenderState(RenderState::ZWriteEnable, 0);
    b.SetRenderState(RenderState::AlphaBlendEnable, 1);
    b.SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
    b.SetRenderState(RenderState::DestBlend, kBlendInvSrcAlpha);
    for (int i = 0; i < 20; ++i) draw(quad);
    // BeginFrame does not touch blending, so it has to be switched off here or the next scene
    // would blend too.
    b.SetRenderState(RenderState::AlphaBlendEnable, 0);
    b.SetRenderState(RenderState::ZWriteEnable, 1);
    return;
  }
  b.SetRenderState(RenderState::SpecularEnable, 1);
  b.SetMaterial(Material(0.8f, 0.7f, 0.6f, 0.5f, 0.6f, 16));
  b.SetLight(0, Directional(0.4f, -0.6f, 0.7f, 0.9f));
  b.SetLight(1, PointLight(0, 1.5f, 2.0f, 100, 0.5f, 0.1f, 0.02f));
  // Both lights stay enabled after the scene and BeginFrame does not disable them, so a later lit
  // scene on the same backend gets them as well unless the state is reset.
  b.LightEnable(0, true);
  b.LightEnable(1, true);
  // Only the fill mode differs from the solid scene, so the two can be compared on identical
  // vertices and lights.
  if (scene == kBenchWireframe) b.SetRenderState(RenderState::FillMode, kFillWireframe);
  for (const std::vector<MeshVertex>& m : spheres) draw(m);
  b.SetRenderState(RenderState::FillMode, kFillSolid);
}

// ---- the comparison scenes ---------------------------------------------------------------------------------

struct SceneCase {
  // Kept as a pointer, so the string must outlive the case; the scenes here pass literals.
  const char* name;
  // Draws one frame (after BeginFrame) on a backend; vertices live in `mesh`.
  std::function<void(SoftBackend&)> soft;
  // Same body as `soft`. Bodies that use textures create them on every call, so repeated frames on
  // one backend keep adding to it.
  std::function<void(reference::GlReference&)> gl;
};

// One body, instantiated for both backends.
template <typename F>
SceneCase Scene(const char* name, F body) {
  // The generic body is converted to both function types, so it is compiled once per backend and
  // may use only methods that both have, with compatible arguments.
  return SceneCase{name, body, body};
}

// Building the list draws nothing; a body runs when its `soft` or `gl` is called. Each expects a
// fresh BeginFrame and sets up its own lights, material and texture stages.
inline std::vector<SceneCase> ComparisonScenes() {
  return {
      Scene("lit sphere, directional light", [](auto& b) {
        std::vector<MeshVertex> m;
        AddSphere(m, -0.5, 0.2, 4, 1.2, 24, 32);
        b.SetMaterial(Material(0.9f, 0.6f, 0.3f, 0.5f, 0, 1));
        b.SetLight(0, Directional(0.5f, -0.7f, 0.6f, 1.0f));
        b.LightEnable(0, true);
        DiffuseOnly(b);
        b.DrawPrimitiveUP(PrimitiveType::TriangleList, static_cast<uint32_t>(m.size() / 3), m.data(), 36);
      }),
      Scene("specular spheres, point and directional lights", [](auto& b) {
        std::vector<MeshVertex> m;
        AddSphere(m, -1.1, 0, 5, 1.0, 24, 32);
        // Added to the same vector, so both spheres go out in a single draw call.
        AddSphere(m, 1.1, 0.3, 5.5, 1.0, 24, 32);
        b.SetRenderState(RenderState::SpecularEnable, 1);
        b.SetMaterial(Material(0.3f, 0.5f, 0.9f, 0.4f, 0.8f, 24));
        b.SetLight(0, PointLight(0.5f, 2.0f, 2.5f, 100, 0.2f, 0.15f, 0.02f));
        b.SetLight(1, Directional(-0.3f, -0.2f, 1.0f, 0.4f));
        b.LightEnable(0, true);
        b.LightEnable(1, true);
        DiffuseOnly(b);
        b.DrawPrimitiveUP(PrimitiveType::TriangleList, static_cast<uint32_t>(m.size() / 3), m.data(), 36);
      }),
      Scene("textured quad, bilinear, modulate", [](auto& b) {
        std::vector<MeshVertex> m;
        AddQuad(m, -1.6, -1.1, 1.4, 1.0, 3.0, 0xFFFFFFFFu, 2);
        int t = b.CreateTexture(64, GradientTexture(64).data());
        b.SetRenderState(RenderState::Lighting, 0);
        b.SetTexture(0, t);
        Stage(b, 0, kTopModulate, 0);
        b.SetTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
        b.SetTextureStageState(1, TextureStageState::ColorOp, kTopDisable);
        b.DrawPrimitiveUP(PrimitiveType::TriangleList, static_cast<uint32_t>(m.size() / 3), m.data(), 36);
      }),
      Scene("tilted quad, point sampling, perspective", [](auto& b) {
        std::vector<MeshVertex> m;
        // Written out by hand to lean away from the eye. The near edge at z = 2 reaches x / z = 1,
        // the full picture width, while the far edge at z = 9 reaches only 0.22. Coordinates
        // interpolated without perspective correction would visibly bend the checks.
        m.push_back(Vertex(-2, -1, 2.0, 0, 0, -1, 0, 4));
        m.push_back(Vertex(-2, 1.2, 9.0, 0, 0, -1, 0, 0));
        m.push_back(Vertex(2, -1, 2.0, 0, 0, -1, 4, 4));
        m.push_back(Vertex(2, -1, 2.0, 0, 0, -1, 4, 4));
        m.push_back(Vertex(-2, 1.2, 9.0, 0, 0, -1, 0, 0));
        m.push_back(Vertex(2, 1.2, 9.0, 0, 0, -1, 4, 0));
        int t = b.CreateTexture(32, CheckerTexture(32, 4, 0xFFE03030u, 0xFF30A0E0u).data());
        b.SetRenderState(RenderState::Lighting, 0);
        // These triangles did not go through PushFacing, so nothing here depends on their winding.
        b.SetRenderState(RenderState::CullMode, kCullNone);
        b.SetTexture(0, t);
        b.SetSamplerState(0, SamplerState::MagFilter, kFilterPoint);
        b.SetSamplerState(0, SamplerState::MinFilter, kFilterPoint);
        Stage(b, 0, kTopSelectArg1, 0);
        b.SetTextureStageState(1, TextureStageState::ColorOp, kTopDisable);
        b.DrawPrimitiveUP(PrimitiveType::TriangleList, 2, m.data(), 36);
      }),
      Scene("multitexture: add, subtract and modulate stages", [](auto& b) {
        int t0 = b.CreateTexture(64, GradientTexture(64).data());
        int t1 = b.CreateTexture(32, CheckerTexture(32, 8, 0xFF404040u, 0xFF101010u).data());
        b.SetRenderState(RenderState::Lighting, 0);
        // The operation works on stage 1's texture and stage 0's result, clamped to the colour
        // range. Subtract takes the second from the first: a checker value of 64 over 10 gives 54,
        // over 200 gives 0, while add turns 64 and 200 into 255.
        const uint32_t ops[3] = {kTopAdd, kTopSubtract, kTopModulate};
        for (int i = 0; i < 3; ++i) {
          std::vector<MeshVertex> m;
          // Each quad is 1.1 wide in steps of 1.3, which leaves a gap of 0.2, so the three results
          // do not touch.
          AddQuad(m, -1.9 + 1.3 * i, -0.6, -0.8 + 1.3 * i, 0.6, 3.0);
          b.SetTexture(0, t0);
          b.SetTexture(1, t1);
          Stage(b, 0, kTopModulate, 0);
          b.SetTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
          Stage(b, 1, ops[i], 0);
          b.SetTextureStageState(2, TextureStageState::ColorOp, kTopDisable);
          b.DrawPrimitiveUP(PrimitiveType::TriangleList, 2, m.data(), 36);
        }
      }),
      Scene("sphere map and reflection vector on stage 1", [](auto& b) {
        int t0 = b.CreateTexture(32, CheckerTexture(32, 2, 0xFF808080u, 0xFF606060u).data());
        int env = b.CreateTexture(64, GradientTexture(64).data());
        b.SetMaterial(Material(0.8f, 0.8f, 0.8f, 0.6f, 0, 1));
        b.SetLight(0, Directional(0.2f, -0.5f, 1.0f, 0.8f));
        b.LightEnable(0, true);
        // Both ways derive stage 1's coordinates from the eye-space normal and position instead of
        // the vertex's u and v, so the gradient moves with the shape of the sphere.
        const uint32_t gens[2] = {kTciSphereMap, kTciCameraSpaceReflectionVector};
        for (int i = 0; i < 2; ++i) {
          std::vector<MeshVertex> m;
          AddSphere(m, -1.1 + 2.2 * i, 0, 4.5, 1.0, 24, 32);
          b.SetTexture(0, t0);
          b.SetTexture(1, env);
          Stage(b, 0, kTopModulate, 0);
          b.SetTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
          Stage(b, 1, kTopAdd, gens[i]);
          b.SetTextureStageState(2, TextureStageState::ColorOp, kTopDisable);
          b.DrawPrimitiveUP(PrimitiveType::TriangleList, static_cast<uint32_t>(m.size() / 3), m.data(), 36);
        }
      }),
      Scene("linear fog over spheres at several depths", [](auto& b) {
        std::vector<MeshVertex> m;
        // Centres lie at z = 3, 6, 9, 12 and 15, and the radius grows from 0.5 to 1.5 so the far
        // spheres remain large enough to compare.
        for (int i = 0; i < 5; ++i) AddSphere(m, -2.4 + 1.2 * i, -0.3 + 0.15 * i, 3 + 3 * i, 0.5 + 0.25 * i, 16, 24);
        b.SetMaterial(Material(0.9f, 0.9f, 0.2f, 0.5f, 0, 1));
        b.SetLight(0, Directional(0.3f, -0.6f, 0.7f, 1.0f));
        b.LightEnable(0, true);
        b.SetRenderState(RenderState::FogEnable, 1);
        b.SetRenderState(RenderState::FogVertexMode, kFogLinear);
        b.SetRenderState(RenderState::FogColor, 0x3060A0);
        // The unfogged share is (16 - z) / 13: 1 at z = 3, about 0.54 at z = 9 and 0.08 at z = 15.
        // Nearer than 3 it is clamped to 1. The distances travel as uint32_t state values, hence
        // FloatState.
        b.SetRenderState(RenderState::FogStart, FloatState(3.0f));
        b.SetRenderState(RenderState::FogEnd, FloatState(16.0f));
        DiffuseOnly(b);
        b.DrawPrimitiveUP(PrimitiveType::TriangleList, static_cast<uint32_t>(m.size() / 3), m.data(), 36);
        b.SetRenderState(RenderState::FogEnable, 0);
      }),
      Scene("blend operations over a textured background", [](auto& b) {
        int t = b.CreateTexture(64, GradientTexture(64).data());
        b.SetRenderState(RenderState::Lighting, 0);
        std::vector<MeshVertex> bg;
        AddQuad(bg, -2, -1.5, 2, 1.5, 3.0);
        b.SetTexture(0, t);
        Stage(b, 0, kTopModulate, 0);
        b.SetTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
        b.SetTextureStageState(1, TextureStageState::ColorOp, kTopDisable);
        b.DrawPrimitiveUP(PrimitiveType::TriangleList, 2, bg.data(), 36);
        // The background has written its depth; the overlays test against it but leave it
        // unchanged.
        b.SetRenderState(RenderState::ZWriteEnable, 0);
        b.SetRenderState(RenderState::AlphaBlendEnable, 1);
        // With both factors at one, the blend operation alone decides. For a source of 144 over
        // 100, add gives 244, subtract 44, reverse subtract 0 after clamping, minimum 100 and
        // maximum 144.
        b.SetRenderState(RenderState::SrcBlend, kBlendOne);
        b.SetRenderState(RenderState::DestBlend, kBlendOne);
        b.SetTexture(0, 0);
        const uint32_t ops[5] = {kBlendOpAdd, kBlendOpSubtract, kBlendOpRevSubtract, kBlendOpMin, kBlendOpMax};
        for (int i = 0; i < 5; ++i) {
          std::vector<MeshVertex> m;
          // Every strip is brighter by 0x10 per channel. The last is 0xFFD0A070, so no channel
          // carries into the next.
          AddQuad(m, -1.9 + 0.78 * i, -1.0, -1.3 + 0.78 * i, 1.0, 2.5, 0xFF906030u + 0x101010u * i);
          b.SetRenderState(RenderState::BlendOp, ops[i]);
          b.DrawPrimitiveUP(PrimitiveType::TriangleList, 2, m.data(), 36);
        }
        std::vector<MeshVertex> q;
        AddQuad(q, -1.5, -1.4, 1.5, -1.15, 2.5, 0x80FFFFFFu);
        b.SetRenderState(RenderState::BlendOp, kBlendOpAdd);
        b.SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
        b.SetRenderState(RenderState::DestBlend, kBlendInvSrcAlpha);
        // The strip's opacity is in its vertex colour, 0x80 or about half, so alpha must be taken
        // from there. It is pointed back at the texture after the draw.
        b.SetTextureStageState(0, TextureStageState::AlphaOp, kTopSelectArg1);
        b.SetTextureStageState(0, TextureStageState::AlphaArg1, kTaDiffuse);
        b.DrawPrimitiveUP(PrimitiveType::TriangleList, 2, q.data(), 36);
        b.SetTextureStageState(0, TextureStageState::AlphaArg1, kTaTexture);
        b.SetRenderState(RenderState::AlphaBlendEnable, 0);
        b.SetRenderState(RenderState::ZWriteEnable, 1);
      }),
      Scene("alpha test with source-alpha blending", [](auto& b) {
        int t = b.CreateTexture(64, GradientTexture(64).data());
        b.SetRenderState(RenderState::Lighting, 0);
        std::vector<MeshVertex> m;
        AddQuad(m, -1.5, -1.0, 1.5, 1.0, 3.0, 0xFFFFFFFFu, 1);
        b.SetTexture(0, t);
        Stage(b, 0, kTopModulate, 0);
        b.SetTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
        b.SetTextureStageState(0, TextureStageState::AlphaOp, kTopSelectArg1);
        b.SetTextureStageState(0, TextureStageState::AlphaArg1, kTaTexture);
        b.SetTextureStageState(1, TextureStageState::ColorOp, kTopDisable);
        b.SetRenderState(RenderState::AlphaTestEnable, 1);
        // Alpha rises as 255 * x / 63 across the texture: column 24 holds 97 and fails, column 25
        // holds 101 and passes. Roughly the left two fifths of the quad is cut away, and what
        // remains starts at about 40 percent opacity.
        b.SetRenderState(RenderState::AlphaRef, 100);
        b.SetRenderState(RenderState::AlphaFunc, kCmpGreaterEqual);
        b.SetRenderState(RenderState::AlphaBlendEnable, 1);
        b.SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
        b.SetRenderState(RenderState::DestBlend, kBlendInvSrcAlpha);
        b.DrawPrimitiveUP(PrimitiveType::TriangleList, 2, m.data(), 36);
        b.SetRenderState(RenderState::AlphaTestEnable, 0);
        b.SetRenderState(RenderState::AlphaBlendEnable, 0);
      }),
      Scene("culling: none, clockwise and counter-clockwise", [](auto& b) {
        b.SetRenderState(RenderState::Lighting, 0);
        DiffuseOnly(b);
        // Clockwise culling removes the outer sides and shows the inside of the far half, which is
        // blue; counter-clockwise culling shows the near half in yellow.
        const uint32_t culls[3] = {kCullNone, kCullCw, kCullCcw};
        for (int i = 0; i < 3; ++i) {
          std::vector<MeshVertex> m;
          AddSphere(m, -1.6 + 1.6 * i, 0, 5, 0.8, 12, 16);
          for (size_t k = 0; k < m.size(); ++k)  // colour by facing so the kept side shows
            m[k].diffuse = m[k].nz < 0 ? 0xFFE0E040u : 0xFF4040E0u;
          b.SetRenderState(RenderState::CullMode, culls[i]);
          // The unculled sphere is drawn without a depth test, so later triangles cover earlier
          // ones and the picture also checks the drawing order.
          b.SetRenderState(RenderState::ZEnable, i == 0 ? 0 : 1);
          b.DrawPrimitiveUP(PrimitiveType::TriangleList, static_cast<uint32_t>(m.size() / 3), m.data(), 36);
        }
        b.SetRenderState(RenderState::ZEnable, 1);
        b.SetRenderState(RenderState::CullMode, kCullCcw);
      }),
      Scene("wireframe and flat-shaded spheres", [](auto& b) {
        b.SetMaterial(Material(0.4f, 0.9f, 0.5f, 0.5f, 0, 1));
        b.SetLight(0, Directional(0.4f, -0.4f, 0.8f, 1.0f));
        b.LightEnable(0, true);
        DiffuseOnly(b);
        std::vector<MeshVertex> m1, m2;
        AddSphere(m1, -1.1, 0, 4.5, 1.0, 12, 16);
        // Off the exact centre: a horizontal edge through pixel centres is the one place where the
        // device's top-left rule and llvmpipe's own fill convention give a whole row differently.
        AddSphere(m2, 1.1, 0.013, 4.5, 1.0, 12, 16);
        // Culling is still on, so only the edges of triangles facing the eye are drawn.
        b.SetRenderState(RenderState::FillMode, kFillWireframe);
        b.DrawPrimitiveUP(PrimitiveType::TriangleList, static_cast<uint32_t>(m1.size() / 3), m1.data(), 36);
        b.SetRenderState(RenderState::FillMode, kFillSolid);
        // One colour per triangle, taken from its first vertex in Direct3D's convention.
        // PushFacing never moves the first vertex, so reordering does not change that colour.
        b.SetRenderState(RenderState::ShadeMode, kShadeFlat);
        b.DrawPrimitiveUP(PrimitiveType::TriangleList, static_cast<uint32_t>(m2.size() / 3), m2.data(), 36);
        b.SetRenderState(RenderState::ShadeMode, kShadeGouraud);
      }),
  };
}

}  // namespace terra::scenes

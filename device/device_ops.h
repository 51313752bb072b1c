#pragma once
// The 3D device: the fixed-function operations the renderer and the texture upload use, and
// nothing else. It is implemented in software (device/soft_device/) with a lockable 32-bit back
// buffer (blue in the lowest byte) and a depth buffer.
//
// Conventions follow the classic fixed-function API the stored data was made for: row-vector
// matrices (v' = v * M, m[0][0] is m11, m[3][2] is m43), clip z from 0 to w, a left-handed
// camera space looking along +z with the eye at the origin, screen y pointing down, integer
// pixel centres, clockwise triangles on screen are front faces. Enumerations carry the public
// numeric values, because objects and materials store some of them (filters 0..3, shade modes
// 1..3) and the renderer passes others straight through.
//
// Results: operations that can fail return false; callers are free to ignore them, a failed call
// changes nothing.
#include <cstdint>
#include <memory>

namespace terra {

// ---- vertices ------------------------------------------------------------------------------------

// The mesh vertex, flexible vertex format XYZ | NORMAL | DIFFUSE | TEX1 (0x152), 36 bytes.
struct MeshVertex {
  float x, y, z;
  float nx, ny, nz;
  uint32_t diffuse;  // 0xAARRGGBB
  float u, v;
};
static_assert(sizeof(MeshVertex) == 36, "MeshVertex must stay 36 bytes");

// Editor aids draw lines of bare positions (format XYZ, 12 bytes).
struct LineVertex {
  float x, y, z;
};
static_assert(sizeof(LineVertex) == 12, "LineVertex must stay 12 bytes");

constexpr uint32_t kFvfXyz = 0x002;
constexpr uint32_t kFvfNormal = 0x010;
constexpr uint32_t kFvfDiffuse = 0x040;
constexpr uint32_t kFvfTex1 = 0x100;
constexpr uint32_t kFvfMeshVertex = kFvfXyz | kFvfNormal | kFvfDiffuse | kFvfTex1;  // 0x152
constexpr uint32_t kFvfLineVertex = kFvfXyz;

// ---- enumerations (public numeric values) -----------------------------------------------------

enum class PrimitiveType : uint32_t { LineList = 2, TriangleList = 4 };

enum class TransformState : uint32_t { View = 2, Projection = 3, World = 256 };

enum class RenderState : uint32_t {
  ZEnable = 7,
  FillMode = 8,
  ShadeMode = 9,
  ZWriteEnable = 14,
  AlphaTestEnable = 15,
  SrcBlend = 19,
  DestBlend = 20,
  CullMode = 22,
  ZFunc = 23,
  AlphaRef = 24,
  AlphaFunc = 25,
  AlphaBlendEnable = 27,
  FogEnable = 28,
  SpecularEnable = 29,
  FogColor = 34,
  FogTableMode = 35,
  FogStart = 36,  // float bits (FloatState)
  FogEnd = 37,    // float bits (FloatState)
  FogDensity = 38,
  RangeFogEnable = 48,
  Lighting = 137,
  Ambient = 139,  // 0xAARRGGBB
  FogVertexMode = 140,
  ColorVertex = 141,
  LocalViewer = 142,
  NormalizeNormals = 143,
  DiffuseMaterialSource = 145,
  SpecularMaterialSource = 146,
  AmbientMaterialSource = 147,
  EmissiveMaterialSource = 148,
  BlendOp = 171,
};

// Float-valued render states travel as their bit pattern.
uint32_t FloatState(float value);

enum FillMode : uint32_t { kFillPoint = 1, kFillWireframe = 2, kFillSolid = 3 };
enum ShadeMode : uint32_t { kShadeFlat = 1, kShadeGouraud = 2, kShadePhong = 3 };
enum CullMode : uint32_t { kCullNone = 1, kCullCw = 2, kCullCcw = 3 };
enum CompareFunc : uint32_t {
  kCmpNever = 1,
  kCmpLess = 2,
  kCmpEqual = 3,
  kCmpLessEqual = 4,
  kCmpGreater = 5,
  kCmpNotEqual = 6,
  kCmpGreaterEqual = 7,
  kCmpAlways = 8,
};
enum BlendFactor : uint32_t {
  kBlendZero = 1,
  kBlendOne = 2,
  kBlendSrcColor = 3,
  kBlendInvSrcColor = 4,
  kBlendSrcAlpha = 5,
  kBlendInvSrcAlpha = 6,
  kBlendDestAlpha = 7,
  kBlendInvDestAlpha = 8,
  kBlendDestColor = 9,
  kBlendInvDestColor = 10,
};
enum BlendOp : uint32_t {
  kBlendOpAdd = 1,
  kBlendOpSubtract = 2,     // source - destination
  kBlendOpRevSubtract = 3,  // destination - source
  kBlendOpMin = 4,
  kBlendOpMax = 5,
};
enum FogMode : uint32_t { kFogNone = 0, kFogExp = 1, kFogExp2 = 2, kFogLinear = 3 };
enum MaterialColorSource : uint32_t { kMcsMaterial = 0, kMcsColor1 = 1, kMcsColor2 = 2 };

enum class TextureStageState : uint32_t {
  ColorOp = 1,
  ColorArg1 = 2,
  ColorArg2 = 3,
  AlphaOp = 4,
  AlphaArg1 = 5,
  AlphaArg2 = 6,
  BumpEnvMat00 = 7,  // float bits (FloatState)
  BumpEnvMat01 = 8,
  BumpEnvMat10 = 9,
  BumpEnvMat11 = 10,
  TexCoordIndex = 11,
  TextureTransformFlags = 24,
};
enum TextureStageOp : uint32_t {
  kTopDisable = 1,
  kTopSelectArg1 = 2,
  kTopSelectArg2 = 3,
  kTopModulate = 4,
  kTopModulate2x = 5,
  kTopModulate4x = 6,
  kTopAdd = 7,
  kTopAddSigned = 8,
  kTopSubtract = 10,
  kTopBumpEnvMap = 22,
};
enum TextureArg : uint32_t { kTaDiffuse = 0, kTaCurrent = 1, kTaTexture = 2 };
// TexCoordIndex: the low 16 bits name the coordinate set, the high bits a generation mode.
enum TexCoordGen : uint32_t {
  kTciPassThru = 0x00000,
  kTciCameraSpaceNormal = 0x10000,
  kTciCameraSpacePosition = 0x20000,
  kTciCameraSpaceReflectionVector = 0x30000,
  kTciSphereMap = 0x40000,
};
enum TextureTransformFlags : uint32_t { kTtffDisable = 0, kTtffCount1 = 1, kTtffCount2 = 2 };

enum class SamplerState : uint32_t {
  AddressU = 1,
  AddressV = 2,
  MagFilter = 5,
  MinFilter = 6,
  MipFilter = 7,
  DmapOffset = 13,
};
// The filter numbers objects store ("set texfiler"): 0 NONE, 1 POINT, 2 LINEAR, 3 ANISOTROPIC.
enum TextureFilter : uint32_t {
  kFilterNone = 0,
  kFilterPoint = 1,
  kFilterLinear = 2,
  kFilterAnisotropic = 3,
};
constexpr uint32_t kDisplacementSampler = 256;  // SetSamplerState index of the displacement sampler

constexpr uint32_t kClearTarget = 1;
constexpr uint32_t kClearZBuffer = 2;
constexpr uint32_t kClearStencil = 4;

constexpr uint32_t kUsageRenderTarget = 1;
enum class Pool : uint32_t { Default = 0, Managed = 1 };
enum class Format : uint32_t { A8R8G8B8 = 21 };
constexpr uint32_t kLockReadOnly = 0x10;  // the locker only reads: the picture's version stays
constexpr uint32_t kLockDiscard = 0x2000;

enum class LightType : uint32_t { Point = 1, Spot = 2, Directional = 3 };

constexpr int kTextureStages = 3;  // stages 0..2 (and samplers 0..2)
constexpr int kMaxLights = 8;

// ---- records ---------------------------------------------------------------------------------------

struct Matrix {
  float m[4][4];  // m[row][column]; row vectors are multiplied from the left
};
Matrix IdentityMatrix();

struct ColorValue {
  float r = 0, g = 0, b = 0, a = 0;
  bool operator==(const ColorValue&) const = default;
};
struct Vector3 {
  float x = 0, y = 0, z = 0;
};

// The material layout of 17 floats (diffuse, ambient, specular, emissive, power).
struct DeviceMaterial {
  ColorValue diffuse, ambient, specular, emissive;
  float power = 0;
  bool operator==(const DeviceMaterial&) const = default;
};
static_assert(sizeof(DeviceMaterial) == 17 * sizeof(float), "material layout is 17 floats");

struct DeviceLight {
  LightType type = LightType::Point;
  ColorValue diffuse, specular, ambient;
  Vector3 position, direction;
  float range = 0, falloff = 0;
  float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
  float theta = 0, phi = 0;
};

struct Viewport {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  float minZ = 0, maxZ = 1;
};

struct Rect {
  int32_t left, top, right, bottom;
};

struct LockedRect {
  int32_t pitch = 0;  // bytes from one row to the next
  void* bits = nullptr;
};

// ---- objects ---------------------------------------------------------------------------------------

struct Device;
struct DeviceTexture;

// A picture the device reads and writes: the back buffer or level 0 of a texture. Pixels are
// 32-bit 0xAARRGGBB words, rows first row first, `pitch` bytes apart.
struct DeviceSurface {
  bool LockRect(LockedRect* out, const Rect* rect, uint32_t flags);
  bool UnlockRect();
  // Surfaces handed out by GetRenderTarget and GetSurfaceLevel are released after use.
  void Release();

  int width = 0, height = 0;
  int pitch = 0;  // bytes
  uint32_t* pixels = nullptr;
  Device* device = nullptr;
  DeviceTexture* container = nullptr;  // null for the back buffer
  bool locked = false;
  bool lockedToWrite = false;
  int references = 0;
};

// An S x S A8R8G8B8 texture. The chain has all levels for the size, but only level 0 exists in
// memory: it is the one written, locked and sampled.
struct DeviceTexture {
  bool GetSurfaceLevel(uint32_t level, DeviceSurface** out);
  bool LockRect(uint32_t level, LockedRect* out, const Rect* rect, uint32_t flags);
  bool UnlockRect(uint32_t level);
  // Drops one reference; the texture is freed with the last one.
  void Release();

  int size = 0;
  uint32_t levels = 0;
  uint32_t usage = 0;
  Pool pool = Pool::Managed;
  DeviceSurface level0;
  Device* device = nullptr;
  int references = 0;
  std::unique_ptr<uint32_t[]> storage;
  // Changes whenever the pixels may have changed (a lock that was not read-only, a copy into it)
  // and is never the same for two textures, even one made where another was freed: whoever
  // keeps something made from the pixels can tell whether it still stands.
  uint64_t version = 0;
};

struct DeviceOptions {
  int width = 1024;   // back buffer size
  int height = 768;
  int threads = 0;    // rasterizer threads at most; 0 = the process's thread budget
  // Takes every call, keeps the state and the call log, and draws nothing: no clear, draw, copy
  // or present touches a pixel. For timing what the caller does apart from the drawing.
  bool drawNothing = false;
};

// Receives each presented frame (the editor's view, or a picture for the command-line tool).
// The pixels stay valid until the next drawing call.
struct PresentTarget {
  void* user = nullptr;
  void (*present)(void* user, const uint32_t* pixels, int width, int height, int pitch) = nullptr;
};

struct SoftDeviceCore;  // the rasterizer behind the device (device/soft_device/)
struct CallLog;         // device/soft_device/call_log.h

struct Device {
  void BeginScene();
  void EndScene();
  // Clears the current viewport only; `rectCount` must be 0 (no rectangles).
  void Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
             uint32_t stencil);
  void Present();
  void SetViewport(const Viewport& viewport);
  void SetTransform(TransformState state, const Matrix& matrix);
  void SetFVF(uint32_t fvf);
  // TRIANGLELIST of MeshVertex (stride 36) or LINELIST of LineVertex (stride 12, format XYZ).
  bool DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                       uint32_t stride);
  void SetRenderState(RenderState state, uint32_t value);
  void SetTexture(uint32_t stage, DeviceTexture* texture);
  void SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value);
  void SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value);
  void SetMaterial(const DeviceMaterial& material);
  void SetLight(uint32_t index, const DeviceLight& light);
  void LightEnable(uint32_t index, bool enable);
  // Render target 0 is the back buffer; the caller releases the surface.
  bool GetRenderTarget(uint32_t index, DeviceSurface** out);
  // Whole render target onto level 0 of a render-target texture (no rectangles); the picture is
  // scaled by nearest sampling when the sizes differ.
  bool StretchRect(DeviceSurface* source, const Rect* sourceRect, DeviceSurface* dest,
                   const Rect* destRect, TextureFilter filter);
  // S x S, levels 0 = full chain, usage 0 (Pool::Managed) or kUsageRenderTarget (Pool::Default).
  bool CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                     Format format, Pool pool, DeviceTexture** out);
  // Frees the device (created by CreateDevice). Textures must be released before.
  void Release();

  // Reads back state, for tests and tools.
  uint32_t GetRenderState(RenderState state) const;
  uint32_t GetSamplerState(uint32_t sampler, SamplerState state) const;
  uint32_t GetTextureStageState(uint32_t stage, TextureStageState state) const;
  int Width() const;
  int Height() const;
  int ThreadCount() const;  // at most, on the process's pool; its budget bounds them too
  int PresentCount() const;
  int LiveTextureCount() const;
  void SetPresentTarget(const PresentTarget& target);
  // Waits until every queued primitive is in the back buffer.
  void Flush();
  // From now on every call is also appended to `log` (null stops it), after the whole state.
  void SetCallLog(CallLog* log);

  std::unique_ptr<SoftDeviceCore> core;
};

// Creates the device with its back buffer and depth buffer; null if the sizes are unusable.
Device* CreateDevice(const DeviceOptions& options = {});

// For owners that prefer scope to Release.
struct DeviceReleaser {
  void operator()(Device* d) const { if (d) d->Release(); }
};
using DevicePtr = std::unique_ptr<Device, DeviceReleaser>;

}  // namespace terra

#pragma once
// The software rasterizer behind Device. Drawing runs in two phases:
//  1. at each draw call, vertices are lit and transformed, primitives clipped, culled and set up
//     (in parallel over chunks of primitives; each chunk's output depends only on its input);
//  2. at a sync point (lock, copy, present, end of scene, a full queue) the queued chunks are
//     rasterized in parallel over screen tiles. A tile visits the chunks in submission order and
//     each chunk's primitives in order, so every pixel sees its primitives in the order they were
//     drawn and the picture is the same bits for any number of threads.
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "device/device_ops.h"

namespace terra::soft {

// ---- per-vertex and per-primitive records ------------------------------------------------------------

// Interpolated attributes, in this order.
enum Attr : int {
  kR, kG, kB, kA,       // diffuse
  kSR, kSG, kSB,        // specular
  kFog,                 // fog factor (1 = no fog)
  kU0, kV0, kU1, kV1, kU2, kV2,
  kAttrCount
};

struct ClipVertex {
  float x, y, z, w;  // clip space
  float a[kAttrCount];
};

struct StageRaster {
  uint32_t colorOp = kTopDisable, colorArg1 = kTaTexture, colorArg2 = kTaCurrent;
  uint32_t alphaOp = kTopDisable, alphaArg1 = kTaTexture, alphaArg2 = kTaCurrent;
  const uint32_t* texels = nullptr;  // null: the TEXTURE argument reads opaque white
  int size = 0;
  uint32_t magFilter = kFilterPoint, minFilter = kFilterPoint;
  float bump[4] = {1, 0, 0, 1};  // 00, 01, 10, 11
  bool readsTexture = false;
};

// The states the span path draws triangles in (see PlanSpans): at most one stage with SELECTARG1,
// SELECTARG2 or MODULATE over the diffuse colour, the texture (of a power-of-two size) or white;
// or a cascade of stages with any colour and alpha operation (the bump environment too) over
// arguments without modifiers, every texture read of a power-of-two size; each with any depth,
// alpha test, blending, fog, specular and shading states. Everything else goes through the general
// per-fragment code.
struct SpanPlan {
  bool usable = false;
  uint32_t colorOp = kTopSelectArg1, alphaOp = kTopDisable;
  uint8_t colorSrc[2] = {0, 0}, alphaSrc[2] = {0, 0};  // 0 diffuse, 1 texture, 2 white
  bool sample = false;                                  // stage 0 reads a texture
  int sizeShift = 0;
  bool cascade = false;                  // the stages run as the general code runs them
  int stageShift[kTextureStages] = {};   // log2 of each stage's texture size, where it reads one
};

struct RasterState {
  StageRaster stages[kTextureStages];
  int activeStages = 0;  // stages before the first disabled one
  bool zEnable = true, zWrite = true;
  uint32_t zFunc = kCmpLessEqual;
  bool alphaTest = false;
  uint32_t alphaRef = 0, alphaFunc = kCmpAlways;
  bool blend = false;
  uint32_t srcBlend = kBlendOne, destBlend = kBlendZero, blendOp = kBlendOpAdd;
  bool specular = false;
  bool fog = false;
  float fogColor[3] = {0, 0, 0};
  bool flat = false;
  int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;  // viewport, exclusive ends
  int attrList[kAttrCount];                            // interpolated attributes
  int attrCount = 0;
  SpanPlan span;
};

// Decides whether the span path can draw triangles in this state (fills rs.span).
void PlanSpans(RasterState& rs);

// The span path's width in pixels: 8 where the processor has AVX2, else 4. Tests set 4 or 8 (8
// only where available) to see that both give the same pictures, or 0 for no span path (every
// triangle through the general per-fragment code); returns the width in use (0: none).
int SetSpanWidth(int lanes);

struct SetupTri;
struct TileTarget;
// The span path at 8 lanes (raster_avx2.cpp); only called where the processor has AVX2.
void TriangleSpans8(const RasterState& rs, const SetupTri& tri, const TileTarget& t);

// A set-up triangle: fixed-point vertices (8 sub-pixel bits, pixel centres on integers) and
// attribute planes value = c + dx * (px - x0) + dy * (py - y0) in pixels.
struct SetupTri {
  SetupTri() {}  // set-up fills what the state reads; no zeroing of every plane per triangle
  int32_t x[3], y[3];
  int32_t bias[3];  // top-left rule: 0 on top and left edges, -1 elsewhere
  int32_t minX, minY, maxX, maxY;
  uint8_t filter[kTextureStages];  // chosen of mag/min for this triangle
  float fx0, fy0;
  float z[3], iw[3];
  float plane[kAttrCount][3];
  float flat[kAttrCount];  // flat shading: colours of the first vertex
};

struct SetupLine {
  float x0, y0, x1, y1;  // screen, pixels
  float z0, z1, iw0, iw1;
  float a0[kAttrCount], a1[kAttrCount];  // attribute / w at each end
  float flat[kAttrCount];
  uint8_t filter[kTextureStages];
  int32_t minX, minY, maxX, maxY;
};

struct Chunk {
  enum Kind { kTris, kLines, kClear } kind = kTris;
  int state = 0;
  std::vector<SetupTri> tris;
  std::vector<SetupLine> lines;
  // Bins over the tile rectangle tx0..tx1 × ty0..ty1: items of tile t are
  // binItems[binOffsets[t'] .. binOffsets[t' + 1]) with t' the tile's index in the rectangle.
  int tx0 = 0, ty0 = 0, tx1 = -1, ty1 = -1;
  std::vector<uint32_t> binOffsets, binItems;
  std::vector<uint32_t> scratch;
  // Clear
  int cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  uint32_t clearFlags = 0, clearColor = 0;
  float clearZ = 1;
};

// ---- the device state ----------------------------------------------------------------------------------

constexpr int kTileSize = 32;
constexpr int kRenderStateCount = 256;
constexpr int kStageStateCount = 32;
constexpr int kSamplerStateCount = 16;

}  // namespace terra::soft

namespace terra {

struct SoftDeviceCore {
  SoftDeviceCore(int width, int height, int threads);

  bool drawNothing = false;

  int width, height;
  // Both targets start on a cache line: with the 16-byte offset of a plain new[], tiles side by
  // side shared a line at every row, and threads drawing neighbouring tiles fought over it.
  template <typename T>
  struct LineAlignedDelete {
    void operator()(T* p) const { ::operator delete[](p, std::align_val_t{64}); }
  };
  std::unique_ptr<uint32_t[], LineAlignedDelete<uint32_t>> colour;
  std::unique_ptr<float[], LineAlignedDelete<float>> depth;
  DeviceSurface backBuffer;
  // The most threads of the process's pool that a draw's set-up or a flush's tiles run on.
  int threads;
  int tilesX, tilesY;

  // Device state.
  uint32_t renderState[soft::kRenderStateCount] = {};
  uint32_t stageState[kTextureStages][soft::kStageStateCount] = {};
  uint32_t samplerState[kTextureStages][soft::kSamplerStateCount] = {};
  uint32_t displacementOffset = 0;  // stored; the device does no displacement mapping
  DeviceTexture* textures[kTextureStages] = {};
  Matrix projection, view, world;
  Viewport viewport;
  uint32_t fvf = kFvfMeshVertex;
  DeviceMaterial material;
  DeviceLight lights[kMaxLights];
  bool lightEnabled[kMaxLights] = {};
  bool inScene = false;
  int presents = 0;
  int liveTextures = 0;
  PresentTarget presentTarget;
  CallLog* log = nullptr;

  // Queued work.
  std::vector<soft::RasterState> states;
  std::vector<std::unique_ptr<soft::Chunk>> chunks;
  int chunkCount = 0;
  size_t queuedPrimitives = 0;

  soft::Chunk& NewChunk();
  int CurrentRasterState();
  void Flush();
  bool Draw(PrimitiveType type, uint32_t count, const uint8_t* data, uint32_t stride);
  void RasterTile(int tile);
};

}  // namespace terra

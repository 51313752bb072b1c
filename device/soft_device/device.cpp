// The device's objects, its state and the operations that are not drawing.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/worker_pool.h"
#include "device/soft_device/call_log.h"
#include "device/soft_device/soft_core.h"

namespace terra {

// Render and stage states are stored as uint32_t, so a float travels as its bit pattern, not as a
// converted number: 1.0f becomes 0x3F800000.
uint32_t FloatState(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

Matrix IdentityMatrix() {
  Matrix m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
  return m;
}

namespace {

uint32_t Rs(RenderState s) { return static_cast<uint32_t>(s); }

// One counter for every texture of every device, so no two pictures ever share a version.
uint64_t NewTextureVersion() {
  // The count starts at 0 and one is added to the value fetched, so the first version handed out
  // is 1 and 0 is not used until the counter wraps. Relaxed order is enough because only
  // uniqueness matters; no other data is published through it.
  static std::atomic<uint64_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The fixed-function defaults, as a freshly created device of the classic API has them.
void SetDefaultStates(SoftDeviceCore& c) {
  // These writes go straight into the tables rather than through the Device setters, so they
  // create no log entries.
  auto rs = [&](RenderState s, uint32_t v) { c.renderState[Rs(s)] = v; };
  rs(RenderState::ZEnable, 1);
  rs(RenderState::FillMode, kFillSolid);
  rs(RenderState::ShadeMode, kShadeGouraud);
  rs(RenderState::ZWriteEnable, 1);
  rs(RenderState::AlphaTestEnable, 0);
  rs(RenderState::SrcBlend, kBlendOne);
  rs(RenderState::DestBlend, kBlendZero);
  rs(RenderState::CullMode, kCullCcw);
  rs(RenderState::ZFunc, kCmpLessEqual);
  rs(RenderState::AlphaRef, 0);
  rs(RenderState::AlphaFunc, kCmpAlways);
  rs(RenderState::AlphaBlendEnable, 0);
  rs(RenderState::FogEnable, 0);
  rs(RenderState::SpecularEnable, 0);
  rs(RenderState::FogColor, 0);
  rs(RenderState::FogTableMode, kFogNone);
  rs(RenderState::FogStart, FloatState(0.0f));
  rs(RenderState::FogEnd, FloatState(1.0f));
  rs(RenderState::FogDensity, FloatState(1.0f));
  rs(RenderState::RangeFogEnable, 0);
  rs(RenderState::Lighting, 1);
  rs(RenderState::Ambient, 0);
  rs(RenderState::FogVertexMode, kFogNone);
  rs(RenderState::ColorVertex, 1);
  rs(RenderState::LocalViewer, 1);
  rs(RenderState::NormalizeNormals, 0);
  rs(RenderState::DiffuseMaterialSource, kMcsColor1);
  rs(RenderState::SpecularMaterialSource, kMcsColor2);
  rs(RenderState::AmbientMaterialSource, kMcsMaterial);
  rs(RenderState::EmissiveMaterialSource, kMcsMaterial);
  rs(RenderState::BlendOp, kBlendOpAdd);
  for (int s = 0; s < kTextureStages; ++s) {
    auto ts = [&](TextureStageState st, uint32_t v) { c.stageState[s][static_cast<uint32_t>(st)] = v; };
    // Only stage 0 starts active, multiplying texture and current colour while taking alpha from
    // the texture alone; the later stages start disabled.
    ts(TextureStageState::ColorOp, s == 0 ? kTopModulate : kTopDisable);
    ts(TextureStageState::ColorArg1, kTaTexture);
    ts(TextureStageState::ColorArg2, kTaCurrent);
    ts(TextureStageState::AlphaOp, s == 0 ? kTopSelectArg1 : kTopDisable);
    ts(TextureStageState::AlphaArg1, kTaTexture);
    ts(TextureStageState::AlphaArg2, kTaCurrent);
    ts(TextureStageState::BumpEnvMat00, FloatState(0));
    ts(TextureStageState::BumpEnvMat01, FloatState(0));
    ts(TextureStageState::BumpEnvMat10, FloatState(0));
    ts(TextureStageState::BumpEnvMat11, FloatState(0));
    // Each stage starts with the texture coordinate set of its own index.
    ts(TextureStageState::TexCoordIndex, static_cast<uint32_t>(s));
    ts(TextureStageState::TextureTransformFlags, kTtffDisable);
    auto ss = [&](SamplerState st, uint32_t v) { c.samplerState[s][static_cast<uint32_t>(st)] = v; };
    ss(SamplerState::AddressU, 1);  // wrap
    ss(SamplerState::AddressV, 1);
    ss(SamplerState::MagFilter, kFilterPoint);
    ss(SamplerState::MinFilter, kFilterPoint);
    ss(SamplerState::MipFilter, kFilterNone);
  }
  c.projection = c.view = c.world = IdentityMatrix();
  // The viewport covers the whole back buffer with a depth range of 0 to 1, so width and height
  // must be set before this runs.
  c.viewport = Viewport{0, 0, static_cast<uint32_t>(c.width), static_cast<uint32_t>(c.height), 0, 1};
  // Every light gets a usable directional setup along +z, whether or not it is ever enabled.
  for (DeviceLight& l : c.lights) {
    l = DeviceLight{};
    l.type = LightType::Directional;
    l.diffuse = {1, 1, 1, 0};
    l.direction = {0, 0, 1};
  }
}

}  // namespace

// Colour starts zeroed, while depth is allocated without initial values and filled in the body.
// Inside the initialiser, threads means the parameter: zero or a negative number picks
// ThreadBudget(), and the result is clamped to 1..kMaxThreadBudget. Tile counts round up so that a
// partly covered last tile still counts: with 64-pixel tiles, a width of 100 would give (100 + 63)
// / 64 = 2.
SoftDeviceCore::SoftDeviceCore(int w, int h, int threads)
    : width(w),
      height(h),
      colour(new (std::align_val_t{64}) uint32_t[static_cast<size_t>(w) * h]()),
      depth(new (std::align_val_t{64}) float[static_cast<size_t>(w) * h]),
      threads(std::clamp(threads > 0 ? threads : ThreadBudget(), 1, kMaxThreadBudget)),
      tilesX((w + soft::kTileSize - 1) / soft::kTileSize),
      tilesY((h + soft::kTileSize - 1) / soft::kTileSize) {
  // 1.0 is the far end of the depth range, so under the default less-or-equal test the first
  // drawing at any depth in range passes.
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) depth[i] = 1.0f;
  backBuffer.width = w;
  backBuffer.height = h;
  backBuffer.pitch = w * 4;
  backBuffer.pixels = colour.get();
  // Comes last because the default viewport is built from width and height.
  SetDefaultStates(*this);
}

// Returns null for a size outside 1..8192 on either side. The caller owns the device and ends it
// with Release.
Device* CreateDevice(const DeviceOptions& options) {
  if (options.width < 1 || options.height < 1 || options.width > 8192 || options.height > 8192)
    return nullptr;
  Device* d = new Device;
  d->core = std::make_unique<SoftDeviceCore>(options.width, options.height, options.threads);
  // The core's constructor has no Device to point at, so the link is made here. Locking the back
  // buffer needs it, because LockRect flushes through device->core.
  d->core->backBuffer.device = d;
  d->core->drawNothing = options.drawNothing;
  return d;
}

// Deletes at once, with no reference count. Textures keep a plain pointer to their device and use
// it in their own Release, so they have to be released first.
void Device::Release() { delete this; }

// ---- scene, clear, present ---------------------------------------------------------------------------

void Device::BeginScene() { core->inScene = true; }

// Finishes the queued drawing before the scene is marked as closed.
void Device::EndScene() {
  core->Flush();
  core->inScene = false;
}

void Device::Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                   uint32_t stencil) {
  // Only whole-viewport clears are used; a rectangle list is refused rather than half-honoured.
  if (rectCount != 0 || rects != nullptr) return;
  SoftDeviceCore& c = *core;
  // Logged before the drawNothing test, so a device that draws nothing still records its clears.
  if (c.log) {
    DeviceCall& k = c.log->Add(DeviceCall::kClear);
    k.a = flags, k.b = color, k.z = z;
  }
  if (c.drawNothing) return;
  // The clear is queued like drawing instead of being carried out here, which keeps it in order
  // with the draws around it.
  soft::Chunk& k = c.NewChunk();
  k.kind = soft::Chunk::kClear;
  const Viewport& v = c.viewport;
  k.cx0 = static_cast<int>(v.x);
  k.cy0 = static_cast<int>(v.y);
  // cx1 and cy1 are exclusive edges, cut to the back buffer.
  k.cx1 = std::min<int>(c.width, static_cast<int>(v.x + v.width));
  k.cy1 = std::min<int>(c.height, static_cast<int>(v.y + v.height));
  k.clearFlags = flags;
  k.clearColor = color;
  k.clearZ = z;
  k.tx0 = k.cx0 / soft::kTileSize;
  k.ty0 = k.cy0 / soft::kTileSize;
  // The last tile is inclusive, hence the minus one: with 64-pixel tiles, an edge at 128 ends in
  // tile 127 / 64 = 1, whereas 128 / 64 would name a tile the clear does not touch.
  k.tx1 = (k.cx1 - 1) / soft::kTileSize;
  k.ty1 = (k.cy1 - 1) / soft::kTileSize;
  // An empty rectangle gives back the chunk just taken. This works only because no other chunk has
  // been added since NewChunk.
  if (k.cx1 <= k.cx0 || k.cy1 <= k.cy0) --c.chunkCount;
}

// The flush comes first so that the target receives a finished picture. Presents are counted even
// when no callback is set. The callback gets the live colour buffer, not a copy, with a row pitch
// of width * 4 bytes.
void Device::Present() {
  SoftDeviceCore& c = *core;
  c.Flush();
  ++c.presents;
  if (c.presentTarget.present)
    c.presentTarget.present(c.presentTarget.user, c.colour.get(), c.width, c.height, c.width * 4);
}

void Device::SetPresentTarget(const PresentTarget& target) { core->presentTarget = target; }
void Device::Flush() { core->Flush(); }
int Device::Width() const { return core->width; }
int Device::Height() const { return core->height; }
int Device::ThreadCount() const { return core->threads; }
int Device::PresentCount() const { return core->presents; }
int Device::LiveTextureCount() const { return core->liveTextures; }

// ---- state -------------------------------------------------------------------------------------------------

void Device::SetViewport(const Viewport& v) {
  // A viewport reaching beyond the back buffer is cut to it.
  Viewport w = v;
  // The origin is cut before the size, so the unsigned subtractions below cannot wrap. On an
  // 800-pixel-wide buffer, x = 700 with width 200 becomes width 100, and x = 900 becomes x = 800
  // with width 0.
  if (w.x > static_cast<uint32_t>(core->width)) w.x = core->width;
  if (w.y > static_cast<uint32_t>(core->height)) w.y = core->height;
  if (w.width > core->width - w.x) w.width = core->width - w.x;
  if (w.height > core->height - w.y) w.height = core->height - w.y;
  core->viewport = w;
  // The log receives the cut viewport, the same one that drawing uses.
  if (core->log) core->log->Add(DeviceCall::kViewport).viewport = w;
}

void Device::SetTransform(TransformState state, const Matrix& m) {
  if (core->log) {
    DeviceCall& k = core->log->Add(DeviceCall::kTransform);
    k.a = static_cast<uint32_t>(state);
    k.matrix = m;
  }
  switch (state) {
    case TransformState::Projection: core->projection = m; break;
    case TransformState::View: core->view = m; break;
    case TransformState::World: core->world = m; break;
  }
}

void Device::SetFVF(uint32_t fvf) {
  core->fvf = fvf;
  if (core->log) core->log->Add(DeviceCall::kFvf).a = fvf;
}

// A state index beyond the table is ignored, neither stored nor logged, and GetRenderState answers
// 0 for it.
void Device::SetRenderState(RenderState state, uint32_t value) {
  uint32_t i = Rs(state);
  if (i < soft::kRenderStateCount) core->renderState[i] = value;
  if (core->log && i < soft::kRenderStateCount) {
    DeviceCall& k = core->log->Add(DeviceCall::kRenderState);
    k.a = i, k.b = value;
  }
}
uint32_t Device::GetRenderState(RenderState state) const {
  uint32_t i = Rs(state);
  return i < soft::kRenderStateCount ? core->renderState[i] : 0;
}

// Binding takes no reference; DeviceTexture::Release clears the stages that still point at the
// texture. Null unbinds the stage and is logged as texture number 0.
void Device::SetTexture(uint32_t stage, DeviceTexture* texture) {
  if (stage < kTextureStages) core->textures[stage] = texture;
  if (core->log && stage < kTextureStages) {
    // Number has to come before Add. On a first meeting it appends the texture's pixels, which
    // must precede the bind in a replay, and that append could invalidate a reference already
    // taken to the bind entry.
    const uint32_t number = core->log->Number(texture);
    DeviceCall& k = core->log->Add(DeviceCall::kTexture);
    k.a = stage, k.b = number;
  }
}

void Device::SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) {
  uint32_t i = static_cast<uint32_t>(state);
  if (stage < kTextureStages && i < soft::kStageStateCount) {
    core->stageState[stage][i] = value;
    if (core->log) {
      DeviceCall& k = core->log->Add(DeviceCall::kStageState);
      k.a = stage, k.b = i, k.c = value;
    }
  }
}
uint32_t Device::GetTextureStageState(uint32_t stage, TextureStageState state) const {
  uint32_t i = static_cast<uint32_t>(state);
  return stage < kTextureStages && i < soft::kStageStateCount ? core->stageState[stage][i] : 0;
}

void Device::SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) {
  uint32_t i = static_cast<uint32_t>(state);
  // The displacement sampler's number is handled apart from the samplerState table. Its one kept
  // value, DmapOffset, has a field of its own; other states set on it are dropped and read back as
  // 0.
  if (sampler == kDisplacementSampler) {
    if (state == SamplerState::DmapOffset) core->displacementOffset = value;
    return;
  }
  if (sampler < kTextureStages && i < soft::kSamplerStateCount) {
    core->samplerState[sampler][i] = value;
    if (core->log) {
      DeviceCall& k = core->log->Add(DeviceCall::kSamplerState);
      k.a = sampler, k.b = i, k.c = value;
    }
  }
}
uint32_t Device::GetSamplerState(uint32_t sampler, SamplerState state) const {
  uint32_t i = static_cast<uint32_t>(state);
  if (sampler == kDisplacementSampler)
    return state == SamplerState::DmapOffset ? core->displacementOffset : 0;
  return sampler < kTextureStages && i < soft::kSamplerStateCount ? core->samplerState[sampler][i] : 0;
}

void Device::SetMaterial(const DeviceMaterial& m) {
  core->material = m;
  if (core->log) core->log->Add(DeviceCall::kMaterial).material = m;
}

void Device::SetLight(uint32_t index, const DeviceLight& light) {
  // An index past the last light is ignored, here and in LightEnable.
  if (index >= kMaxLights) return;
  core->lights[index] = light;
  if (core->log) {
    DeviceCall& k = core->log->Add(DeviceCall::kLight);
    k.a = index;
    k.light = light;
  }
}

void Device::LightEnable(uint32_t index, bool enable) {
  if (index >= kMaxLights) return;
  // Enabling is separate from the light's values, so a light can be switched off and on again
  // without calling SetLight.
  core->lightEnabled[index] = enable;
  if (core->log) {
    DeviceCall& k = core->log->Add(DeviceCall::kLightEnable);
    k.a = index, k.b = enable;
  }
}

// The log entry is written before drawing, so it is kept whatever Draw returns. Null vertices are
// refused before either step.
bool Device::DrawPrimitiveUP(PrimitiveType type, uint32_t count, const void* vertices,
                             uint32_t stride) {
  if (vertices == nullptr) return false;
  if (core->log) {
    DeviceCall& k = core->log->Add(DeviceCall::kDraw);
    k.a = static_cast<uint32_t>(type), k.b = count, k.c = stride;
    // A line list has two vertices per primitive, and other types are counted as three: 10
    // triangles with a 24-byte stride copy 10 * 3 * 24 = 720 bytes. The cast to size_t comes first
    // so that the product is not computed in 32 bits.
    k.bytes = static_cast<size_t>(count) * (type == PrimitiveType::LineList ? 2 : 3) * stride;
    // Store grows the byte buffer, not the call list, so k is still valid here.
    k.offset = core->log->Store(vertices, k.bytes);
  }
  return core->Draw(type, count, static_cast<const uint8_t*>(vertices), stride);
}

// ---- surfaces and textures -------------------------------------------------------------------------

bool Device::GetRenderTarget(uint32_t index, DeviceSurface** out) {
  if (out == nullptr) return false;
  *out = nullptr;
  if (index != 0) return false;
  // The caller gives this reference back with DeviceSurface::Release. The back buffer lives inside
  // the core, so a count of zero frees nothing.
  ++core->backBuffer.references;
  *out = &core->backBuffer;
  return true;
}

// Accepts only a full copy between unlocked surfaces and returns false for the rest before
// anything is changed.
bool Device::StretchRect(DeviceSurface* source, const Rect* sourceRect, DeviceSurface* dest,
                         const Rect* destRect, TextureFilter filter) {
  // The copy goes from the render target into a render-target texture, whole onto whole.
  if (source != &core->backBuffer || dest == nullptr || dest->container == nullptr) return false;
  if (!(dest->container->usage & kUsageRenderTarget)) return false;
  if (sourceRect != nullptr || destRect != nullptr || source->locked || dest->locked) return false;
  // With drawNothing the pixels and the version stay as they are, yet the copy is still logged and
  // reported as done.
  if (!core->drawNothing) {
    // Queued draws must reach the back buffer before it is read, and those that sample the
    // destination must finish before it is overwritten.
    core->Flush();
    // Halving 4 rows to 2 reads source rows (1 * 4) / 4 = 1 and (3 * 4) / 4 = 3. With equal sizes,
    // (2y + 1) * h / (2h) rounds down to y.
    const int sw = source->width, sh = source->height, dw = dest->width, dh = dest->height;
    for (int y = 0; y < dh; ++y) {
      // Nearest sampling at the destination pixel centres; an equal size copies one to one.
      int sy = static_cast<int>((static_cast<int64_t>(2 * y + 1) * sh) / (2 * dh));
      // Pitch is in bytes and the pointers step by 4-byte pixels, hence the division.
      const uint32_t* srow = source->pixels + static_cast<size_t>(sy) * (source->pitch / 4);
      uint32_t* drow = dest->pixels + static_cast<size_t>(y) * (dest->pitch / 4);
      for (int x = 0; x < dw; ++x)
        drow[x] = srow[static_cast<int>((static_cast<int64_t>(2 * x + 1) * sw) / (2 * dw))];
    }
    // A new version marks the picture as changed for whatever compares versions.
    dest->container->version = NewTextureVersion();
  }
  if (core->log) {
    // A texture met here first is logged with the copied pixels; the replayed copy writes the same.
    const uint32_t number = core->log->Number(dest->container);
    core->log->Add(DeviceCall::kCopyToTexture).a = number;
  }
  return true;
}

// Makes square A8R8G8B8 textures from 1 to 4096 pixels a side, with render target as the only
// accepted usage and only in the default pool. On refusal a non-null out is left holding null.
bool Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                           Format format, Pool pool, DeviceTexture** out) {
  if (out == nullptr) return false;
  *out = nullptr;
  if (width != height || width < 1 || width > 4096 || format != Format::A8R8G8B8) return false;
  if (usage & ~kUsageRenderTarget) return false;
  if ((usage & kUsageRenderTarget) && pool != Pool::Default) return false;
  // Counts the full mip chain by halving down to 1: a size of 256 gives 9 levels. Asking for 0
  // levels means the full chain, and asking for more than it holds is refused.
  uint32_t full = 1;
  for (uint32_t s = width; s > 1; s >>= 1) ++full;
  if (levels > full) return false;
  DeviceTexture* t = new DeviceTexture;
  t->size = static_cast<int>(width);
  t->levels = levels == 0 ? full : levels;
  t->usage = usage;
  t->pool = pool;
  t->device = this;
  // This first reference belongs to the caller.
  t->references = 1;
  // Only level 0 gets memory, zeroed, however many levels were requested.
  t->storage.reset(new uint32_t[static_cast<size_t>(width) * width]());
  t->level0.width = t->level0.height = t->size;
  t->level0.pitch = t->size * 4;
  t->level0.pixels = t->storage.get();
  t->level0.device = this;
  t->level0.container = t;
  t->version = NewTextureVersion();
  ++core->liveTextures;
  *out = t;
  return true;
}

bool DeviceTexture::GetSurfaceLevel(uint32_t level, DeviceSurface** out) {
  if (out == nullptr) return false;
  *out = nullptr;
  if (level != 0) return false;  // only level 0 exists in memory
  // The surface is a member of the texture, so holding it must also keep the texture alive. Both
  // counts go up here, and DeviceSurface::Release takes both down.
  ++references;
  ++level0.references;
  *out = &level0;
  return true;
}

bool DeviceTexture::LockRect(uint32_t level, LockedRect* out, const Rect* rect, uint32_t flags) {
  if (level != 0) return false;
  return level0.LockRect(out, rect, flags);
}

bool DeviceTexture::UnlockRect(uint32_t level) {
  if (level != 0) return false;
  return level0.UnlockRect();
}

void DeviceTexture::Release() {
  // Anything below runs only for the last reference.
  if (--references > 0) return;
  // Drawing still queued may read this texture.
  device->core->Flush();
  // Stages hold plain pointers without a reference, so a texture still bound would otherwise leave
  // them pointing at freed memory.
  for (DeviceTexture*& bound : device->core->textures)
    if (bound == this) bound = nullptr;
  --device->core->liveTextures;
  // A later texture may be allocated at the same address. Without this it would be taken for the
  // old one and logged under the old number, with its own pixels missing.
  if (device->core->log) device->core->log->Forget(this);
  delete this;
}

bool DeviceSurface::LockRect(LockedRect* out, const Rect* rect, uint32_t flags) {
  // One lock at a time: a second LockRect fails until UnlockRect is called.
  if (out == nullptr || locked) return false;
  if (rect != nullptr) {
    // The rectangle must lie wholly inside the surface and cover at least one pixel; right and
    // bottom are exclusive.
    if (rect->left < 0 || rect->top < 0 || rect->right > width || rect->bottom > height ||
        rect->left >= rect->right || rect->top >= rect->bottom)
      return false;
  }
  // The picture must be complete before anyone looks at it or writes into it.
  device->core->Flush();
  locked = true;
  // Remembered for UnlockRect, which gives the texture a new version only after a lock that
  // allowed writing.
  lockedToWrite = (flags & kLockReadOnly) == 0;
  out->pitch = pitch;
  int x = rect ? rect->left : 0, y = rect ? rect->top : 0;
  // A null rectangle points at the first pixel. In a 256-pixel-wide texture the pitch is 1024, so
  // a rectangle starting at x = 10, y = 2 begins 2 * 1024 + 40 = 2088 bytes in.
  out->bits = reinterpret_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * pitch + x * 4;
  return true;
}

bool DeviceSurface::UnlockRect() {
  if (!locked) return false;
  locked = false;
  if (container != nullptr && lockedToWrite) container->version = NewTextureVersion();
  // Only a texture written after the log met it needs its pixels again; a first bind copies them.
  if (container != nullptr && device->core->log) {
    CallLog& log = *device->core->log;
    if (auto found = log.numbers.find(container); found != log.numbers.end()) log.Contents(found->second, *container);
  }
  return true;
}

void DeviceSurface::Release() {
  if (references > 0) --references;
  // Must stay the last step: dropping the texture's final reference deletes it, and this surface
  // with it.
  if (container != nullptr) container->Release();
}

}  // namespace terra

/*
 * Appends every recorded call to one ordered list, while bulky payloads such as pixels and
 * vertices go into a single byte buffer that entries reach by offset. Offsets stay valid when that
 * buffer reallocates, as pointers would not. Textures get a number on first sight, and their
 * pixels enter the log at that same moment, ahead of the call that refers to them.
 * Device::SetCallLog seeds a new log from the device's current state.
 */
#include "device/soft_device/call_log.h"

#include <cstring>

#include "device/soft_device/soft_core.h"

namespace terra {

// The reference lasts only until the next Add, which may reallocate the list.
DeviceCall& CallLog::Add(DeviceCall::Kind kind) {
  calls.emplace_back();
  calls.back().kind = kind;
  return calls.back();
}

size_t CallLog::Store(const void* bytes, size_t count) {
  // Offsets stay 4-byte aligned: pixels and vertex floats are read in place.
  const size_t at = data.size();
  // Rounds up to a multiple of four: 5 bytes take 8, and 8 stay 8.
  data.resize(at + ((count + 3) & ~size_t{3}));
  if (count) std::memcpy(data.data() + at, bytes, count);
  return at;
}

// Numbers come from the length of textures, which Forget leaves alone, so a forgotten texture's
// number is not reused.
uint32_t CallLog::Number(const DeviceTexture* texture) {
  if (texture == nullptr) return 0;
  auto found = numbers.find(texture);
  if (found != numbers.end()) return found->second;
  textures.push_back({texture->size, (texture->usage & kUsageRenderTarget) != 0});
  const uint32_t n = static_cast<uint32_t>(textures.size());
  numbers.emplace(texture, n);
  Contents(n, *texture);
  return n;
}

void CallLog::Contents(uint32_t number, const DeviceTexture& texture) {
  DeviceCall& c = Add(DeviceCall::kTextureContents);
  c.a = number;
  c.bytes = static_cast<size_t>(texture.size) * texture.size * 4;
  c.offset = Store(texture.level0.pixels, c.bytes);
}

size_t CallLog::Draws() const {
  size_t n = 0;
  for (const DeviceCall& c : calls) n += c.kind == DeviceCall::kDraw;
  return n;
}

// A null log stops the recording.
void Device::SetCallLog(CallLog* log) {
  SoftDeviceCore& c = *core;
  c.log = log;
  if (log == nullptr) return;
  // The whole state first, so that a replay starts where this device stands.
  for (uint32_t i = 0; i < soft::kRenderStateCount; ++i) {
    DeviceCall& k = log->Add(DeviceCall::kRenderState);
    k.a = i;
    k.b = c.renderState[i];
  }
  for (uint32_t s = 0; s < kTextureStages; ++s) {
    for (uint32_t i = 0; i < soft::kStageStateCount; ++i) {
      DeviceCall& k = log->Add(DeviceCall::kStageState);
      k.a = s, k.b = i, k.c = c.stageState[s][i];
    }
    for (uint32_t i = 0; i < soft::kSamplerStateCount; ++i) {
      DeviceCall& k = log->Add(DeviceCall::kSamplerState);
      k.a = s, k.b = i, k.c = c.samplerState[s][i];
    }
    // Number may append a contents entry, so it must run before the reference k is taken.
    const uint32_t number = log->Number(c.textures[s]);
    DeviceCall& k = log->Add(DeviceCall::kTexture);
    k.a = s, k.b = number;
  }
  const std::pair<TransformState, const Matrix*> transforms[] = {
      {TransformState::Projection, &c.projection}, {TransformState::View, &c.view}, {TransformState::World, &c.world}};
  for (const auto& [state, m] : transforms) {
    DeviceCall& k = log->Add(DeviceCall::kTransform);
    k.a = static_cast<uint32_t>(state);
    k.matrix = *m;
  }
  log->Add(DeviceCall::kViewport).viewport = c.viewport;
  // Pixels no clear of the frame covers keep what stood there (the gaps between four views).
  c.Flush();
  DeviceCall& picture = log->Add(DeviceCall::kBackBuffer);
  picture.bytes = static_cast<size_t>(c.width) * c.height * 4;
  picture.offset = log->Store(c.colour.get(), picture.bytes);
  log->Add(DeviceCall::kFvf).a = c.fvf;
  log->Add(DeviceCall::kMaterial).material = c.material;
  // Disabled lights are logged too, since a later LightEnable may switch them on.
  for (uint32_t i = 0; i < kMaxLights; ++i) {
    DeviceCall& l = log->Add(DeviceCall::kLight);
    l.a = i;
    l.light = c.lights[i];
    DeviceCall& e = log->Add(DeviceCall::kLightEnable);
    e.a = i;
    e.b = c.lightEnabled[i];
  }
}

}  // namespace terra

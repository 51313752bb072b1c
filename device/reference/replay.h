#pragma once
// A recorded call stream (device/soft_device/call_log.h) drawn again through a backend with the
// scenes' methods: the llvmpipe reference (GlReference) or the software device (SoftBackend).
#include <algorithm>
#include <string>
#include <vector>

#include "device/reference/scenes.h"
#include "device/soft_device/call_log.h"

namespace terra::reference {

// The backend's handle of each recorded texture (index number - 1), made on first use. The
// caller resets the backend's state first (a fresh device, or GlReference::ResetState).
struct ReplayTextures {
  std::vector<int> handles;
};

template <typename Backend>
void Replay(const CallLog& log, Backend& b, ReplayTextures& t) {
  t.handles.resize(log.textures.size(), 0);
  auto handle = [&](uint32_t number, const uint32_t* pixels) {
    int& h = t.handles[number - 1];
    const RecordedTexture& r = log.textures[number - 1];
    if (h == 0) h = b.CreateTexture(r.size, pixels, r.renderTarget);
    else if (pixels) b.UpdateTexture(h, pixels);
    return h;
  };
  for (const DeviceCall& c : log.calls) {
    switch (c.kind) {
      case DeviceCall::kClear: b.Clear(c.a, c.b, c.z); break;
      case DeviceCall::kViewport: b.SetViewport(c.viewport); break;
      case DeviceCall::kTransform: b.SetTransform(static_cast<TransformState>(c.a), c.matrix); break;
      case DeviceCall::kFvf: b.SetFVF(c.a); break;
      case DeviceCall::kDraw:
        b.DrawPrimitiveUP(static_cast<PrimitiveType>(c.a), c.b, log.data.data() + c.offset, c.c);
        break;
      case DeviceCall::kRenderState: b.SetRenderState(static_cast<RenderState>(c.a), c.b); break;
      // Every bound texture's pixels were logged before the bind, so its handle exists by now.
      case DeviceCall::kTexture: b.SetTexture(c.a, c.b ? t.handles[c.b - 1] : 0); break;
      case DeviceCall::kStageState: b.SetTextureStageState(c.a, static_cast<TextureStageState>(c.b), c.c); break;
      case DeviceCall::kSamplerState: b.SetSamplerState(c.a, static_cast<SamplerState>(c.b), c.c); break;
      case DeviceCall::kMaterial: b.SetMaterial(c.material); break;
      case DeviceCall::kLight: b.SetLight(c.a, c.light); break;
      case DeviceCall::kLightEnable: b.LightEnable(c.a, c.b != 0); break;
      case DeviceCall::kTextureContents: handle(c.a, log.Pixels(c)); break;
      case DeviceCall::kBackBuffer: b.WritePixels(log.Pixels(c)); break;
      case DeviceCall::kCopyToTexture: b.CopyToTexture(handle(c.a, nullptr)); break;
    }
  }
}

// The reasons the reference cannot draw some of the log's draws as the device does, each once,
// found by replaying the states (and no drawing) into it.
inline std::vector<std::string> InexpressibleStates(const CallLog& log, GlReference& gl) {
  std::vector<std::string> reasons;
  gl.ResetState();
  for (const DeviceCall& c : log.calls) {
    switch (c.kind) {
      case DeviceCall::kTransform: gl.SetTransform(static_cast<TransformState>(c.a), c.matrix); break;
      case DeviceCall::kFvf: gl.SetFVF(c.a); break;
      case DeviceCall::kRenderState: gl.SetRenderState(static_cast<RenderState>(c.a), c.b); break;
      case DeviceCall::kStageState: gl.SetTextureStageState(c.a, static_cast<TextureStageState>(c.b), c.c); break;
      case DeviceCall::kSamplerState: gl.SetSamplerState(c.a, static_cast<SamplerState>(c.b), c.c); break;
      case DeviceCall::kLight: gl.SetLight(c.a, c.light); break;
      case DeviceCall::kLightEnable: gl.LightEnable(c.a, c.b != 0); break;
      case DeviceCall::kDraw: {
        const std::string why =
            gl.CannotDraw(static_cast<PrimitiveType>(c.a), c.b, log.data.data() + c.offset, c.c);
        if (!why.empty() && std::find(reasons.begin(), reasons.end(), why) == reasons.end()) reasons.push_back(why);
        break;
      }
      default: break;
    }
  }
  gl.ResetState();
  return reasons;
}

}  // namespace terra::reference

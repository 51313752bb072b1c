#pragma once
// The calls a device receives, in order, with what they point at copied: a frame drawn by the
// renderer can then be replayed into another renderer (device/reference/replay.h) or timed alone.
//
// A log given to Device::SetCallLog starts with the device's whole state at that moment, its back
// buffer included, so a replay into a fresh device or a reset reference begins where the recorded
// device stood.
// Textures are numbered from 1 in the order the log first meets them; a texture's pixels are
// copied when it is first bound and again whenever it is unlocked or copied into, so a replay sees
// every picture a draw sampled. Locks of the back buffer are not recorded: the renderer only reads
// it (captures, picking), and a replay would have nothing to do for them.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "device/device_ops.h"

namespace terra {

struct DeviceCall {
  enum Kind : uint8_t {
    kClear,           // a flags, b colour, z
    kViewport,        // viewport
    kTransform,       // a state, matrix
    kFvf,             // a
    kDraw,            // a type, b primitive count, c stride, the vertices at offset
    kRenderState,     // a state, b value
    kTexture,         // a stage, b texture number (0 none)
    kStageState,      // a stage, b state, c value
    kSamplerState,    // a sampler, b state, c value
    kMaterial,        // material
    kLight,           // a index, light
    kLightEnable,     // a index, b enabled
    kTextureContents, // a texture number, its pixels at offset
    kCopyToTexture,   // a texture number: the back buffer into it, whole onto whole
    kBackBuffer,      // the back buffer's pixels at offset (the log's start: what no clear covers)
  };
  Kind kind = kClear;
  uint32_t a = 0, b = 0, c = 0;
  float z = 0;
  size_t offset = 0, bytes = 0;  // into CallLog::data
  Matrix matrix{};
  Viewport viewport;
  DeviceMaterial material;
  DeviceLight light;
};

struct RecordedTexture {
  int size = 0;
  bool renderTarget = false;
};

struct CallLog {
  std::vector<DeviceCall> calls;
  std::vector<uint8_t> data;
  std::vector<RecordedTexture> textures;  // texture n is textures[n - 1]
  std::unordered_map<const DeviceTexture*, uint32_t> numbers;

  DeviceCall& Add(DeviceCall::Kind kind);
  size_t Store(const void* bytes, size_t count);
  // The texture's number, copying its pixels when the log meets it first; 0 for null.
  uint32_t Number(const DeviceTexture* texture);
  void Contents(uint32_t number, const DeviceTexture& texture);
  void Forget(const DeviceTexture* texture) { numbers.erase(texture); }
  const uint32_t* Pixels(const DeviceCall& call) const {
    return reinterpret_cast<const uint32_t*>(data.data() + call.offset);
  }
  size_t Draws() const;
};

}  // namespace terra

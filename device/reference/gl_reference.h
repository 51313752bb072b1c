#pragma once
// An independent renderer for checking the software device: Mesa's llvmpipe through EGL
// surfaceless, drawing with the legacy fixed-function OpenGL state that matches the device's
// states. Used only by tests and benchmarks.
//
// The calls mirror the device's, so a scene can be written once and drawn through both.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/device_ops.h"

namespace terra::reference {

struct GlReferenceImpl;

class GlReference {
 public:
  // Creates the context and a width x height RGBA8 + 24-bit depth framebuffer object. Returns
  // null with `error` set when EGL surfaceless or the context cannot be created. `threads` > 0
  // sets llvmpipe's LP_NUM_THREADS (it is read once per process, at the first context).
  static std::unique_ptr<GlReference> Create(int width, int height, int threads, std::string* error);
  ~GlReference();

  std::string Renderer() const;  // GL_RENDERER
  // Back to the device's default states, no textures bound (textures stay created).
  void ResetState();

  void Clear(uint32_t flags, uint32_t color, float z);
  void SetViewport(const Viewport& v);
  void SetTransform(TransformState state, const Matrix& m);
  void SetFVF(uint32_t fvf);
  void SetRenderState(RenderState state, uint32_t value);
  void SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value);
  void SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value);
  void SetMaterial(const DeviceMaterial& m);
  void SetLight(uint32_t index, const DeviceLight& light);
  void LightEnable(uint32_t index, bool enable);
  // Textures are S x S pixels 0xAARRGGBB, first row first; 0 is "no texture".
  // A render-target texture (`renderTarget`) is made the same way: CopyToTexture writes any.
  int CreateTexture(int size, const uint32_t* pixels, bool renderTarget = false);
  void SetTexture(uint32_t stage, int texture);
  // New pixels for a texture made by CreateTexture (the same size).
  void UpdateTexture(int texture, const uint32_t* pixels);
  // The picture drawn so far into the texture, whole onto whole, by the device's nearest sampling.
  void CopyToTexture(int texture);
  // Why the current state cannot be drawn the way the device draws it (empty: it can). The
  // vertices are read for what depends on them (a point light's range).
  std::string CannotDraw(PrimitiveType type, uint32_t count, const void* vertices, uint32_t stride) const;
  void DrawPrimitiveUP(PrimitiveType type, uint32_t count, const void* vertices, uint32_t stride);
  // The picture as the device's back buffer holds it: 0xAARRGGBB, top row first.
  void ReadPixels(std::vector<uint32_t>& out);
  // The whole picture replaced, in the same layout (depth stays).
  void WritePixels(const uint32_t* pixels);
  void Finish();

 private:
  GlReference() = default;
  std::unique_ptr<GlReferenceImpl> impl_;
};

}  // namespace terra::reference

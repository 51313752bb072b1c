#pragma once
// From layers to the device: each slot's texture is created for its size and type, and the
// layer named by uploadLayer is copied into level 0 of an ordinary slot's texture. Installed into
// TextureWorkspace::hooks so that the interpreter reaches the device without knowing it. The
// device textures are not project data: they are made again from the programs whenever a
// project is applied.
#include "device/device_ops.h"
#include "texgen/texture_program.h"

namespace terra {

struct SlotTextures {
  Device* device = nullptr;                         // where the textures are created
  DeviceTexture* texture[kTextureSlotCount] = {};   // null until created, or when creation failed
  int32_t appliedSize[kTextureSlotCount];           // the size last applied to each texture
  SlotTextures() {
    for (int32_t& s : appliedSize) s = 32;
  }
  SlotTextures(const SlotTextures&) = delete;
  SlotTextures& operator=(const SlotTextures&) = delete;
  ~SlotTextures();
};

// Releases the slot's texture and creates a new one of currentSize x currentSize for the type:
// 0 an ordinary (managed) texture, 1 a render target. A failed creation leaves the slot without
// a texture; uploads to it are then skipped.
void CreateSlotTexture(SlotTextures& textures, const TextureWorkspace& ws, int slot, int type);

// Copies layer uploadLayer into level 0 of the current slot's texture (ordinary slots only; a
// render target keeps what the renderer drew into it). Layer row 0 becomes the first texture row.
void UploadTexture(SlotTextures& textures, const TextureWorkspace& ws);

// Installs CreateSlotTexture and UploadTexture as the workspace's hooks. The listing runs'
// preview-and-upload hook uploads only; the editor's texture view wraps it to draw its preview
// first.
void InstallTextureUpload(TextureWorkspace& ws, SlotTextures& textures);

// Releases every slot's texture (before the device is released).
void ReleaseSlotTextures(SlotTextures& textures);

}  // namespace terra

#include "texgen/texture_upload.h"

#include <cstring>

namespace terra {

void CreateSlotTexture(Device& device, TextureWorkspace& ws, int slot, int type) {
  if (slot < 0 || slot >= kTextureSlotCount) return;
  TextureSlot& s = ws.slots[slot];
  if (s.texture) {
    s.texture->Release();
    s.texture = nullptr;
  }
  const int size = ws.currentSize;
  if (SizeIndex(size) < 0) return;
  const bool target = type == 1;
  DeviceTexture* created = nullptr;
  if (device.CreateTexture(size, size, 0, target ? kUsageRenderTarget : 0, Format::A8R8G8B8,
                           target ? Pool::Default : Pool::Managed, &created))
    s.texture = created;
}

void UploadTexture(TextureWorkspace& ws) {
  if (ws.currentSlot < 0 || ws.currentSlot >= kTextureSlotCount) return;
  TextureSlot& s = ws.slots[ws.currentSlot];
  if (s.type != 0 || !s.texture) return;
  const int size = ws.currentSize;
  // A texture made for another size would be over- or under-filled: skip it, as a failed lock.
  if (s.texture->size != size) return;
  const uint32_t* layer = LayerPixels(ws.stack, size, ws.uploadLayer);
  if (!layer) return;
  LockedRect locked;
  if (!s.texture->LockRect(0, &locked, nullptr, kLockDiscard)) return;
  auto* bytes = static_cast<uint8_t*>(locked.bits);
  for (int y = 0; y < size; ++y)
    std::memcpy(bytes + static_cast<size_t>(y) * locked.pitch, layer + static_cast<size_t>(y) * size,
                static_cast<size_t>(size) * 4);
  s.texture->UnlockRect(0);
}

namespace {

void CreateHook(void* user, TextureWorkspace& ws, int slot, int type) {
  CreateSlotTexture(*static_cast<Device*>(user), ws, slot, type);
}
void UploadHook(void*, TextureWorkspace& ws) { UploadTexture(ws); }

}  // namespace

void InstallTextureUpload(TextureWorkspace& ws, Device& device) {
  ws.hooks.user = &device;
  ws.hooks.createSlotTexture = CreateHook;
  ws.hooks.upload = UploadHook;
  ws.hooks.previewAndUpload = UploadHook;
}

void ReleaseSlotTextures(TextureWorkspace& ws) {
  for (TextureSlot& s : ws.slots) {
    if (s.texture) s.texture->Release();
    s.texture = nullptr;
  }
}

}  // namespace terra

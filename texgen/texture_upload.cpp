/*
 * Keeps one device texture per slot in step with the workspace, which reaches this code through
 * plain function hooks whose user pointer is the SlotTextures. Creation takes its size from
 * currentSize, so that must be set before the hook runs. Uploading then copies a computed layer
 * into the current slot's texture, and returns without effect when the two do not fit.
 */
#include "texgen/texture_upload.h"

#include <cstring>

namespace terra {

SlotTextures::~SlotTextures() { ReleaseSlotTextures(*this); }

void CreateSlotTexture(SlotTextures& textures, const TextureWorkspace& ws, int slot, int type) {
  if (slot < 0 || slot >= kTextureSlotCount) return;
  DeviceTexture*& t = textures.texture[slot];
  // The old texture goes first, so a bad size or a missing device leaves the slot empty.
  if (t) {
    t->Release();
    t = nullptr;
  }
  const int size = ws.currentSize;
  if (SizeIndex(size) < 0 || !textures.device) return;
  textures.appliedSize[slot] = size;
  const bool target = type == 1;
  DeviceTexture* created = nullptr;
  if (textures.device->CreateTexture(size, size, 0, target ? kUsageRenderTarget : 0, Format::A8R8G8B8,
                                     target ? Pool::Default : Pool::Managed, &created))
    t = created;
}

void UploadTexture(SlotTextures& textures, const TextureWorkspace& ws) {
  if (ws.currentSlot < 0 || ws.currentSlot >= kTextureSlotCount) return;
  DeviceTexture* t = textures.texture[ws.currentSlot];
  if (ws.slots[ws.currentSlot].type != 0 || !t) return;
  const int size = ws.currentSize;
  // A texture made for another size would be over- or under-filled: skip it, as a failed lock.
  if (t->size != size) return;
  const uint32_t* layer = LayerPixels(ws.stack, size, ws.uploadLayer);
  if (!layer) return;
  LockedRect locked;
  if (!t->LockRect(0, &locked, nullptr, kLockDiscard)) return;
  auto* bytes = static_cast<uint8_t*>(locked.bits);
  // Rows are copied singly because pitch counts bytes and may exceed the row's own: 128 at size
  // 32.
  for (int y = 0; y < size; ++y)
    std::memcpy(bytes + static_cast<size_t>(y) * locked.pitch, layer + static_cast<size_t>(y) * size,
                static_cast<size_t>(size) * 4);
  t->UnlockRect(0);
}

namespace {

void CreateHook(void* user, TextureWorkspace& ws, int slot, int type) {
  CreateSlotTexture(*static_cast<SlotTextures*>(user), ws, slot, type);
}
void UploadHook(void* user, TextureWorkspace& ws) { UploadTexture(*static_cast<SlotTextures*>(user), ws); }

}  // namespace

void InstallTextureUpload(TextureWorkspace& ws, SlotTextures& textures) {
  // Only the address is kept, so textures must outlive the hooks' use.
  ws.hooks.user = &textures;
  ws.hooks.createSlotTexture = CreateHook;
  ws.hooks.upload = UploadHook;
  ws.hooks.previewAndUpload = UploadHook;
}

void ReleaseSlotTextures(SlotTextures& textures) {
  for (DeviceTexture*& t : textures.texture) {
    if (t) t->Release();
    // Nulling lets the destructor run after an explicit release without releasing twice.
    t = nullptr;
  }
}

}  // namespace terra

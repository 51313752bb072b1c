// Scene layer, then every object built (see scene_meshes_run.h).
#include <cstdint>
#include <memory>
#include <string_view>

#include "fuzz/scene_meshes_run.h"

// The builder reads height maps through a texture lock. The device is not part of the fuzz
// build; these textures are plain pictures whose lock hands out their pixels.
namespace terra {
bool DeviceTexture::LockRect(uint32_t level, LockedRect* out, const Rect*, uint32_t) {
  if (level != 0 || !out || !level0.pixels || level0.locked) return false;
  level0.locked = true;
  out->pitch = level0.pitch;
  out->bits = level0.pixels;
  return true;
}
bool DeviceTexture::UnlockRect(uint32_t level) {
  if (level != 0 || !level0.locked) return false;
  level0.locked = false;
  return true;
}
}  // namespace terra

namespace {

terra::SlotTextures* Pictures() {
  // Kept for the whole process: releasing slot textures needs the device.
  auto* textures = new terra::SlotTextures();
  for (int k = 0; k < terra::fuzz::SceneMeshesRun::kPictureSlots; ++k) {
    auto* t = new terra::DeviceTexture();
    t->size = 32 << k;
    t->storage = std::make_unique<uint32_t[]>(static_cast<size_t>(t->size) * t->size);
    terra::fuzz::SceneMeshesRun::FillPicture(t->storage.get(), t->size, t->size);
    t->level0.width = t->level0.height = t->size;
    t->level0.pitch = 4 * t->size;
    t->level0.pixels = t->storage.get();
    t->level0.container = t;
    textures->texture[k] = t;
  }
  return textures;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static terra::fuzz::SceneMeshesRun* run = new terra::fuzz::SceneMeshesRun(Pictures());
  (void)run->Run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

/*
 * Copies the device's render target row by row into a tightly packed RGBA buffer, and releases the
 * surface reference it obtained on the way out.
 */
#include "cli/frame_output.h"

namespace terra::cli {

std::string ReadView(FrameRenderer& r, std::vector<uint8_t>& rgba) {
  const int w = r.settings.viewWidth, h = r.settings.viewHeight;
  rgba.assign(static_cast<size_t>(w) * h * 4, 0);
  DeviceSurface* surface = nullptr;
  if (!r.device || !r.device->GetRenderTarget(0, &surface)) return "the device has no picture";
  LockedRect locked;
  if (surface->LockRect(&locked, nullptr, kLockDiscard)) {
    // The view's size shapes rgba and the surface's size limits what may be read, so both bound
    // the loops.
    for (int y = 0; y < h && y < surface->height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.bits) +
                                                          static_cast<int64_t>(y) * locked.pitch);
      for (int x = 0; x < w && x < surface->width; ++x) {
        uint8_t* px = &rgba[(static_cast<size_t>(y) * w + x) * 4];
        // A pixel 0x00112233 becomes the bytes 11 22 33 FF.
        px[0] = static_cast<uint8_t>(row[x] >> 16);
        px[1] = static_cast<uint8_t>(row[x] >> 8);
        px[2] = static_cast<uint8_t>(row[x]);
        px[3] = 255;
      }
    }
    surface->UnlockRect();
  }
  surface->Release();
  return {};
}

}  // namespace terra::cli

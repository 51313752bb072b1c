#pragma once
// The picture of the view as the last frame left it on the device, for the commands that write
// frames.
#include <cstdint>
#include <string>
#include <vector>

#include "render/frame_renderer.h"

namespace terra::cli {

// The view's pixels (settings.viewWidth x viewHeight) as 8-bit RGBA, alpha 255, top row first.
// Returns an empty string, or the message when the device has no picture.
std::string ReadView(FrameRenderer& r, std::vector<uint8_t>& rgba);

}  // namespace terra::cli

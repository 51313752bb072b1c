// Texture text reader, then the writer over whatever it read.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_project.h"
#include "texgen/texture_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  terra::TextureSlot& slot = terra::fuzz::Shared().slots[0];
  const terra::TextureTextResult r =
      terra::ReadTextureText(std::string_view(reinterpret_cast<const char*>(data), size), slot);
  if (r.ok) {
    std::string out;
    terra::WriteTextureText(slot, out);
  }
  return 0;
}

// Texture text reader, then the writer over whatever it read.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_project.h"
#include "platform/ui.h"
#include "texgen/texture_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  terra::fuzz::FuzzProject& fp = terra::fuzz::Shared();
  terra::TextureWorkspace& ws = *fp.textures;
  terra::HeadlessUi ui;
  ws.currentStep = 1;
  const terra::TextureTextResult r =
      terra::ReadTextureText(ws, std::string_view(reinterpret_cast<const char*>(data), size), ui);
  if (r.ok) {
    std::string out;
    terra::WriteTextureText(ws, out);
  }
  return 0;
}

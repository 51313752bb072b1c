// Single material reader, then the writer over whatever it read.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_project.h"
#include "persist/scene_layer.h"

// Hands one input to the reader: the first byte is the material index, unreduced from 0 to 255,
// the rest the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  terra::Project& p = terra::fuzz::Shared();
  const int material = size ? data[0] : 0;
  if (size) ++data, --size;
  const auto r = terra::ReadMaterialFileText(std::string_view(reinterpret_cast<const char*>(data), size),
                                             "fuzz.tmt", material, p);
  // A set result means the text was refused, so only accepted text is written back.
  if (!r) (void)terra::MaterialFileText(p, material);
  return 0;
}

// Pack reader: any bytes are either a whole pack or refused, never a crash.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_project.h"
#include "persist/pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  terra::Project& p = terra::fuzz::Shared();
  terra::Diagnostics warnings;
  // Without textures: the programs are the interpreter's to run; every byte of the texture
  // section is still parsed and checked.
  (void)terra::ReadPackText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.tsc",
                            false, p, warnings);
  return 0;
}

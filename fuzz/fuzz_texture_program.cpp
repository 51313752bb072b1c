// Texture text, then its program run (see texture_program_run.h).
#include <cstdint>
#include <string_view>

#include "fuzz/texture_program_run.h"

#ifndef TERRA_FUZZ_FONT
#define TERRA_FUZZ_FONT ""
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first input and never freed, so the font file is read once and Run itself must
  // reset leftover state.
  static terra::fuzz::TextureProgramRun* run = new terra::fuzz::TextureProgramRun(TERRA_FUZZ_FONT);
  (void)run->Run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

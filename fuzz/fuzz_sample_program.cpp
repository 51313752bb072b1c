// Single sample file, then its program run (see sample_program_run.h).
#include <cstdint>
#include <string_view>

#include "fuzz/sample_program_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static terra::fuzz::SampleProgramRun* run = new terra::fuzz::SampleProgramRun();
  (void)run->Run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

// Sample file readers: the single sample and samples pack images (an input names the words at
// the end of the file and the records from its start, see fuzz_samples.h), and the stage call
// parser.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_samples.h"
#include "sampler/sample_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static terra::SampleWorkspace* ws = terra::CreateSampleWorkspace().release();
  if (size == 0) return 0;
  // The pack reader goes through 2.9 MB of records per read, a hundred times a single sample's
  // cost: one input in sixteen is a pack, the others single samples and stage calls.
  const int pick = data[0] & 15;
  const int which = pick < 9 ? 0 : pick == 15 ? 1 : 2;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (which == 2) {
    terra::SampleStage stage{};
    (void)terra::ParseStageCall(rest, stage);
    return 0;
  }
  // With the high bit the input is the whole file as it stands: other sizes are refused at once.
  const std::string_view image = (data[0] & 0x80) ? rest
                                 : which == 0     ? terra::fuzz::SingleImage().Of(rest)
                                                  : terra::fuzz::PackImage().Of(rest);
  const std::string error =
      which == 0 ? terra::ReadSingleSample(*ws, image) : terra::ReadSamplePack(*ws, image);
  if (error.empty()) (void)terra::SampleLog(*ws);
  return 0;
}

// Sample file readers: the single sample and samples pack images (fixed sizes: the input is
// tiled to the size, so the stage counts and records vary), and the stage call parser.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "sampler/sample_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static terra::SampleWorkspace* ws = terra::CreateSampleWorkspace().release();
  if (size == 0) return 0;
  // The pack image is 2.9 MB: one input in eight is read as one, half as single samples.
  const int pick = data[0] & 7;
  const int which = pick < 4 ? 0 : pick == 4 ? 1 : 2;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (which == 2) {
    terra::SampleStage stage{};
    (void)terra::ParseStageCall(rest, stage);
    return 0;
  }
  // Sizes other than the file's are refused at once; tiling reaches the records behind that.
  const size_t want = which == 0 ? terra::kSingleSampleFileBytes : terra::kSamplePackFileBytes;
  std::string image;
  if (rest.empty() || (data[0] & 0x80)) {
    image.assign(rest);
  } else {
    image.resize(want);
    for (size_t i = 0; i < want; ++i) image[i] = rest[i % rest.size()];
  }
  const std::string error =
      which == 0 ? terra::ReadSingleSample(*ws, image) : terra::ReadSamplePack(*ws, image);
  if (error.empty()) (void)terra::SampleLog(*ws);
  return 0;
}

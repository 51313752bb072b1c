#pragma once
// Sample file images for the sample targets, made from short inputs. A file image is mostly
// stage records nobody uses; what decides whether it is read lies in its last words (current
// stage and stage counts) and in the first stages of the first programs. So an input gives
// those words first and then the records from the start of the image, and the rest of the image
// stays zero: a short input is already a whole file, and a file trimmed this way is an input.
// The images are kept between runs and only the bytes the last input wrote are cleared, since
// filling 2.9 MB per run would cost more than reading it.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "sampler/sample_files.h"

namespace terra::fuzz {

// Bytes after the stage records: the single sample's current stage and stage count, the pack's
// current stage and 255 stage counts.
constexpr size_t kSingleTailBytes = kSingleSampleFileBytes - sizeof(SampleProgram);
constexpr size_t kPackTailBytes = kSamplePackFileBytes - sizeof(SampleProgram) * kSampleProgramCount;

class SampleImage {
 public:
  explicit SampleImage(size_t fileBytes, size_t tailBytes)
      : image_(fileBytes, '\0'), tail_(tailBytes) {}

  // The file image of an input: its first tailBytes are the words at the end of the file, the
  // rest are the records from the file's start.
  std::string_view Of(std::string_view input) {
    const size_t records = image_.size() - tail_;
    std::memset(image_.data(), 0, written_);
    std::memset(image_.data() + records, 0, tail_);
    const size_t tail = std::min(input.size(), tail_);
    std::memcpy(image_.data() + records, input.data(), tail);
    input.remove_prefix(tail);
    written_ = std::min(input.size(), records);
    std::memcpy(image_.data(), input.data(), written_);
    return image_;
  }

  // The shortest input whose image is `file`, a file of this image's size: its last words, then
  // its records up to the last one that is not zero.
  std::string InputOf(std::string_view file) const {
    const size_t records = image_.size() - tail_;
    if (file.size() != image_.size()) return {};
    size_t used = records;
    while (used > 0 && file[used - 1] == 0) --used;
    return std::string(file.substr(records)) + std::string(file.substr(0, used));
  }

 private:
  std::string image_;
  size_t tail_;
  size_t written_ = 0;
};

inline SampleImage& SingleImage() {
  static SampleImage* image = new SampleImage(kSingleSampleFileBytes, kSingleTailBytes);
  return *image;
}
inline SampleImage& PackImage() {
  static SampleImage* image = new SampleImage(kSamplePackFileBytes, kPackTailBytes);
  return *image;
}

}  // namespace terra::fuzz

#pragma once
// The sample panel's sound preview: plays one mono 44100 Hz sample on the default output
// device without holding up the panel. A new sample replaces the one playing. The samples are
// taken into memory before playing starts, so the file they came from may be written again at
// once.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace terra {

// The output the preview plays through (the default device, 16-bit stereo at 44100 Hz, fed
// from the audio system's own thread). Kept to the shape of the platform's audio output so the
// preview can move onto it with this one type.
class PreviewOutput {
 public:
  using Source = void (*)(void* user, int16_t* stereo, int frames);
  PreviewOutput() = default;
  ~PreviewOutput();
  PreviewOutput(const PreviewOutput&) = delete;
  PreviewOutput& operator=(const PreviewOutput&) = delete;
  // Empty, or why there is no sound (the output stays closed then).
  std::string Open(Source source, void* user);
  // Returns once the source will not be called again.
  void Close();
  bool IsOpen() const { return device_ != 0; }

 private:
  static void Callback(void* self, uint8_t* stream, int bytes);
  uint32_t device_ = 0;
  Source source_ = nullptr;
  void* user_ = nullptr;
};

class SoundPreview {
 public:
  ~SoundPreview() { Stop(); }
  // Stops what plays, then plays samples. Empty, or why nothing plays.
  std::string Play(std::vector<int16_t> samples);
  void Stop();
  // True while samples are left to play.
  bool Playing() const;

 private:
  static void Fill(void* user, int16_t* stereo, int frames);
  PreviewOutput output_;
  std::vector<int16_t> samples_;  // not changed while the output is open
  std::atomic<size_t> position_{0};
};

}  // namespace terra

#pragma once
// The sample panel's sound preview: plays one mono 44100 Hz sample on the default output
// device without holding up the panel. A new sample replaces the one playing. The samples are
// taken into memory before playing starts, so the file they came from may be written again at
// once.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace terra {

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
  AudioOutput output_;  // the default device, fed from the audio system's thread
  std::vector<int16_t> samples_;  // not changed while the output is open
  std::atomic<size_t> position_{0};
};

}  // namespace terra

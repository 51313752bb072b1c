#pragma once
// The sound output: the default output device, 44100 Hz, 16-bit stereo, fed by a callback on the
// audio system's own thread. Nothing here waits for the device while it plays: whoever shares
// state with the callback shares it through atomics. Without a device (no audio system, no
// output, a driver that cannot start) opening says why and nothing plays; SDL's "dummy" driver
// (SDL_AUDIODRIVER=dummy) plays into nothing, at the device's pace.
#include <cstddef>
#include <cstdint>
#include <string>

namespace terra {

constexpr int kAudioRate = 44100;
constexpr int kAudioChannels = 2;

// Fills `frames` stereo frames (2 x int16 each, left first). Runs on the audio thread.
using AudioSource = void (*)(void* user, int16_t* stereo, int frames);

class AudioOutput {
 public:
  AudioOutput() = default;
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Opens the default output and starts calling source. Returns an empty string, or why there
  // is no sound (the output stays closed then).
  std::string Open(AudioSource source, void* user);
  // Returns once the source will not be called again.
  void Close();
  bool IsOpen() const { return device_ != 0; }

 private:
  static void Callback(void* self, uint8_t* stream, int bytes);
  uint32_t device_ = 0;
  AudioSource source_ = nullptr;
  void* user_ = nullptr;
};

// The 44-byte header of a 16-bit stereo 44100 Hz PCM WAV file of `frames` frames; the data
// (interleaved little-endian samples) follows it.
std::string StereoWavHeader(uint64_t frames);
// The most frames a WAV file's 32-bit sizes can describe.
constexpr uint64_t kMaxWavFrames = (0xFFFFFFFFull - 36) / 4;

}  // namespace terra

#pragma once
// The track's music: a tracker module (MOD, XM, S3M, IT and the other formats libopenmpt reads)
// played on the sound output, and asked for its position. The position is kept by the audio
// thread after each block it renders, so asking for it never waits for the audio.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "platform/audio.h"

struct openmpt_module;

namespace terra {

// A module file is read whole; no module is larger.
constexpr size_t kMaxModuleBytes = size_t{64} << 20;

// Receives rendered stereo frames; false stops the rendering.
using StereoSink = bool (*)(void* user, const int16_t* stereo, size_t frames);

class Music {
 public:
  Music() = default;
  ~Music();
  Music(const Music&) = delete;
  Music& operator=(const Music&) = delete;

  // Reads a module file; the module loaded before is dropped either way. Returns an empty string
  // or the message naming the file.
  std::string Load(const std::string& path);
  void Unload();
  bool Loaded() const { return module_ != nullptr; }
  const std::string& path() const { return path_; }

  // Plays the module from its start on the default output, looping. Returns an empty string, or
  // why nothing is heard (no module, no device); the position stays 0 then.
  std::string Play();
  void Stop();
  bool Playing() const { return output_.IsOpen(); }
  // Order in the low 16 bits, row in the high 16 bits; 0 while nothing plays.
  uint32_t Position() const { return position_.load(std::memory_order_relaxed); }

  // The module from its start, as Play plays it, frames [from, to) at 44100 Hz into sink. Only
  // while it does not play. Returns an empty string or the message.
  std::string Render(uint64_t from, uint64_t to, StereoSink sink, void* user);

  // True the first time a reason is given: a reason for silence is reported once, not at every
  // start of the track.
  bool FirstReport(const std::string& reason) { return reported_.insert(reason).second; }

 private:
  static void Fill(void* self, int16_t* stereo, int frames);
  openmpt_module* module_ = nullptr;
  std::string path_;
  AudioOutput output_;
  std::atomic<uint32_t> position_{0};
  std::set<std::string> reported_;
};

}  // namespace terra

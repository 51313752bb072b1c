/*
 * Loads a tracker module through libopenmpt and either streams it to the audio output or renders a
 * range of it into a sink. Play and Render share one module and one read position, so each rewinds
 * first and Render refuses while the output is open. During playback Fill is the output's
 * callback, and it publishes the position through an atomic.
 */
#include "platform/music.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/file_io.h"

namespace terra {

namespace {

void Rewind(openmpt_module* m) {
  // The track loops as long as it plays; a video rendered from it loops the same way.
  openmpt_module_set_repeat_count(m, -1);
  openmpt_module_set_position_seconds(m, 0);
}

}  // namespace

Music::~Music() { Unload(); }

void Music::Unload() {
  // Must come before the destroy, because Fill reads module_ while the output is open.
  Stop();
  if (module_) openmpt_module_destroy(module_);
  module_ = nullptr;
  path_.clear();
}

std::string Music::Load(const std::string& path) {
  Unload();
  std::string bytes;
  bool truncated = false;
  std::string error = ReadFileBounded(path, kMaxModuleBytes, bytes, &truncated);
  if (!error.empty()) return error;
  if (truncated) return path + ": the music file is larger than " + std::to_string(kMaxModuleBytes >> 20) + " MiB";
  int code = 0;
  const char* message = nullptr;
  openmpt_module* m = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                                         nullptr, openmpt_error_func_ignore, nullptr, &code,
                                                         &message, nullptr);
  if (!m) {
    // Copied into a string of its own, because libopenmpt's message is freed before the return.
    std::string why = message && *message ? message : "not a module libopenmpt can read";
    openmpt_free_string(message);
    return path + ": cannot read the music: " + why;
  }
  openmpt_free_string(message);
  // No dither: the same module gives the same samples on every run, from wherever it starts.
  openmpt_module_ctl_set_integer(m, "dither", 0);
  // Set only after every check has passed, so a failed Load leaves no module and an empty path.
  module_ = m;
  path_ = path;
  return {};
}

void Music::Fill(void* self, int16_t* stereo, int frames) {
  auto* music = static_cast<Music*>(self);
  const size_t got = openmpt_module_read_interleaved_stereo(music->module_, kAudioRate, static_cast<size_t>(frames), stereo);
  // A frame is two samples, hence the factor 2: with 512 frames asked for and 500 read, samples
  // 1000 to 1023 become silence.
  std::fill(stereo + 2 * got, stereo + 2 * static_cast<size_t>(frames), int16_t{0});
  const uint32_t order = static_cast<uint32_t>(openmpt_module_get_current_order(music->module_)) & 0xFFFFu;
  const uint32_t row = static_cast<uint32_t>(openmpt_module_get_current_row(music->module_)) & 0xFFFFu;
  music->position_.store(order | row << 16, std::memory_order_relaxed);
}

std::string Music::Play() {
  Stop();
  if (!module_) return "no sound: no music loaded";
  Rewind(module_);
  // The callback owns the module from here until Stop.
  return output_.Open(Fill, this);
}

void Music::Stop() {
  output_.Close();
  // Cleared after Close, since a later Fill would store a position again.
  position_.store(0, std::memory_order_relaxed);
}

std::string Music::Render(uint64_t from, uint64_t to, StereoSink sink, void* user) {
  if (!module_) return "no music loaded";
  if (output_.IsOpen()) return "the music is playing";
  Rewind(module_);
  constexpr size_t kBlock = 4096;
  std::vector<int16_t> block(kBlock * 2);
  // Skipped by rendering, not by seeking: the frames are the ones playing from the start gives.
  for (uint64_t done = 0; done < to;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kBlock, to - done));
    const size_t got = openmpt_module_read_interleaved_stereo(module_, kAudioRate, want, block.data());
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(2 * got), block.begin() + static_cast<std::ptrdiff_t>(2 * want),
              int16_t{0});
    const uint64_t end = done + want;
    if (end > from) {
      // Drops the frames before from: with from 5000 and to 10000, the first block ends at 4096
      // and is not sent, the second skips 904 and sends 3192, and the third sends the last 1808.
      const uint64_t skip = from > done ? from - done : 0;
      if (!sink(user, block.data() + 2 * skip, static_cast<size_t>(want - skip))) return "the sound could not be written";
    }
    done = end;
  }
  return {};
}

}  // namespace terra

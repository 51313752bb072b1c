/*
 * Plays a mono sample through an output callback that copies each value to both stereo channels
 * and advances a shared atomic position.
 */
#include "app/sound_preview.h"

namespace terra {

std::string SoundPreview::Play(std::vector<int16_t> samples) {
  // Close the output first: Fill reads samples_, which the next line replaces.
  Stop();
  samples_ = std::move(samples);
  position_.store(0);
  return output_.Open(Fill, this);
}

void SoundPreview::Stop() { output_.Close(); }

bool SoundPreview::Playing() const { return output_.IsOpen() && position_.load() < samples_.size(); }

void SoundPreview::Fill(void* user, int16_t* stereo, int frames) {
  auto* p = static_cast<SoundPreview*>(user);
  size_t at = p->position_.load();
  const size_t n = p->samples_.size();
  for (int f = 0; f < frames; ++f) {
    const int16_t v = at < n ? p->samples_[at++] : 0;  // silence once the sample has ended
    stereo[2 * f] = v;
    stereo[2 * f + 1] = v;
  }
  p->position_.store(at);
}

}  // namespace terra

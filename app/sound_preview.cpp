#include "app/sound_preview.h"

#include <SDL.h>

#include <algorithm>

namespace terra {

// ---- the output ---------------------------------------------------------------------------------

PreviewOutput::~PreviewOutput() { Close(); }

std::string PreviewOutput::Open(Source source, void* user) {
  Close();
  // The audio subsystem is started per opening and stopped with it, so a driver named in
  // SDL_AUDIODRIVER after a failed attempt is tried again.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return std::string("no sound output: ") + SDL_GetError();
  source_ = source;
  user_ = user;
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the device wants.
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    std::string why = std::string("no sound output: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return why;
  }
  device_ = id;
  SDL_PauseAudioDevice(id, 0);
  return "";
}

void PreviewOutput::Close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);  // waits for a running callback
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void PreviewOutput::Callback(void* self, uint8_t* stream, int bytes) {
  auto* out = static_cast<PreviewOutput*>(self);
  out->source_(out->user_, reinterpret_cast<int16_t*>(stream), bytes / 4);
}

// ---- the preview ----------------------------------------------------------------------------------

std::string SoundPreview::Play(std::vector<int16_t> samples) {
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

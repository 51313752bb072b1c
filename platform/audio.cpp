/*
 * Plays sound through SDL by letting its audio thread pull samples from a caller's source, and
 * builds WAV headers for the same sample format. Open stores the source before it starts the
 * device; Close releases device and subsystem, and runs first in Open and in the destructor, so an
 * object holds at most one device.
 */
#include "platform/audio.h"

#include <SDL.h>

#include <cstring>

namespace terra {

AudioOutput::~AudioOutput() { Close(); }

void AudioOutput::Callback(void* self, uint8_t* stream, int bytes) {
  auto* out = static_cast<AudioOutput*>(self);
  // A stereo frame is 4 bytes, so a 4096-byte buffer asks the source for 1024 frames.
  out->source_(out->user_, reinterpret_cast<int16_t*>(stream), bytes / (kAudioChannels * 2));
}

std::string AudioOutput::Open(AudioSource source, void* user) {
  Close();
  // The editor and the tool keep their own signal handling.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return std::string("no sound: the audio system did not start: ") + SDL_GetError();
  // Set before the device starts, because the audio thread reads both.
  source_ = source;
  user_ = user;
  SDL_AudioSpec want;
  std::memset(&want, 0, sizeof want);
  want.freq = kAudioRate;
  want.format = AUDIO_S16SYS;
  want.channels = kAudioChannels;
  want.samples = 1024;  // about 23 ms a callback
  want.callback = Callback;
  want.userdata = this;
  SDL_AudioSpec have;
  // No changes allowed: SDL converts to whatever the device takes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    // Copied first, since shutting the subsystem down may change SDL's error text.
    const std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return "no sound: no audio output device: " + why;
  }
  // SDL opens devices paused; callbacks begin here.
  SDL_PauseAudioDevice(device_, 0);
  return {};
}

void AudioOutput::Close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);  // waits for a callback that is running
  // Zero makes a repeated Close do nothing, so each successful Open is matched by one subsystem
  // quit.
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string StereoWavHeader(uint64_t frames) {
  // Needs frames <= kMaxWavFrames, or the sizes wrap.
  const uint32_t data = static_cast<uint32_t>(frames * 4);
  std::string h;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) h += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto u16 = [&](uint16_t v) {
    h += static_cast<char>(v & 0xFF);
    h += static_cast<char>(v >> 8);
  };
  h += "RIFF";
  // Counts what follows this field: one frame gives 36 + 4 = 40.
  u32(36 + data);
  h += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(kAudioChannels);
  u32(kAudioRate);
  u32(kAudioRate * kAudioChannels * 2);
  u16(kAudioChannels * 2);
  u16(16);
  h += "data";
  u32(data);
  return h;
}

}  // namespace terra

#include "platform/audio/playback_device.h"

#include <SDL.h>

namespace tarvik {
namespace {

// How long a server may take to answer, or PipeWire's session manager to
// link a new stream to a sink, before the next driver is tried.
constexpr int kLinkTimeoutMs = 2000;

}  // namespace

bool PlaybackDevice::speaksNatively(const std::string& driver) {
  return (driver == "pipewire" && PipeWireStream::available()) || (driver == "pulseaudio" && PulseStream::available());
}

bool PlaybackDevice::open(const std::string& driver, int frames, std::string* why) {
  close();
  driver_ = driver;
  frames_ = frames;
  if (driver == "pipewire" && PipeWireStream::available()) {
    pipewire_ = std::make_unique<PipeWireStream>();
    if (pipewire_->open(rate_, frames, render_, userdata_, kLinkTimeoutMs, why)) return true;
    pipewire_.reset();
    return false;
  }
  if (driver == "pulseaudio" && PulseStream::available()) {
    pulse_ = std::make_unique<PulseStream>();
    if (pulse_->open(rate_, frames, render_, userdata_, kLinkTimeoutMs, why)) {
      frames_ = pulse_->targetFrames();
      return true;
    }
    pulse_.reset();
    return false;
  }
  SDL_SetHint(SDL_HINT_AUDIODRIVER, driver.c_str());
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *why = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  SDL_AudioSpec have{};
  want.freq = rate_;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = static_cast<Uint16>(frames);
  want.callback = sdlCallback;
  want.userdata = this;
  sdl_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (sdl_ == 0) {
    *why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  frames_ = have.samples;
  return true;
}

void PlaybackDevice::play() {
  if (sdl_ != 0) SDL_PauseAudioDevice(sdl_, 0);
}

bool PlaybackDevice::resize(int frames, std::string* why) {
  if (pipewire_) {
    if (!pipewire_->retarget(frames, why)) return false;
    frames_ = frames;
    return true;
  }
  if (!pulse_ || !pulse_->retarget(frames, kLinkTimeoutMs, why)) return false;
  frames_ = pulse_->targetFrames();
  return true;
}

void PlaybackDevice::close() {
  if (pipewire_) pipewire_->close();
  pipewire_.reset();
  if (pulse_) pulse_->close();
  pulse_.reset();
  if (sdl_ != 0) {
    SDL_CloseAudioDevice(sdl_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdl_ = 0;
  }
}

void PlaybackDevice::sdlCallback(void* userdata, std::uint8_t* bytes, int length) {
  auto* device = static_cast<PlaybackDevice*>(userdata);
  device->render_(device->userdata_, std::span<std::int16_t>(reinterpret_cast<std::int16_t*>(bytes),
                                                             static_cast<std::size_t>(length) / 2));
}

}  // namespace tarvik

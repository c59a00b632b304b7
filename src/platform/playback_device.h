#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/pipewire_stream.h"

namespace tarvik {

// One open sound device: PipeWire's own protocol for the driver
// "pipewire" where this build speaks it, SDL's driver of that name
// otherwise. The render function fills each buffer the device asks for.
class PlaybackDevice {
 public:
  using Render = PipeWireStream::Render;

  PlaybackDevice(int rate, Render render, void* userdata) : rate_(rate), render_(render), userdata_(userdata) {}
  ~PlaybackDevice() { close(); }
  PlaybackDevice(const PlaybackDevice&) = delete;
  PlaybackDevice& operator=(const PlaybackDevice&) = delete;

  // Whether `driver` goes to PipeWire's own protocol, which asks for one
  // cycle at a time; SDL's drivers keep a buffer queued and ask for the
  // next one on top.
  static bool speaksPipeWire(const std::string& driver);

  // Mono 16-bit, with buffers of about `frames`; false with the reason in
  // *why. PipeWire calls back from here on, SDL from play() on.
  bool open(const std::string& driver, int frames, std::string* why);
  void play();
  // No callback runs once this returns.
  void close();

  const std::string& driver() const { return driver_; }
  // As the device gave them, which SDL may round.
  int frames() const { return frames_; }

 private:
  static void sdlCallback(void* userdata, std::uint8_t* bytes, int length);

  const int rate_;
  const Render render_;
  void* const userdata_;
  std::string driver_;
  int frames_ = 0;
  SDL_AudioDeviceID sdl_ = 0;
  std::unique_ptr<PipeWireStream> pipewire_;
};

}  // namespace tarvik

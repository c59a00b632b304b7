#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/audio/pipewire_stream.h"
#include "platform/audio/pulse_stream.h"

namespace tarvik {

// One open sound device: PipeWire's or PulseAudio's own protocol for the
// drivers "pipewire" and "pulseaudio" where this build speaks it, SDL's
// driver of that name otherwise. The render function fills each buffer the
// device asks for.
class PlaybackDevice {
 public:
  using Render = PipeWireStream::Render;

  PlaybackDevice(int rate, Render render, void* userdata) : rate_(rate), render_(render), userdata_(userdata) {}
  ~PlaybackDevice() { close(); }
  PlaybackDevice(const PlaybackDevice&) = delete;
  PlaybackDevice& operator=(const PlaybackDevice&) = delete;

  // Whether `driver` goes to a server's own protocol, which asks for no
  // more than `frames` ahead (one PipeWire cycle, PulseAudio's latency
  // target); SDL's drivers keep a buffer queued and ask for the next one on
  // top.
  static bool speaksNatively(const std::string& driver);

  // Mono 16-bit, with buffers (PulseAudio: a latency target) of about
  // `frames`; false with the reason in *why. The servers' own protocols call
  // back from here on, SDL from play() on.
  bool open(const std::string& driver, int frames, std::string* why);
  void play();
  // Whether the server takes other buffers while the stream plays (the
  // servers' own protocols), so the sound goes on; otherwise the device is
  // opened again for them.
  bool resizable() const { return pulse_ != nullptr || pipewire_ != nullptr; }
  // Asks for buffers of about `frames` without closing the stream; false
  // with the reason in *why.
  bool resize(int frames, std::string* why);
  // No callback runs once this returns.
  void close();

  const std::string& driver() const { return driver_; }
  // As the device gave them, which SDL and PulseAudio may round.
  int frames() const { return frames_; }
  // Whether the server tells of underruns, and how many it has told of.
  bool reportsUnderruns() const { return pulse_ != nullptr; }
  int underruns() const { return pulse_ ? pulse_->underruns() : 0; }

 private:
  static void sdlCallback(void* userdata, std::uint8_t* bytes, int length);

  const int rate_;
  const Render render_;
  void* const userdata_;
  std::string driver_;
  int frames_ = 0;
  std::uint32_t sdl_ = 0;  // SDL's device id
  std::unique_ptr<PipeWireStream> pipewire_;
  std::unique_ptr<PulseStream> pulse_;
};

}  // namespace tarvik

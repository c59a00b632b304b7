#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tarvik {

// A playback stream on ALSA through libasound: the sound card, or whatever
// ALSA's configuration makes of "default" (its PulseAudio or PipeWire
// plugin, a null sink). Two periods of `frames` are kept queued; a thread
// of the stream's own writes the next period as soon as one has played,
// filled by the render function.
class AlsaStream {
 public:
  using Render = void (*)(void* userdata, std::span<std::int16_t> out);

  AlsaStream();
  ~AlsaStream();
  AlsaStream(const AlsaStream&) = delete;
  AlsaStream& operator=(const AlsaStream&) = delete;

  // Opens the device "default" for mono 16-bit at `rate` with periods of
  // about `frames`: false, closed, with ALSA's reason in *error otherwise.
  bool open(int rate, int frames, Render render, void* userdata, std::string* error);
  // Starts the writing thread: the render function is called from then on.
  void play();
  // The thread drops what is queued (silence, at rest) and waits, writing
  // nothing and woken by nothing, until resume(); then it starts the device
  // again as play() does, with two periods written at once.
  void pause();
  void resume();
  // Stops the thread and closes the device; the render function is not
  // called any more.
  void close();

  // The period ALSA settled on, in frames.
  int periodFrames() const;
  // Underruns ALSA reported (and recovered from) since play().
  int underruns() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvik

#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tarvik {

// A playback stream on PulseAudio's own protocol (also what PipeWire's
// PulseAudio server speaks). A client that asks the server to hold no more
// than one buffer, refilled only once it has run empty, makes a gap of a
// callback a little late. Here the server keeps a latency target filled
// and asks for an eighth of it at a time: the render function
// runs on the stream's own thread whenever that much has played, and has
// the rest of the target to spare. The server tells of every underrun.
class PulseStream {
 public:
  using Render = void (*)(void* userdata, std::span<std::int16_t> out);

  PulseStream();
  ~PulseStream();
  PulseStream(const PulseStream&) = delete;
  PulseStream& operator=(const PulseStream&) = delete;

  // Whether this build speaks PulseAudio's protocol at all.
  static bool available();

  // Opens a mono 16-bit stream asking the server to keep about `frames`
  // ahead of what the sink plays, and waits up to `timeout_ms` for it to be
  // ready: true once it is, the render function called from then on; false,
  // closed, with the server's reason in *error otherwise.
  bool open(int rate, int frames, Render render, void* userdata, int timeout_ms, std::string* error);
  // Asks the server, while playing, to keep about `frames` ahead instead,
  // and waits up to `timeout_ms` for its answer: true once it has settled.
  bool retarget(int frames, int timeout_ms, std::string* error);
  // Corked, the server plays nothing of the stream and asks for nothing;
  // uncorked, it drops what it held and asks for its target as when the
  // stream opened.
  void cork(bool corked);
  // Stops the stream; the render function is not called any more.
  void close();

  // What the server settled on, in frames: the target it keeps filled.
  int targetFrames() const;
  // The server's own name for itself ("pulseaudio", or PipeWire's
  // "PulseAudio (on PipeWire ...)"); empty when it did not say.
  const std::string& serverName() const;
  // Underruns the server has reported since the stream opened.
  int underruns() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvik

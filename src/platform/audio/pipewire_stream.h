#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tarvik {

// A playback stream on PipeWire's own protocol: the render function runs on
// PipeWire's real-time thread, once a graph cycle, for as many samples as
// the cycle wants. With a second thread between that one and the samples
// (as a portable sound library has), 5 ms cycles miss one now and then even
// on an idle machine.
class PipeWireStream {
 public:
  using Render = void (*)(void* userdata, std::span<std::int16_t> out);

  PipeWireStream();
  ~PipeWireStream();
  PipeWireStream(const PipeWireStream&) = delete;
  PipeWireStream& operator=(const PipeWireStream&) = delete;

  // Whether this build speaks PipeWire's protocol at all.
  static bool available();

  // Opens a mono 16-bit stream asking the server for cycles of `frames`,
  // and waits up to `timeout_ms` for it to play: true once it does; false,
  // closed, with the server's reason in *error otherwise.
  bool open(int rate, int frames, Render render, void* userdata, int timeout_ms, std::string* error);
  // Asks the server, while playing, for cycles of `frames` instead; the
  // graph takes them within a cycle or two.
  bool retarget(int frames, std::string* error);
  // Stops the stream; the render function is not called any more.
  void close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvik

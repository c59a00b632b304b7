#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tarvik {

// One sound device, mono 16-bit: the render function fills each buffer the
// device asks for. Made for a driver by name: "pipewire" and "pulseaudio"
// speak the servers' own protocols, "alsa" the sound card (or ALSA's
// plugins) through libasound.
class PlaybackDevice {
 public:
  using Render = void (*)(void* userdata, std::span<std::int16_t> out);

  // The device for `driver`, not yet open; null for a driver this build
  // does not speak.
  static std::unique_ptr<PlaybackDevice> create(const std::string& driver, int rate, Render render, void* userdata);

  // How far ahead of what it plays a device of `driver` asks for sound with
  // buffers of `frames`: a server's own protocol no more than its cycle or
  // latency target; ALSA keeps two periods queued, and through a server's
  // plugin asks for one more now and then.
  static int framesAhead(const std::string& driver, int frames);

  virtual ~PlaybackDevice() = default;
  PlaybackDevice(const PlaybackDevice&) = delete;
  PlaybackDevice& operator=(const PlaybackDevice&) = delete;

  // With buffers (PulseAudio: a latency target) of about `frames`; false
  // with the reason in *why. The servers' streams call back from here on,
  // ALSA from play() on.
  virtual bool open(int frames, std::string* why) = 0;
  virtual void play() {}
  // Whether the server takes other buffers while the stream plays, so the
  // sound goes on; otherwise the device is opened again for them.
  virtual bool resizable() const { return false; }
  // Asks for buffers of about `frames` without closing the stream; false
  // with the reason in *why.
  virtual bool resize(int frames, std::string* why);
  // No callback runs once this returns.
  virtual void close() = 0;
  // Whether the device can stop asking for sound while the program rests
  // (its server then wakes it no more) and ask again at once.
  virtual bool pausable() const { return false; }
  // Stops the callbacks until resume(); one under way may still finish.
  virtual void pause() {}
  virtual void resume() {}

  const std::string& driver() const { return driver_; }
  // As the device gave them, which ALSA and PulseAudio may round.
  int frames() const { return frames_; }
  // Whether the server tells of underruns, and how many it has told of.
  virtual bool reportsUnderruns() const { return false; }
  virtual int underruns() const { return 0; }

 protected:
  PlaybackDevice(std::string driver, int rate, Render render, void* userdata)
      : rate_(rate), render_(render), userdata_(userdata), driver_(std::move(driver)) {}

  const int rate_;
  const Render render_;
  void* const userdata_;
  int frames_ = 0;

 private:
  const std::string driver_;
};

}  // namespace tarvik

#include "platform/audio/playback_device.h"

#include "platform/audio/alsa_stream.h"
#include "platform/audio/pipewire_stream.h"
#include "platform/audio/pulse_stream.h"

namespace tarvik {
namespace {

// How long a server may take to answer, or PipeWire's session manager to
// link a new stream to a sink, before the next driver is tried.
constexpr int kLinkTimeoutMs = 2000;

class PipeWireDevice final : public PlaybackDevice {
 public:
  PipeWireDevice(int rate, Render render, void* userdata) : PlaybackDevice("pipewire", rate, render, userdata) {}
  ~PipeWireDevice() override { close(); }

  bool open(int frames, std::string* why) override {
    frames_ = frames;
    return stream_.open(rate_, frames, render_, userdata_, kLinkTimeoutMs, why);
  }
  bool resizable() const override { return true; }
  bool resize(int frames, std::string* why) override {
    if (!stream_.retarget(frames, why)) return false;
    frames_ = frames;
    return true;
  }
  void close() override { stream_.close(); }
  // Not pausable: made inactive and active again, the stream asks for its
  // first second's buffers further ahead and then falls back, by 30 to
  // 60 ms and not the same each time, so the sound after a pause would not
  // keep its place against the sound before it.

 private:
  PipeWireStream stream_;
};

class PulseDevice final : public PlaybackDevice {
 public:
  PulseDevice(int rate, Render render, void* userdata) : PlaybackDevice("pulseaudio", rate, render, userdata) {}
  ~PulseDevice() override { close(); }

  bool open(int frames, std::string* why) override {
    if (!stream_.open(rate_, frames, render_, userdata_, kLinkTimeoutMs, why)) return false;
    frames_ = stream_.targetFrames();
    return true;
  }
  bool resizable() const override { return true; }
  bool resize(int frames, std::string* why) override {
    if (!stream_.retarget(frames, kLinkTimeoutMs, why)) return false;
    frames_ = stream_.targetFrames();
    return true;
  }
  void close() override { stream_.close(); }
  // Not on PipeWire's server: there too the sound after a pause came back
  // a millisecond or more off its place now and then.
  bool pausable() const override { return stream_.serverName().find("PipeWire") == std::string::npos; }
  void pause() override { stream_.cork(true); }
  void resume() override { stream_.cork(false); }
  bool reportsUnderruns() const override { return true; }
  int underruns() const override { return stream_.underruns(); }

 private:
  PulseStream stream_;
};

class AlsaDevice final : public PlaybackDevice {
 public:
  AlsaDevice(int rate, Render render, void* userdata) : PlaybackDevice("alsa", rate, render, userdata) {}
  ~AlsaDevice() override { close(); }

  bool open(int frames, std::string* why) override {
    if (!stream_.open(rate_, frames, render_, userdata_, why)) return false;
    frames_ = stream_.periodFrames();
    return true;
  }
  void play() override { stream_.play(); }
  void close() override { stream_.close(); }
  bool pausable() const override { return true; }
  void pause() override { stream_.pause(); }
  void resume() override { stream_.resume(); }
  // ALSA's word on underruns is not asked for: the stream's own signs stand
  // for it, as for PipeWire.
  int underruns() const override { return stream_.underruns(); }

 private:
  AlsaStream stream_;
};

}  // namespace

std::unique_ptr<PlaybackDevice> PlaybackDevice::create(const std::string& driver, int rate, Render render,
                                                       void* userdata) {
  if (driver == "pipewire" && PipeWireStream::available()) return std::make_unique<PipeWireDevice>(rate, render, userdata);
  if (driver == "pulseaudio" && PulseStream::available()) return std::make_unique<PulseDevice>(rate, render, userdata);
  if (driver == "alsa") return std::make_unique<AlsaDevice>(rate, render, userdata);
  return nullptr;
}

int PlaybackDevice::framesAhead(const std::string& driver, int frames) {
  // ALSA's plugins for a server (its "default" on a desktop) pass the
  // buffer on to the server's own, which asks for a period more than the
  // two queued whenever its requests bunch up.
  return driver == "alsa" ? 3 * frames : frames;
}

bool PlaybackDevice::resize(int /*frames*/, std::string* why) {
  *why = "the device keeps its buffers while it plays";
  return false;
}

}  // namespace tarvik

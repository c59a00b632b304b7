#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/playback_device.h"
#include "platform/pc/audio_output.h"
#include "platform/pc/clock.h"
#include "platform/unique_fd.h"

namespace tarvik {

// The sound device: PipeWire's or PulseAudio's own protocol, or ALSA.
//
// The device is opened by start(), on a thread of its own, since a hung sound
// server can block for up to a minute, while the program goes on; the
// changes sent meanwhile wait in the stream. Standard error goes to a log
// file first (audio libraries print there, which would tear the screen or
// fill a script's output). When no device
// opens, or the server does not answer in time, the speaker is silent and
// the user is told once through takeNotice().
class DeviceAudio final : public AudioOutput {
 public:
  static constexpr int kSampleRate = 48000;

  using DeviceMaker = std::unique_ptr<PlaybackDevice> (*)(const std::string& driver, int rate,
                                                           PlaybackDevice::Render render, void* userdata);

  struct Options {
    // How long the sound server may take to answer before playing silently.
    int answer_timeout_ms = 3000;
    // Where standard error goes; empty: the default log (see audioLogPath).
    std::string log_path;
    // The drivers to try in turn; empty: those $TARVIK_AUDIO_DRIVER (or
    // $SDL_AUDIODRIVER) names, else pipewire, pulseaudio, alsa.
    std::vector<std::string> drivers;
    // Makes a driver's device; null: PlaybackDevice::create.
    DeviceMaker make_device = nullptr;
  };

  DeviceAudio(const Clock& clock, Options options);
  explicit DeviceAudio(const Clock& clock) : DeviceAudio(clock, Options{}) {}
  ~DeviceAudio() override;
  DeviceAudio(const DeviceAudio&) = delete;
  DeviceAudio& operator=(const DeviceAudio&) = delete;

  void start() override;
  void toneChanged(const ToneChange& change) override;
  void wokeLate(PitClocks late) override;
  // Waits (in real time) until the device has played up to `when`, closes it
  // and gives standard error back.
  void finish(PitClocks when) override;
  // "No sound device: playing silently." once the device has failed or the
  // server's time is up; empty before and after.
  std::string takeNotice() override;

  // $XDG_STATE_HOME/tarvik/audio.log (~/.local/state/...), else
  // /tmp/tarvik-UID-audio.log.
  static std::string audioLogPath();

 private:
  struct Shared;
  static void runOpener(const std::shared_ptr<Shared>& shared);
  // The opener's thread, once the device plays: gives it `grown_frames` a
  // buffer once if it runs dry, until finish() takes it over.
  static void keepDevice(const std::shared_ptr<Shared>& shared, int grown_frames);
  // With the lock held: a device that stopped asking for sound (its server
  // gone) closed, and the rest played silently.
  static void giveUpDevice(Shared& shared, std::unique_lock<std::mutex>& lock);
  // With the lock held: the device plays on with larger buffers from its
  // next rest (false: it cannot, or the end has come).
  static bool growInPlace(Shared& shared, std::unique_lock<std::mutex>& lock, int grown_frames);
  // With the lock held: the device closed and opened again with larger
  // buffers, or with its old ones; false when neither opened.
  static bool openLarger(const std::shared_ptr<Shared>& shared, std::unique_lock<std::mutex>& lock, int grown_frames);
  // With the lock held: a device at rest paused until the next change
  // (false: not at rest, or it cannot pause).
  static bool pauseAtRest(Shared& shared, std::unique_lock<std::mutex>& lock);
  // With the lock held: the paused device plays again.
  static void resumeDevice(Shared& shared, std::unique_lock<std::mutex>& lock);
  // The device's callback: the stream's next samples.
  static void renderInto(void* userdata, std::span<std::int16_t> out);
  void redirectStderr(const std::string& path);
  void restoreStderr();
  bool timedOut();

  std::shared_ptr<Shared> shared_;
  std::string log_path_;
  // The main flow's; the tick thread reads them through toneChanged.
  std::atomic<bool> started_{false};
  std::thread opener_;
  UniqueFd saved_stderr_;
  bool notice_told_ = false;
  std::atomic<bool> finished_{false};
  int late_wakes_ = 0;  // the main flow's, told by the speaker
  PitClocks latest_wake_{0};
};

}  // namespace tarvik

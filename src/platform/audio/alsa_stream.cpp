#include "platform/audio/alsa_stream.h"

#include <alsa/asoundlib.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvik {
namespace {

// How long the writing thread waits for room before it looks whether it is
// to stop: a device that hangs (a plugin's server gone) still lets go.
constexpr int kWaitMs = 100;

std::string reason(const char* what, int error) { return std::string(what) + ": " + snd_strerror(error); }

}  // namespace

struct AlsaStream::Impl {
  snd_pcm_t* pcm = nullptr;
  Render render = nullptr;
  void* userdata = nullptr;
  int period_frames = 0;
  std::vector<std::int16_t> buffer;
  std::thread thread;
  std::atomic<bool> stopping{false};
  std::atomic<int> underruns{0};
  std::mutex pause_mutex;
  std::condition_variable pause_changed;
  bool paused = false;  // guarded by pause_mutex

  bool configure(int rate, int frames, std::string* error) {
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    int rc = snd_pcm_hw_params_any(pcm, hw);
    if (rc >= 0) rc = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
    if (rc >= 0) rc = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16);
    if (rc >= 0) rc = snd_pcm_hw_params_set_channels(pcm, hw, 1);
    // The stream's samples are placed at this rate: ALSA resamples, not us.
    if (rc >= 0) rc = snd_pcm_hw_params_set_rate_resample(pcm, hw, 1);
    if (rc >= 0) rc = snd_pcm_hw_params_set_rate(pcm, hw, static_cast<unsigned>(rate), 0);
    if (rc < 0) {
      *error = reason("the device does not take mono 16-bit sound at this rate", rc);
      return false;
    }
    snd_pcm_uframes_t period = static_cast<snd_pcm_uframes_t>(frames);
    int dir = 0;
    rc = snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, &dir);
    snd_pcm_uframes_t size = 2 * period;
    if (rc >= 0) rc = snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &size);
    if (rc >= 0) rc = snd_pcm_hw_params(pcm, hw);
    if (rc >= 0) rc = snd_pcm_hw_params_get_period_size(hw, &period, &dir);
    if (rc >= 0) rc = snd_pcm_hw_params_get_buffer_size(hw, &size);
    if (rc < 0) {
      *error = reason("the device takes no buffers of this size", rc);
      return false;
    }
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    rc = snd_pcm_sw_params_current(pcm, sw);
    // Playing starts with the buffer full, and a period is written each time
    // one has played.
    if (rc >= 0) rc = snd_pcm_sw_params_set_start_threshold(pcm, sw, size - size % period);
    if (rc >= 0) rc = snd_pcm_sw_params_set_avail_min(pcm, sw, period);
    if (rc >= 0) rc = snd_pcm_sw_params(pcm, sw);
    if (rc < 0) {
      *error = reason("the device refused its start settings", rc);
      return false;
    }
    period_frames = static_cast<int>(period);
    buffer.assign(period, 0);
    return true;
  }

  void run() {
    // Signals belong to the main flow.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    while (!stopping.load()) {
      if (!waitWhilePaused()) return;
      // Rendered only once a period fits: the samples then play no more
      // than the two periods of the buffer after they were made, which is
      // as far ahead as the stream is told the device asks.
      const int ready = snd_pcm_wait(pcm, kWaitMs);
      if (ready == 0) continue;  // no room yet: look again, or stop
      snd_pcm_sframes_t room = ready < 0 ? ready : snd_pcm_avail_update(pcm);
      if (room >= 0 && room < period_frames) continue;
      if (room < 0) {
        if (!recover(static_cast<int>(room))) return;
        continue;
      }
      render(userdata, std::span<std::int16_t>(buffer));
      std::size_t written = 0;
      while (written < buffer.size() && !stopping.load()) {
        const snd_pcm_sframes_t n = snd_pcm_writei(pcm, buffer.data() + written,
                                                   static_cast<snd_pcm_uframes_t>(buffer.size() - written));
        if (n == -EAGAIN) continue;
        if (n < 0) {
          if (!recover(static_cast<int>(n))) return;
          continue;
        }
        written += static_cast<std::size_t>(n);
      }
    }
  }

  // Paused: the device stopped until resumed, then prepared to start again
  // once its buffer is full. False when stopping or the device is gone.
  bool waitWhilePaused() {
    std::unique_lock<std::mutex> lock(pause_mutex);
    if (!paused) return true;
    lock.unlock();
    snd_pcm_drop(pcm);
    lock.lock();
    pause_changed.wait(lock, [this] { return !paused || stopping.load(); });
    lock.unlock();
    return !stopping.load() && snd_pcm_prepare(pcm) >= 0;
  }

  // An underrun or a suspend: prepared again, the sound goes on. False when
  // the device is gone.
  bool recover(int error) {
    if (error == -EPIPE) underruns.fetch_add(1);
    return snd_pcm_recover(pcm, error, 1) >= 0;
  }
};

AlsaStream::AlsaStream() : impl_(std::make_unique<Impl>()) {}

AlsaStream::~AlsaStream() { close(); }

bool AlsaStream::open(int rate, int frames, Render render, void* userdata, std::string* error) {
  close();
  impl_->paused = false;
  const int rc = snd_pcm_open(&impl_->pcm, "default", SND_PCM_STREAM_PLAYBACK, 0);
  if (rc < 0) {
    impl_->pcm = nullptr;
    *error = reason("no device", rc);
    return false;
  }
  impl_->render = render;
  impl_->userdata = userdata;
  if (!impl_->configure(rate, frames, error)) {
    close();
    return false;
  }
  return true;
}

void AlsaStream::play() {
  if (impl_->pcm == nullptr || impl_->thread.joinable()) return;
  impl_->stopping = false;
  impl_->thread = std::thread([this] { impl_->run(); });
}

void AlsaStream::pause() {
  std::lock_guard<std::mutex> guard(impl_->pause_mutex);
  impl_->paused = true;
}

void AlsaStream::resume() {
  std::lock_guard<std::mutex> guard(impl_->pause_mutex);
  impl_->paused = false;
  impl_->pause_changed.notify_all();
}

void AlsaStream::close() {
  {
    std::lock_guard<std::mutex> guard(impl_->pause_mutex);
    impl_->stopping = true;
    impl_->pause_changed.notify_all();
  }
  if (impl_->thread.joinable()) impl_->thread.join();
  if (impl_->pcm != nullptr) {
    snd_pcm_drop(impl_->pcm);
    snd_pcm_close(impl_->pcm);
    impl_->pcm = nullptr;
  }
}

int AlsaStream::periodFrames() const { return impl_->period_frames; }

int AlsaStream::underruns() const { return impl_->underruns.load(); }

}  // namespace tarvik

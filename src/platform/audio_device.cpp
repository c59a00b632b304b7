#include "platform/audio_device.h"

#include <SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/dos_services.h"
#include "platform/file_system.h"
#include "platform/tone_stream.h"

namespace tarvik {
namespace {

using SteadyClock = std::chrono::steady_clock;

enum class DeviceState { Opening, Playing, Failed, Closed };

}  // namespace

struct DeviceAudio::Shared {
  Shared(const Clock& clock, int timeout_ms) : stream(clock, kSampleRate), answer_timeout_ms(timeout_ms) {}

  ToneStream stream;
  const int answer_timeout_ms;
  SteadyClock::time_point begun = SteadyClock::now();

  std::mutex mutex;
  DeviceState state = DeviceState::Opening;
  bool abandoned = false;  // nobody waits for the opener any more
  bool finished = false;   // stderr is the user's again: no more reports
  SDL_AudioDeviceID device = 0;
  int buffer_frames = 0;
  bool priority_raised = false;  // the callback thread's own
};

namespace {

// Real-time scheduling for the callback thread where the system allows it
// (SDL's own request goes through a service that is often missing): buffers
// of 10-20 ms leave no room for a busy machine's delays. Otherwise the
// ordinary priority stays.
void raiseCallbackPriority() {
  sched_param param{};
  param.sched_priority = std::min(10, sched_get_priority_max(SCHED_RR));
  pthread_setschedparam(pthread_self(), SCHED_RR, &param);
}

}  // namespace

void DeviceAudio::audioCallback(void* userdata, std::uint8_t* bytes, int length) {
  auto* shared = static_cast<Shared*>(userdata);
  if (!shared->priority_raised) {
    raiseCallbackPriority();
    shared->priority_raised = true;
  }
  shared->stream.render(
      std::span<std::int16_t>(reinterpret_cast<std::int16_t*>(bytes), static_cast<std::size_t>(length) / 2));
}

namespace {

std::vector<std::string> driverOrder() {
  // A driver the user names for SDL comes first, as SDL programs do.
  std::vector<std::string> order;
  if (const char* named = std::getenv("SDL_AUDIODRIVER"); named != nullptr && *named != '\0') {
    std::string list = named;
    std::size_t from = 0;
    while (from <= list.size()) {
      const std::size_t comma = std::min(list.find(',', from), list.size());
      if (comma > from) order.push_back(list.substr(from, comma - from));
      from = comma + 1;
    }
    return order;
  }
  return {"pipewire", "pulseaudio", "alsa"};
}

// PipeWire keeps up with small buffers; ALSA underruns below about 20 ms.
// SDL asks PulseAudio to hold no more than one buffer, which it must then
// refill at once each time: with 20 ms buffers a busy or virtual machine
// runs the server dry for a few milliseconds every minute or two.
int bufferFramesFor(const std::string& driver) {
  if (driver == "pipewire") return 512;
  return driver == "pulseaudio" ? 2048 : 1024;
}

}  // namespace

void DeviceAudio::runOpener(const std::shared_ptr<Shared>& shared) {
  // Signals belong to the main flow.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);

  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Tarvik");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "PC speaker");
  std::string failures;
  for (const std::string& driver : driverOrder()) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, driver.c_str());
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      failures += "\n  " + driver + ": " + SDL_GetError();
      continue;
    }
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = DeviceAudio::kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = static_cast<Uint16>(bufferFramesFor(driver));
    want.callback = audioCallback;
    want.userdata = shared.get();
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
      failures += "\n  " + driver + ": " + SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      continue;
    }
    const int frames = have.samples;
    const int latency =
        2 * frames + SquareWave::kLookahead + DeviceAudio::kSampleRate * ToneStream::kWakeSlackMs / 1000;
    shared->stream.setLatency(latency);
    std::unique_lock<std::mutex> lock(shared->mutex);
    if (shared->abandoned) {
      lock.unlock();
      SDL_CloseAudioDevice(device);
      SDL_Quit();
      return;
    }
    shared->device = device;
    shared->buffer_frames = frames;
    shared->state = DeviceState::Playing;
    std::fprintf(stderr, "tarvik: sound through %s, %d Hz, %d frames a buffer, %.1f ms ahead of the clock\n",
                 driver.c_str(), have.freq, frames, 1000.0 * latency / DeviceAudio::kSampleRate);
    SDL_PauseAudioDevice(device, 0);
    return;
  }
  SDL_Quit();
  std::lock_guard<std::mutex> guard(shared->mutex);
  // Once the program has finished, stderr is the user's terminal again: an
  // opener it left behind keeps its report to itself.
  if (!shared->finished) std::fprintf(stderr, "tarvik: no sound device:%s\n", failures.c_str());
  if (shared->state == DeviceState::Opening) shared->state = DeviceState::Failed;
}

std::string DeviceAudio::audioLogPath() {
  const std::string dir = DosServices::stateDirectory();
  if (!dir.empty() && DosServices::makeDirectories(dir)) return dir + "/audio.log";
  return "/tmp/tarvik-" + std::to_string(getuid()) + "-audio.log";
}

DeviceAudio::DeviceAudio(const Clock& clock, Options options)
    : shared_(std::make_shared<Shared>(clock, options.answer_timeout_ms)), log_path_(std::move(options.log_path)) {}

void DeviceAudio::start() {
  if (started_ || finished_) return;
  started_ = true;
  redirectStderr(log_path_.empty() ? audioLogPath() : log_path_);
  {
    std::lock_guard<std::mutex> guard(shared_->mutex);
    shared_->begun = SteadyClock::now();
  }
  opener_ = std::thread(runOpener, shared_);
}

DeviceAudio::~DeviceAudio() {
  if (!finished_) finish(-1);
}

void DeviceAudio::redirectStderr(const std::string& path) {
  UniqueFd log = openLogFile(path);
  if (!log) log.reset(open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (!log) return;
  std::fflush(stderr);
  saved_stderr_.reset(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3));
  dup2(log.get(), STDERR_FILENO);
}

void DeviceAudio::restoreStderr() {
  if (!saved_stderr_) return;
  std::fflush(stderr);
  dup2(saved_stderr_.get(), STDERR_FILENO);
  saved_stderr_.reset();
}

bool DeviceAudio::timedOut() {
  std::lock_guard<std::mutex> guard(shared_->mutex);
  if (started_ && shared_->state == DeviceState::Opening &&
      SteadyClock::now() - shared_->begun > std::chrono::milliseconds(shared_->answer_timeout_ms)) {
    shared_->abandoned = true;
    shared_->state = DeviceState::Failed;
  }
  return shared_->state == DeviceState::Failed;
}

void DeviceAudio::toneChanged(const ToneChange& change) {
  if (finished_ || timedOut()) return;
  shared_->stream.push(change);
}

void DeviceAudio::wokeLate(PitClocks late) {
  ++late_wakes_;
  latest_wake_ = std::max(latest_wake_, late);
}

std::string DeviceAudio::takeNotice() {
  if (!started_ || notice_told_ || !timedOut()) return {};
  notice_told_ = true;
  return "No sound device: playing silently.";
}

void DeviceAudio::finish(PitClocks when) {
  if (finished_.exchange(true)) return;
  timedOut();
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->finished = true;
  if (shared_->state == DeviceState::Opening) {
    shared_->abandoned = true;
    shared_->state = DeviceState::Failed;
  }
  if (shared_->state == DeviceState::Playing) {
    const SDL_AudioDeviceID device = shared_->device;
    const int frames = shared_->buffer_frames;
    lock.unlock();
    ToneStream& stream = shared_->stream;
    if (when >= 0 && stream.started()) {
      // Until the stream has rendered `when`, then as long again as the
      // device may hold in its buffers. A stalled device is not waited for.
      const std::int64_t target = stream.sampleFor(when) + SquareWave::kLookahead;
      const auto deadline = SteadyClock::now() + std::chrono::milliseconds(2000) +
                            std::chrono::milliseconds(1000 * (target - stream.rendered()) / kSampleRate);
      while (stream.rendered() < target && SteadyClock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2 * 1000 * frames / kSampleRate));
    }
    SDL_CloseAudioDevice(device);
    SDL_Quit();
    std::fprintf(stderr, "tarvik: at most %.1f ms between two callbacks, %d longer than 1.5 buffers of %.1f ms\n",
                 1000.0 * static_cast<double>(stream.longestCallbackGap()) / kPitClocksPerSecond,
                 stream.longCallbackGaps(), 1000.0 * frames / kSampleRate);
    if (stream.skipped() > 0) {
      std::fprintf(stderr, "tarvik: the device fell behind the clock; %.1f ms of silence skipped to catch up\n",
                   1000.0 * static_cast<double>(stream.skipped()) / kSampleRate);
    }
    if (const PitClocks drift = stream.driftFollowed(); drift != 0) {
      std::fprintf(stderr, "tarvik: the device's clock ran %s the system clock; rests moved the sound %.2f ms %s\n",
                   drift > 0 ? "ahead of" : "behind",
                   1000.0 * static_cast<double>(drift > 0 ? drift : -drift) / kPitClocksPerSecond,
                   drift > 0 ? "later" : "earlier");
    }
    const std::int64_t behind = stream.fallenBehind();
    if (behind > 2 * frames) {
      std::fprintf(stderr, "tarvik: the device ended %.1f ms behind the clock\n",
                   1000.0 * static_cast<double>(behind) / kSampleRate);
    }
    if (stream.lateChanges() > 0) {
      std::fprintf(stderr, "tarvik: %d changes came late, the latest by %.1f ms\n", stream.lateChanges(),
                   1000.0 * static_cast<double>(stream.latestLateness()) / kPitClocksPerSecond);
    }
    if (late_wakes_ > 0) {
      std::fprintf(stderr, "tarvik: the program woke late from %d waits, the latest by %.1f ms\n", late_wakes_,
                   1000.0 * static_cast<double>(latest_wake_) / kPitClocksPerSecond);
    }
    lock.lock();
    shared_->state = DeviceState::Closed;
  }
  const bool opener_done = !shared_->abandoned || shared_->state == DeviceState::Closed;
  lock.unlock();
  if (opener_.joinable()) {
    // An opener still stuck in the sound server is left to finish alone; it
    // holds its share of the state and closes whatever it opens.
    if (opener_done) {
      opener_.join();
    } else {
      opener_.detach();
    }
  }
  restoreStderr();
}

}  // namespace tarvik

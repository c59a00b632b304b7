#include "platform/audio_device.h"

#include <SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace tarvik {
namespace {

// Before the stream starts the changes only wait; far more than a start-up
// sends, and what is dropped (the oldest) has long been overtaken.
constexpr std::size_t kBacklog = 4096;
// A late change moves the stream this much further ahead than it needed.
constexpr PitClocks kLateMargin = 2 * kPitClocksPerSecond / 1000;
// Beyond two buffers and the step's look-ahead, room for the main flow and
// the tick thread waking late.
constexpr int kWakeSlackMs = 5;
// The device asks for buffers a little early or late, and the first ones in
// a burst: it has fallen behind only when it is this many buffers behind its
// best, and catching up leaves it the jitter's worth behind.
constexpr std::int64_t kBehindBuffers = 4;
constexpr std::int64_t kJitterBuffers = 2;
// Following the device's clock: steps of a quarter millisecond, each
// lengthening or shortening the rest that is playing, never a tone (a step
// inside a tone would move a joined change of pitch to another half cycle).
// A rest takes one step, and one more for each further 50 ms it lasts,
// three at most, so that none is off by as much as a millisecond.
constexpr PitClocks kDriftStep = kPitClocksPerSecond / 4000;  // 0.25 ms
constexpr PitClocks kStepEvery = kPitClocksPerSecond / 20;
constexpr int kMostStepsInARest = 3;
// The sound moves later as soon as the device runs ahead by two steps
// (callback jitter stays below), so changes keep coming in time; earlier
// only once it has fallen behind by a few milliseconds, since a server
// that merely asks for its buffers a little later for a while need not
// move the sound.
constexpr PitClocks kDriftAhead = 2 * kDriftStep;
constexpr PitClocks kDriftBehind = kPitClocksPerSecond * 3 / 1000;
// No step right after a change: a note joined to the next stops and starts
// again at one instant, and the two changes may come in different callbacks.
constexpr PitClocks kChangeSettle = kPitClocksPerSecond * kWakeSlackMs / 1000;

using SteadyClock = std::chrono::steady_clock;

}  // namespace

// ---------------------------------------------------------------- ToneStream

ToneStream::ToneStream(const Clock& clock, int sample_rate) : clock_(clock), wave_(sample_rate) {
  queue_.reserve(256);
  taken_.reserve(256);
}

void ToneStream::setLatency(int samples) { latency_samples_ = std::max(samples, 0); }

void ToneStream::push(const ToneChange& change) {
  std::lock_guard<std::mutex> guard(mutex_);
  // The main flow and the tick thread stamp their changes each on its own;
  // one may come a moment behind the other.
  const PitClocks when = std::max(change.when, last_when_);
  last_when_ = when;
  if (!started_.load() && queue_.size() >= kBacklog) {
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(queue_.size() / 2));
  }
  queue_.push_back(ToneChange{when, change.divisor});
}

void ToneStream::render(std::span<std::int16_t> out) {
  const int rate = wave_.sampleRate();
  const PitClocks now = clock_.now();
  if (!started_.load()) {
    start_time_ = now;
    shift_.store(SquareWave::timeOfSample(latency_samples_, rate) - start_time_);
    window_end_ = rate / 2;
    follow_from_ = rate;
    started_.store(true);
  } else if (wave_.position() >= rate) {
    // From the first second on: a server may take its time to get going.
    const PitClocks gap = now - last_callback_;
    if (gap > longest_gap_.load()) longest_gap_.store(gap);
    if (gap > SquareWave::timeOfSample(static_cast<std::int64_t>(out.size()) * 3 / 2, rate)) long_gaps_.fetch_add(1);
  }
  last_callback_ = now;
  // Samples the clock has run beyond what the device has asked for.
  const std::int64_t lag = SquareWave::sampleIndex(now - start_time_, rate) - wave_.position();
  if (lag < min_lag_.load()) min_lag_.store(lag);
  last_lag_.store(lag);
  // Stalls are measured from the device's recent best, so that a device
  // slower than the clock is followed, not taken for one that stalled.
  const std::int64_t recent_best = std::min(window_min_, previous_window_min_);
  if (wave_.position() >= window_end_) {
    previous_window_min_ = window_min_;
    window_min_ = lag;
    window_end_ = wave_.position() + rate / 2;
  } else {
    window_min_ = std::min(window_min_, lag);
  }
  // Never wait for a sender (it may be preempted holding the lock): what it
  // sends is due a latency later, and the next callback takes it.
  if (mutex_.try_lock()) {
    taken_.swap(queue_);
    mutex_.unlock();
  }
  PitClocks shift = shift_.load();
  for (const ToneChange& c : taken_) {
    PitClocks t = c.when + shift;
    // What was sent before the stream started is past: only where it left
    // the speaker counts. A later change that missed its sample is late.
    if (c.when >= start_time_ && t < wave_.openFrom()) {
      const PitClocks late = wave_.openFrom() - t;
      shift += late + kLateMargin;
      shift_.store(shift);
      // On the new shift like every change after it: a change due at the
      // same instant (a note joined to the next) stays joined.
      t = c.when + shift;
      late_count_.fetch_add(1);
      if (late > late_max_.load()) late_max_.store(late);
    }
    wave_.change(std::max<PitClocks>(t, 0), c.divisor);
    last_change_time_ = c.when;
    last_divisor_ = c.divisor;
    rest_steps_ = 0;
  }
  taken_.clear();
  // Behind by more than callback jitter and the first callbacks' burst: the
  // device lost time. Skipping the silence it owes brings the sound back to
  // its place after the clock.
  const auto frames = static_cast<std::int64_t>(out.size());
  const std::int64_t behind = lag - recent_best;
  if (behind > kBehindBuffers * frames) {
    const std::int64_t skip = std::min(behind - kJitterBuffers * frames, wave_.silenceAhead());
    if (skip > 0) {
      wave_.skipSilence(skip);
      skipped_.fetch_add(skip);
      // The device's lead after catching up is the one to keep.
      following_ = false;
      follow_from_ = wave_.position() + rate;
    }
  }
  followDrift(now, rate);
  wave_.render(out);
  rendered_.store(wave_.position());
}

void ToneStream::followDrift(PitClocks now, int rate) {
  // The device's lead over the clock as it is now, in clock time.
  const std::int64_t lead = -std::min(window_min_, previous_window_min_);
  const PitClocks lead_time = static_cast<PitClocks>(lead * kPitClocksPerSecond / rate);
  const PitClocks followed = drift_followed_.load();
  if (!following_) {
    if (wave_.position() < follow_from_) return;
    following_ = true;
    reference_lead_ = lead_time - followed;
  }
  const PitClocks lasted = now - last_change_time_;
  if (last_divisor_ != 0 || lasted < kChangeSettle) return;
  if (rest_steps_ >= std::min<PitClocks>(kMostStepsInARest, 1 + lasted / kStepEvery)) return;
  // How much further ahead the device asks than when following began,
  // beyond what the rests have followed (negative: behind).
  const PitClocks ahead = lead_time - reference_lead_ - followed;
  if (ahead > -kDriftBehind && ahead < kDriftAhead) return;
  const PitClocks step = ahead > 0 ? kDriftStep : -kDriftStep;
  shift_.store(shift_.load() + step);
  drift_followed_.store(followed + step);
  ++rest_steps_;
}

std::int64_t ToneStream::sampleFor(PitClocks when) const {
  if (!started_.load()) return -1;
  return SquareWave::sampleIndex(when + shift_.load(), wave_.sampleRate());
}

// --------------------------------------------------------------- DeviceAudio

namespace {

enum class DeviceState { Opening, Playing, Failed, Closed };

}  // namespace

struct DeviceAudio::Shared {
  Shared(const Clock& clock, int timeout_ms) : stream(clock, kSampleRate), answer_timeout_ms(timeout_ms) {}

  ToneStream stream;
  const int answer_timeout_ms;
  SteadyClock::time_point begun = SteadyClock::now();

  std::mutex mutex;
  std::condition_variable changed;
  DeviceState state = DeviceState::Opening;
  bool abandoned = false;  // nobody waits for the opener any more
  SDL_AudioDeviceID device = 0;
  std::string driver;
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
    const int latency = 2 * frames + SquareWave::kLookahead + DeviceAudio::kSampleRate * kWakeSlackMs / 1000;
    shared->stream.setLatency(latency);
    std::unique_lock<std::mutex> lock(shared->mutex);
    if (shared->abandoned) {
      lock.unlock();
      SDL_CloseAudioDevice(device);
      SDL_Quit();
      return;
    }
    shared->device = device;
    shared->driver = driver;
    shared->buffer_frames = frames;
    shared->state = DeviceState::Playing;
    std::fprintf(stderr, "tarvik: sound through %s, %d Hz, %d frames a buffer, %.1f ms ahead of the clock\n",
                 driver.c_str(), have.freq, frames, 1000.0 * latency / DeviceAudio::kSampleRate);
    SDL_PauseAudioDevice(device, 0);
    lock.unlock();
    shared->changed.notify_all();
    return;
  }
  std::fprintf(stderr, "tarvik: no sound device:%s\n", failures.c_str());
  SDL_Quit();
  {
    std::lock_guard<std::mutex> guard(shared->mutex);
    if (shared->state == DeviceState::Opening) shared->state = DeviceState::Failed;
  }
  shared->changed.notify_all();
}

namespace {

bool makeDirectories(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

std::string DeviceAudio::audioLogPath() {
  std::string dir;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
    dir = std::string(state) + "/tarvik";
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/' && home[1] != '\0') {
    dir = std::string(home) + "/.local/state/tarvik";
  }
  if (!dir.empty() && makeDirectories(dir)) return dir + "/audio.log";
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
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  std::fflush(stderr);
  saved_stderr_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  dup2(fd, STDERR_FILENO);
  close(fd);
}

void DeviceAudio::restoreStderr() {
  if (saved_stderr_ < 0) return;
  std::fflush(stderr);
  dup2(saved_stderr_, STDERR_FILENO);
  close(saved_stderr_);
  saved_stderr_ = -1;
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

bool DeviceAudio::waitUntilOpen(int timeout_ms) {
  {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->changed.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                              [&] { return shared_->state != DeviceState::Opening; });
  }
  timedOut();
  std::lock_guard<std::mutex> guard(shared_->mutex);
  return shared_->state == DeviceState::Playing;
}

std::string DeviceAudio::driverName() const {
  std::lock_guard<std::mutex> guard(shared_->mutex);
  return shared_->state == DeviceState::Playing ? shared_->driver : std::string();
}

int DeviceAudio::latencySamples() const { return shared_->stream.latencySamples(); }

void DeviceAudio::finish(PitClocks when) {
  if (finished_) return;
  finished_ = true;
  timedOut();
  std::unique_lock<std::mutex> lock(shared_->mutex);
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

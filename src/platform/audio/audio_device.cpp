#include "platform/audio/audio_device.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <utility>

#include "platform/pc/dos_services.h"
#include "platform/file_system.h"
#include "platform/audio/playback_device.h"
#include "platform/scope_guard.h"
#include "platform/audio/tone_stream.h"

namespace tarvik {
namespace {

using SteadyClock = std::chrono::steady_clock;

enum class DeviceState { Opening, Playing, Failed, Closed };

// How long the end of the program waits for the opener's attempt at a driver.
constexpr int kAttemptWaitMs = 1000;
// How long a device that ran dry keeps its buffers, waiting for a rest to
// grow them in.
constexpr int kRestWaitMs = 2000;
// A device that has not asked for sound this long has stopped (far beyond
// its largest buffers and the longest stalls of a busy machine); at the end
// it is not waited for, and while playing it is given up after four times
// as long (its server gone).
constexpr int kStalledMs = 500;
constexpr int kLostMs = 4 * kStalledMs;
// Silent this long after the last change, the device pauses until the next
// one: a server's stream otherwise wakes the program a hundred times a
// second and more for silence. Long enough that the rests of a song seldom
// reach it, and each pause ends with a fresh tie of clock to stream.
constexpr PitClocks kQuietBeforePause = kPitClocksPerSecond * 3 / 2;

// How long the stream's count of rendered samples has stood still: a device
// keeps asking for sound, silence too, while it plays.
class ProgressWatch {
 public:
  // Whether `rendered` has not moved for `limit`.
  bool stalled(std::int64_t rendered, int limit_ms) {
    const auto now = SteadyClock::now();
    if (rendered != seen_) {
      seen_ = rendered;
      moved_ = now;
    }
    return now - moved_ > std::chrono::milliseconds(limit_ms);
  }
  // From now on, as if it had just moved.
  void restart() { moved_ = SteadyClock::now(); }

 private:
  std::int64_t seen_ = -1;
  SteadyClock::time_point moved_ = SteadyClock::now();
};

}  // namespace

struct DeviceAudio::Shared {
  Shared(const Clock& clock, const Options& options)
      : stream(clock, kSampleRate),
        answer_timeout_ms(options.answer_timeout_ms),
        drivers(options.drivers),
        make_device(options.make_device != nullptr ? options.make_device : PlaybackDevice::create) {}

  // Owns its time origin: an opener left behind at the end may still
  // render into it after the program's clock is gone.
  ToneStream stream;
  const int answer_timeout_ms;
  const std::vector<std::string> drivers;
  const DeviceMaker make_device;
  SteadyClock::time_point begun = SteadyClock::now();

  std::mutex mutex;
  std::condition_variable wake;  // the keeper's: finishing, or time to look
  DeviceState state = DeviceState::Opening;
  bool abandoned = false;  // nobody waits for the opener any more
  bool finishing = false;  // the keeper is to hand the device over
  bool keeper_done = false;
  bool finished = false;    // stderr is the user's again: no more reports
  bool attempting = false;  // the opener is inside a driver, which may print
  std::unique_ptr<PlaybackDevice> device;
  bool priority_raised = false;  // the callback thread's own
  // The keeper has paused the device at rest (or is about to): a change
  // sent now asks for it back.
  std::atomic<bool> paused{false};
  bool resume_wanted = false;
};

namespace {

// Real-time scheduling for the callback thread where the system allows it
// (a desktop's own service for it is often missing): buffers
// of 5-20 ms leave no room for a busy machine's delays. Otherwise the
// ordinary priority stays.
void raiseCallbackPriority() {
  int policy = SCHED_OTHER;
  sched_param param{};
  // A driver that calls back on a real-time thread of its own keeps it.
  if (pthread_getschedparam(pthread_self(), &policy, &param) == 0 && policy != SCHED_OTHER) return;
  param.sched_priority = std::min(10, sched_get_priority_max(SCHED_RR));
  pthread_setschedparam(pthread_self(), SCHED_RR, &param);
}

std::vector<std::string> driverOrder() {
  // The drivers the user names, in that order; the older name of the
  // variable still counts.
  std::vector<std::string> order;
  const char* named = std::getenv("TARVIK_AUDIO_DRIVER");
  if (named == nullptr || *named == '\0') named = std::getenv("SDL_AUDIODRIVER");
  if (named != nullptr && *named != '\0') {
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

// How many frames a buffer holds: few at first, for sound soon after the
// key (the program plays one or two buffers ahead of the clock), and more
// once the device has run dry. PulseAudio tells of an underrun; for ALSA
// and PipeWire the stream's own signs stand for one: a callback
// kept waiting for one and a half buffers, or silence skipped to catch up.
struct BufferPlan {
  int first;
  int grown;
};

// PipeWire gives a client no more than its cycle to answer in: 5 ms cycles
// keep up on a quiet machine, but a virtual machine whose processors are
// taken away for a few milliseconds now and then misses one about once a
// minute, and 10 ms ones too; 21 ms ones hold there. PulseAudio, asked
// natively, keeps a latency target filled and asks for an eighth of it at a
// time, so a callback may come most of the target late; there the
// server's requests now and then come 50 to 85 ms apart, which only the
// larger target bridges. ALSA underruns below about 20 ms.
BufferPlan bufferPlanFor(const std::string& driver) {
  if (driver == "pipewire") return {256, 1024};
  if (driver == "pulseaudio") {
    // PulseAudio's own variable fixes the latency for every client of
    // its library; the user's choice stands.
    const char* fixed = std::getenv("PULSE_LATENCY_MSEC");
    return {1536, fixed != nullptr && *fixed != '\0' ? 0 : 4096};
  }
  return {1024, 2048};
}

// How far ahead of the clock the stream plays: as far as the device asks
// ahead of what it plays, the step's look-ahead, and room for waking late.
int latencyFor(const std::string& driver, int frames) {
  return PlaybackDevice::framesAhead(driver, frames) + SquareWave::kLookahead + DeviceAudio::kSampleRate * ToneStream::kWakeSlackMs / 1000;
}

// The server's word where it gives one: the stream's signs of a late
// callback are no underrun where the server asks for small parts of a
// larger target.
bool ranDry(const PlaybackDevice& device, const ToneStream& stream) {
  return device.reportsUnderruns() ? device.underruns() > 0 : stream.ranDry();
}

double millisecondsOf(int samples) { return 1000.0 * samples / DeviceAudio::kSampleRate; }

void reportGrowth(int old_frames, int frames, int latency) {
  std::fprintf(stderr, "tarvik: the device ran dry with %d frames a buffer; now %d, %.1f ms ahead of the clock\n",
               old_frames, frames, millisecondsOf(latency));
}

}  // namespace

void DeviceAudio::renderInto(void* userdata, std::span<std::int16_t> out) {
  auto* shared = static_cast<Shared*>(userdata);
  if (!shared->priority_raised) {
    raiseCallbackPriority();
    shared->priority_raised = true;
  }
  shared->stream.render(out);
}

void DeviceAudio::runOpener(const std::shared_ptr<Shared>& shared) {
  // Signals belong to the main flow.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);

  std::string failures;
  int grown_frames = -1;  // set once a device plays
  for (const std::string& driver : shared->drivers.empty() ? driverOrder() : shared->drivers) {
    {
      // Once the program has given stderr back, a further driver would
      // print its library's complaints onto the user's terminal.
      std::lock_guard<std::mutex> guard(shared->mutex);
      if (shared->abandoned) break;
      shared->attempting = true;
    }
    const ScopeGuard attempt_end([&shared] {
      std::lock_guard<std::mutex> guard(shared->mutex);
      shared->attempting = false;
      shared->wake.notify_all();
    });
    const BufferPlan plan = bufferPlanFor(driver);
    // PipeWire calls back as soon as the stream is open.
    shared->stream.setLatency(latencyFor(driver, plan.first));
    std::unique_ptr<PlaybackDevice> device = shared->make_device(driver, kSampleRate, renderInto, shared.get());
    std::string why;
    if (!device) {
      failures += "\n  " + driver + ": not a driver this build speaks";
      continue;
    }
    if (!device->open(plan.first, &why)) {
      failures += "\n  " + driver + ": " + why;
      continue;
    }
    const int latency = latencyFor(driver, device->frames());
    shared->stream.setLatency(latency);
    std::unique_lock<std::mutex> lock(shared->mutex);
    if (shared->abandoned) {
      lock.unlock();
      device.reset();
      return;
    }
    std::fprintf(stderr, "tarvik: sound through %s, %d Hz, %d frames a buffer, %.1f ms ahead of the clock\n",
                 driver.c_str(), DeviceAudio::kSampleRate, device->frames(), millisecondsOf(latency));
    shared->device = std::move(device);
    shared->state = DeviceState::Playing;
    shared->device->play();
    lock.unlock();
    grown_frames = plan.grown;
    break;
  }
  if (grown_frames >= 0) {
    keepDevice(shared, grown_frames);
    return;
  }
  std::lock_guard<std::mutex> guard(shared->mutex);
  // Once the program has finished, stderr is the user's terminal again: an
  // opener it left behind keeps its report to itself.
  if (!shared->finished) std::fprintf(stderr, "tarvik: no sound device:%s\n", failures.c_str());
  if (shared->state == DeviceState::Opening) shared->state = DeviceState::Failed;
}

void DeviceAudio::keepDevice(const std::shared_ptr<Shared>& shared, int grown_frames) {
  std::unique_lock<std::mutex> lock(shared->mutex);
  bool grown = false;
  // A device that has stopped asking for sound is given up.
  ProgressWatch progress;
  while (!shared->finishing) {
    if (shared->paused.load()) {
      // At rest nothing needs looking at until the next change.
      shared->wake.wait(lock, [&shared] { return shared->finishing || shared->resume_wanted; });
      if (shared->finishing) continue;
      resumeDevice(*shared, lock);
      progress.restart();
      continue;
    }
    shared->wake.wait_for(lock, std::chrono::milliseconds(50));
    if (shared->finishing) continue;
    if (!shared->stream.started()) {
      progress.restart();
    } else if (progress.stalled(shared->stream.rendered(), kLostMs)) {
      giveUpDevice(*shared, lock);
      break;
    }
    if (pauseAtRest(*shared, lock)) continue;
    if (grown || !ranDry(*shared->device, shared->stream)) continue;
    // Once: a device that runs dry with the larger buffers too is kept,
    // rather than opened again and again.
    grown = true;
    if (grown_frames > shared->device->frames() && !growInPlace(*shared, lock, grown_frames) &&
        (shared->finishing || !openLarger(shared, lock, grown_frames))) {
      break;
    }
    progress.restart();  // growing took its time
  }
  if (shared->abandoned && shared->device) {
    // finish() gave up waiting: the device is the keeper's to close.
    std::unique_ptr<PlaybackDevice> device = std::move(shared->device);
    lock.unlock();
    device.reset();
    lock.lock();
  }
  shared->keeper_done = true;
  shared->wake.notify_all();
}

bool DeviceAudio::pauseAtRest(Shared& shared, std::unique_lock<std::mutex>& lock) {
  if (!shared.device->pausable() || !shared.stream.quietFor(kQuietBeforePause)) return false;
  shared.resume_wanted = false;
  shared.paused.store(true);
  // A change sent from here on finds the flag and asks for the device back;
  // one sent before shows in the stream now.
  if (!shared.stream.quietFor(kQuietBeforePause)) {
    shared.paused.store(false);
    return false;
  }
  shared.stream.pauseAtRest();
  PlaybackDevice* device = shared.device.get();
  // Only the keeper touches the device until it is done.
  lock.unlock();
  device->pause();
  lock.lock();
  return true;
}

void DeviceAudio::resumeDevice(Shared& shared, std::unique_lock<std::mutex>& lock) {
  shared.resume_wanted = false;
  shared.stream.resumeAfterRest();
  PlaybackDevice* device = shared.device.get();
  lock.unlock();
  device->resume();
  lock.lock();
  shared.paused.store(false);
}

void DeviceAudio::giveUpDevice(Shared& shared, std::unique_lock<std::mutex>& lock) {
  // The rest plays silently, and the user is told at the next key wait.
  shared.state = DeviceState::Failed;
  if (!shared.finished) std::fprintf(stderr, "tarvik: the device stopped asking for sound; playing silently\n");
  std::unique_ptr<PlaybackDevice> device = std::move(shared.device);
  lock.unlock();
  device.reset();
  lock.lock();
}

bool DeviceAudio::growInPlace(Shared& shared, std::unique_lock<std::mutex>& lock, int grown_frames) {
  PlaybackDevice* playing = shared.device.get();
  if (!playing->resizable()) return false;
  // The server takes a new latency while playing: the sound goes on without
  // a gap, later by what the larger buffers need, in a rest if one comes
  // soon, so that the rest is drawn out, not a tone. The callback must not
  // signal, so the keeper looks.
  for (int waited = 0; waited < kRestWaitMs && !shared.finishing && !shared.stream.resting(); waited += 5) {
    shared.wake.wait_for(lock, std::chrono::milliseconds(5));
  }
  if (shared.finishing) return false;
  const std::string driver = playing->driver();
  const int old_frames = playing->frames();
  // Only the keeper touches the device until it is done.
  lock.unlock();
  shared.stream.restartOnNewDevice(latencyFor(driver, grown_frames));
  std::string refused;
  const bool resized = playing->resize(grown_frames, &refused);
  lock.lock();
  if (resized && !shared.finished) reportGrowth(old_frames, playing->frames(), latencyFor(driver, grown_frames));
  return resized;
}

bool DeviceAudio::openLarger(const std::shared_ptr<Shared>& shared, std::unique_lock<std::mutex>& lock,
                             int grown_frames) {
  std::unique_ptr<PlaybackDevice> old = std::move(shared->device);
  const std::string driver = old->driver();
  const int old_frames = old->frames();
  lock.unlock();
  old.reset();
  shared->priority_raised = false;  // the new device calls back on a thread of its own
  std::unique_ptr<PlaybackDevice> device = shared->make_device(driver, kSampleRate, renderInto, shared.get());
  std::string why;
  bool opened = false;
  for (const int frames : {grown_frames, old_frames}) {
    shared->stream.restartOnNewDevice(latencyFor(driver, frames));
    if ((opened = device->open(frames, &why))) break;
  }
  // ALSA may give other buffers than asked for; it calls back only after play().
  if (opened) shared->stream.restartOnNewDevice(latencyFor(driver, device->frames()));
  lock.lock();
  if (!opened) {
    shared->state = DeviceState::Failed;
    if (!shared->finished) std::fprintf(stderr, "tarvik: the sound device did not open again: %s\n", why.c_str());
    return false;
  }
  shared->device = std::move(device);
  if (shared->abandoned) return false;
  if (!shared->finished) {
    reportGrowth(old_frames, shared->device->frames(), latencyFor(driver, shared->device->frames()));
  }
  shared->device->play();
  return true;
}

std::string DeviceAudio::audioLogPath() {
  const std::string dir = DosServices::stateDirectory();
  if (!dir.empty() && DosServices::makeDirectories(dir)) return dir + "/audio.log";
  return "/tmp/tarvik-" + std::to_string(getuid()) + "-audio.log";
}

DeviceAudio::DeviceAudio(const Clock& clock, Options options)
    : shared_(std::make_shared<Shared>(clock, options)), log_path_(std::move(options.log_path)) {}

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
  if (!finished_) finish(PitClocks{-1});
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
  // After the push: a keeper pausing the device meanwhile sees the change
  // in the stream, or this sees its flag.
  if (shared_->paused.load()) {
    std::lock_guard<std::mutex> guard(shared_->mutex);
    shared_->resume_wanted = true;
    shared_->wake.notify_all();
  }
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
  shared_->finishing = true;
  shared_->wake.notify_all();
  if (shared_->state == DeviceState::Opening) {
    shared_->abandoned = true;
    shared_->state = DeviceState::Failed;
    // A driver the opener is trying may still print (ALSA does, on a
    // machine without a card): stderr goes back once it is done, unless it
    // hangs in a sound server.
    shared_->wake.wait_for(lock, std::chrono::milliseconds(kAttemptWaitMs), [this] { return !shared_->attempting; });
  }
  if (shared_->state == DeviceState::Playing &&
      !shared_->wake.wait_for(lock, std::chrono::milliseconds(std::max(shared_->answer_timeout_ms, 1000)),
                              [this] { return shared_->keeper_done; })) {
    // Stuck opening the device again: the keeper closes what it opens.
    shared_->abandoned = true;
    shared_->state = DeviceState::Failed;
  }
  shared_->finished = true;
  if (shared_->state == DeviceState::Playing) {
    std::unique_ptr<PlaybackDevice> device = std::move(shared_->device);
    const int frames = device->frames();
    const bool told = device->reportsUnderruns();
    const bool paused = shared_->paused.load();
    lock.unlock();
    ToneStream& stream = shared_->stream;
    // Paused at rest, the device has played all there is, unless a change
    // came since.
    bool at_rest = paused;
    if (paused && stream.changesWaiting()) {
      at_rest = false;
      stream.resumeAfterRest();
      device->resume();
      for (int waited = 0; waited < kStalledMs && stream.resumePending(); waited += 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    if (when >= PitClocks{0} && stream.started() && !at_rest) {
      // Until the stream has rendered `when`, then as long again as the
      // device may hold in its buffers. A device that has stopped asking
      // (its server gone) is not waited for.
      const std::int64_t target = stream.sampleFor(when) + SquareWave::kLookahead;
      const auto deadline = SteadyClock::now() + std::chrono::milliseconds(2000) +
                            std::chrono::milliseconds(1000 * (target - stream.rendered()) / kSampleRate);
      ProgressWatch progress;
      while (stream.rendered() < target && SteadyClock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (const std::int64_t rendered = stream.rendered(); progress.stalled(rendered, kStalledMs)) {
          std::fprintf(stderr, "tarvik: the device stopped asking for sound %.1f s before the end\n",
                       static_cast<double>(target - rendered) / kSampleRate);
          break;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2 * 1000 * frames / kSampleRate));
    }
    const int underruns = device->underruns();
    device.reset();
    const double longest_gap_ms = 1000.0 * static_cast<double>(stream.longestCallbackGap().count()) / kPitClocksPerSecond.count();
    if (told) {
      // The server asks for parts of its target: only its word on underruns counts.
      std::fprintf(stderr, "tarvik: at most %.1f ms between two callbacks for a target of %.1f ms, %d underruns\n",
                   longest_gap_ms, 1000.0 * frames / kSampleRate, underruns);
    } else {
      std::fprintf(stderr, "tarvik: at most %.1f ms between two callbacks, %d longer than 1.5 buffers of %.1f ms\n",
                   longest_gap_ms, stream.longCallbackGaps(), 1000.0 * frames / kSampleRate);
    }
    if (stream.skipped() > 0) {
      std::fprintf(stderr, "tarvik: the device fell behind the clock; %.1f ms of silence skipped to catch up\n",
                   1000.0 * static_cast<double>(stream.skipped()) / kSampleRate);
    }
    if (const PitClocks drift = stream.driftFollowed(); drift != PitClocks{0}) {
      std::fprintf(stderr, "tarvik: the device's clock ran %s the system clock; rests moved the sound %.2f ms %s\n",
                   drift > PitClocks{0} ? "ahead of" : "behind",
                   1000.0 * static_cast<double>((drift > PitClocks{0} ? drift : -drift).count()) / kPitClocksPerSecond.count(),
                   drift > PitClocks{0} ? "later" : "earlier");
    }
    const std::int64_t behind = stream.fallenBehind();
    if (behind > 2 * frames) {
      std::fprintf(stderr, "tarvik: the device ended %.1f ms behind the clock\n",
                   1000.0 * static_cast<double>(behind) / kSampleRate);
    }
    if (stream.lateChanges() > 0) {
      std::fprintf(stderr, "tarvik: %d changes came late, the latest by %.1f ms\n", stream.lateChanges(),
                   1000.0 * static_cast<double>(stream.latestLateness().count()) / kPitClocksPerSecond.count());
    }
    if (late_wakes_ > 0) {
      std::fprintf(stderr, "tarvik: the program woke late from %d waits, the latest by %.1f ms\n", late_wakes_,
                   1000.0 * static_cast<double>(latest_wake_.count()) / kPitClocksPerSecond.count());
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

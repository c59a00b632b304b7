/*
 * Works out the tick count from the clock on demand, and fires the tick hook once for every tick
 * that falls due while one is set. fired_ numbers the last tick fired or skipped, and the next
 * firing time follows from it. A virtual clock calls fireAlarm, while a real one is followed by
 * runThread; both end in fireLocked under lock_. wake_mutex_ only guards the thread's rest.
 */
#include "platform/pc/timer_tick.h"

#include <csignal>
#include <ctime>

#include "platform/pc/speaker.h"

namespace tarvik {

TimerTick::TimerTick(Clock& clock, InterruptVectors& vectors, std::uint32_t ticks_at_start)
    : clock_(clock), vectors_(vectors), ticks_at_start_(ticks_at_start % kTicksPerDay) {
  // A hook may have been set before this object existed, so its state is read here and not left to
  // a later change.
  hooked_ = vectors_.installed(Vector::TimerTick);
  vectors_.watchTickHook(this);
}

TimerTick::~TimerTick() {
  stop();
  vectors_.watchTickHook(nullptr);
}

std::uint32_t TimerTick::ticksSinceMidnightNow() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  const std::int64_t seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return static_cast<std::uint32_t>(seconds * kTickDenominator / 65536 % kTicksPerDay);
}

std::int64_t TimerTick::ticksElapsed(PitClocks t) const {
  // The product is formed in 128 bits so that a long running time cannot overflow it. The division
  // drops the fraction: a tick counts once it is complete.
  return static_cast<std::int64_t>((static_cast<__int128>(t.count()) * kTickDenominator) / kTickNumerator);
}

std::uint32_t TimerTick::biosTicks() const {
  // One tick after 0x1800AF the count is 0 again.
  return static_cast<std::uint32_t>((ticks_at_start_ + ticksElapsed(clock_.now())) % kTicksPerDay);
}

PitClocks TimerTick::nextTickTime() const { return tickStart(fired_.load() + 1); }

PitClocks TimerTick::nextAlarmTime() const { return running_ && hooked_ ? nextTickTime() : kForever; }

void TimerTick::tickHookChanged(bool installed) {
  {
    // Changing hooked_ under this mutex keeps the thread from missing the wake-up between its test
    // and its sleep.
    std::lock_guard<std::mutex> guard(wake_mutex_);
    // Waking from rest: the next tick is the clock's next, none owed.
    if (installed && !hooked_) fired_ = ticksElapsed(clock_.now());
    hooked_ = installed;
  }
  wake_.notify_one();
}

void TimerTick::setSpeaker(Speaker* speaker) {
  std::lock_guard<std::mutex> guard(lock_);
  speaker_ = speaker;
}

void TimerTick::fireAlarm() {
  std::lock_guard<std::mutex> guard(lock_);
  fireLocked();
}

void TimerTick::fireLocked() {
  // Counted before the hook runs, so nextTickTime already names the following tick. Only one is
  // added per call, so a late thread makes up missed ticks one by one.
  const std::int64_t n = fired_.fetch_add(1) + 1;
  const Speaker::InterruptScope speaker_held(speaker_, tickStart(n));
  vectors_.call(Vector::TimerTick);
}

void TimerTick::start() {
  if (running_.exchange(true)) return;
  fired_ = ticksElapsed(clock_.now());
  if (clock_.isVirtual()) {
    clock_.setAlarm(this);
    return;
  }
  thread_ = std::thread([this] { runThread(); });
}

void TimerTick::stop() {
  {
    std::lock_guard<std::mutex> guard(wake_mutex_);
    if (!running_.exchange(false)) return;
  }
  wake_.notify_one();
  if (clock_.isVirtual()) {
    clock_.setAlarm(nullptr);
    return;
  }
  // Waits for a running handler to finish. The caller must not hold interruptLock() here: the
  // thread may need it before it can end.
  if (thread_.joinable()) thread_.join();
}

void TimerTick::runThread() {
  // Signals belong to the main flow, which turns them into a Ctrl-Break.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(wake_mutex_);
      wake_.wait(lock, [this] { return !running_ || hooked_; });
    }
    if (!running_) break;
    const PitClocks next = nextTickTime();
    while (running_ && clock_.now() < next) clock_.sleepUntil(next);
    if (!running_) break;
    std::lock_guard<std::mutex> guard(lock_);
    // A hook set after a rest while this thread slept counts from the
    // clock's tick: sleep again for that one.
    if (nextTickTime() != next) continue;
    fireLocked();
  }
}

}  // namespace tarvik

#include "platform/pc/clock.h"

#include <cerrno>
#include <ctime>

namespace tarvik {
namespace {

std::int64_t monotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

PitClocks TimeOrigin::now() const {
  if (count_) return count_->load();
  // 1,190,000 / 1e9 = 119 / 100,000.
  return PitClocks{(monotonicNanoseconds() - origin_ns_) * 119 / 100'000};
}

RealClock::RealClock() : origin_ns_(monotonicNanoseconds()) {}

PitClocks RealClock::now() const { return origin().now(); }

void RealClock::sleepUntil(PitClocks when) {
  if (when == kForever) return;  // nobody waits for ever on a clock
  // when * 100000 / 119 ns, rounded up so that now() >= when afterwards.
  const std::int64_t target_ns = origin_ns_ + (when.count() * 100'000 + 118) / 119;
  timespec ts{};
  ts.tv_sec = target_ns / 1'000'000'000;
  ts.tv_nsec = target_ns % 1'000'000'000;
  // EINTR returns to the caller, which checks for a pending break and loops.
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

void VirtualClock::sleepUntil(PitClocks when) {
  if (when == kForever) return;
  while (alarm_ != nullptr) {
    const PitClocks alarm_time = alarm_->nextAlarmTime();
    if (alarm_time > when) break;
    if (alarm_time > now()) moveTo(alarm_time);
    alarm_->fireAlarm();
  }
  if (when > now()) moveTo(when);
}

}  // namespace tarvik

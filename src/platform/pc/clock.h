#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/pit_time.h"

namespace tarvik {

// Something that must happen at set times while the program waits: the
// 18.2 Hz tick. On the virtual clock it runs inside waitUntil, in time order.
class ClockAlarm {
 public:
  virtual ~ClockAlarm() = default;
  virtual PitClocks nextAlarmTime() const = 0;
  virtual void fireAlarm() = 0;
};

// Told before the main flow waits: the screen is shown then.
class WaitObserver {
 public:
  virtual ~WaitObserver() = default;
  virtual void beforeWait(PitClocks until) = 0;
};

// What may end a wait early (a playing note, which a key cuts short): asked
// before the wait and each time it wakes, and its sleep wakes when input
// arrives.
class WaitCut {
 public:
  virtual ~WaitCut() = default;
  virtual bool cutNow() = 0;
  virtual void sleepUntil(PitClocks when) = 0;
};

// Where a clock's time is read from, held by value: a thread that may
// outlive the clock (a sound device's, still opening when the program ends)
// reads the same now() from its own copy, never through the clock.
class TimeOrigin {
 public:
  // The monotonic clock, counted from `origin_ns`.
  static TimeOrigin monotonic(std::int64_t origin_ns) { return TimeOrigin(origin_ns, nullptr); }
  // A count of clocks its owner moves on.
  static TimeOrigin counted(std::shared_ptr<const std::atomic<PitClocks>> count) {
    return TimeOrigin(0, std::move(count));
  }
  PitClocks now() const;

 private:
  TimeOrigin(std::int64_t origin_ns, std::shared_ptr<const std::atomic<PitClocks>> count)
      : origin_ns_(origin_ns), count_(std::move(count)) {}

  std::int64_t origin_ns_;
  std::shared_ptr<const std::atomic<PitClocks>> count_;
};

// The one clock all waiting goes through.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual PitClocks now() const = 0;
  // What now() reads, for a holder that may outlive this clock.
  virtual TimeOrigin origin() const = 0;
  // Returns once now() >= when (at once, and exactly at `when`, on the virtual
  // clock). On the real clock a signal may end the wait early; callers loop.
  // Only the main flow calls this; other threads use sleepUntil.
  void waitUntil(PitClocks when) {
    if (observer_ != nullptr) observer_->beforeWait(when);
    sleepUntil(when);
  }
  // Tells the observer without waiting: the main flow is about to block on
  // something other than the clock (the keyboard) until `until`.
  void announceWait(PitClocks until) {
    if (observer_ != nullptr) observer_->beforeWait(until);
  }
  virtual void sleepUntil(PitClocks when) = 0;
  void setWaitObserver(WaitObserver* observer) { observer_ = observer; }
  virtual bool isVirtual() const = 0;
  // The virtual clock fires this alarm itself; the real clock ignores it
  // (a real-time thread drives the tick there).
  virtual void setAlarm(ClockAlarm* alarm) = 0;

 private:
  WaitObserver* observer_ = nullptr;
};

// Monotonic wall time, counted from construction.
class RealClock final : public Clock {
 public:
  RealClock();
  PitClocks now() const override;
  TimeOrigin origin() const override { return TimeOrigin::monotonic(origin_ns_); }
  void sleepUntil(PitClocks when) override;
  bool isVirtual() const override { return false; }
  void setAlarm(ClockAlarm*) override {}

 private:
  std::int64_t origin_ns_;
};

// Tests and rendering: every wait returns at once and moves time on exactly.
class VirtualClock final : public Clock {
 public:
  PitClocks now() const override { return now_->load(); }
  TimeOrigin origin() const override { return TimeOrigin::counted(now_); }
  void sleepUntil(PitClocks when) override;
  bool isVirtual() const override { return true; }
  void setAlarm(ClockAlarm* alarm) override { alarm_ = alarm; }
  void advance(PitClocks by) { waitUntil(now() + by); }

 private:
  void moveTo(PitClocks t) { now_->store(t); }

  // Shared with the origins handed out; only the main flow moves it.
  std::shared_ptr<std::atomic<PitClocks>> now_ = std::make_shared<std::atomic<PitClocks>>(PitClocks{0});
  ClockAlarm* alarm_ = nullptr;
};

}  // namespace tarvik

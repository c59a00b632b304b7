#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/pc/clock.h"
#include "platform/pc/interrupt_vectors.h"

namespace tarvik {

// The PC's 18.2 Hz timer tick: the BIOS tick count since midnight
// (interrupt 1Ah) and the user tick hook (interrupt 1Ch). The hook runs as
// if interrupts were off: under interruptLock(), which the main flow takes
// whenever it touches what a tick handler shares with it.
//
// Nothing but the hook needs the tick to fire: the count is worked out from
// the clock whenever it is read. So while the hook is empty the tick rests
// (its thread sleeps, the virtual clock sets no alarm), and when a hook is
// set it counts on from the tick the clock has reached, as if it had never
// stopped.
class Speaker;

class TimerTick final : public ClockAlarm, private TickHookWatcher {
 public:
  // `ticks_at_start` is the tick count since midnight at the clock's zero.
  TimerTick(Clock& clock, InterruptVectors& vectors, std::uint32_t ticks_at_start);
  ~TimerTick() override;
  TimerTick(const TimerTick&) = delete;
  TimerTick& operator=(const TimerTick&) = delete;

  // Starts firing the hook: on the virtual clock as its alarm, on the real
  // clock from a thread of its own.
  void start();
  void stop();

  // Interrupt 1Ah function 0: ticks since midnight, starting again at 0.
  std::uint32_t biosTicks() const;
  // Time of the next tick the hook will see.
  PitClocks nextTickTime() const;
  std::mutex& interruptLock() { return lock_; }
  // Port writes of the hook are stamped at the tick's own time.
  void setSpeaker(Speaker* speaker);

  // Ticks in a day, as the BIOS counts them (0x1800B0).
  static constexpr std::uint32_t kTicksPerDay = 0x1800B0;
  static std::uint32_t ticksSinceMidnightNow();

  // kForever while the tick rests.
  PitClocks nextAlarmTime() const override;
  void fireAlarm() override;

 private:
  std::int64_t ticksElapsed(PitClocks t) const;
  void runThread();
  void fireLocked();  // under lock_
  void tickHookChanged(bool installed) override;

  Clock& clock_;
  InterruptVectors& vectors_;
  std::uint32_t ticks_at_start_;
  std::atomic<std::int64_t> fired_{0};
  std::mutex lock_;
  std::atomic<bool> running_{false};
  std::atomic<bool> hooked_{false};
  std::mutex wake_mutex_;  // with wake_: the resting thread waits for a hook
  std::condition_variable wake_;
  std::thread thread_;
  Speaker* speaker_ = nullptr;  // under lock_
};

}  // namespace tarvik

#pragma once

#include <atomic>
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
class Speaker;

class TimerTick final : public ClockAlarm {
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

  PitClocks nextAlarmTime() const override;
  void fireAlarm() override;

 private:
  std::int64_t ticksElapsed(PitClocks t) const;
  void runThread();

  Clock& clock_;
  InterruptVectors& vectors_;
  std::uint32_t ticks_at_start_;
  std::atomic<std::int64_t> fired_{0};
  std::mutex lock_;
  std::atomic<bool> running_{false};
  std::thread thread_;
  Speaker* speaker_ = nullptr;  // under lock_
};

}  // namespace tarvik

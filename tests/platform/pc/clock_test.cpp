#include "platform/pc/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/pc/timer_tick.h"

namespace tarvik {
namespace {

// A frame, sample or tick count is no time: it becomes clocks only where the
// code says PitClocks{n}, and clocks leave as a number only through count().
static_assert(!std::is_convertible_v<int, PitClocks>);
static_assert(!std::is_convertible_v<std::int64_t, PitClocks>);
static_assert(!std::is_convertible_v<PitClocks, std::int64_t>);
static_assert(std::is_constructible_v<PitClocks, int>);

TEST(VirtualClock, WaitsMoveTimeOnExactly) {
  VirtualClock clock;
  clock.waitUntil(PitClocks{1000});
  EXPECT_EQ(clock.now(), PitClocks{1000});
  clock.waitUntil(PitClocks{500});  // a wait into the past returns at once
  EXPECT_EQ(clock.now(), PitClocks{1000});
}

TEST(TimerTick, FiresTheHookEighteenTimesASecondWithoutDrift) {
  VirtualClock clock;
  InterruptVectors vectors;
  TimerTick tick(clock, vectors, 0);
  int fired = 0;
  vectors.set(Vector::TimerTick, [&] { ++fired; });
  tick.start();
  clock.waitUntil(3600 * kPitClocksPerSecond);
  // 1,193,182 / 65536 ticks a second for an hour.
  EXPECT_EQ(fired, 3600LL * 1193182 / 65536);
  EXPECT_EQ(tick.biosTicks(), static_cast<std::uint32_t>(fired));
}

TEST(TimerTick, BiosTicksStartAgainAfterMidnight) {
  VirtualClock clock;
  InterruptVectors vectors;
  TimerTick tick(clock, vectors, TimerTick::kTicksPerDay - 2);
  clock.waitUntil(tickStart(3));
  EXPECT_EQ(tick.biosTicks(), 1u);
}

// Nothing hooked: no alarm, no tick fired; the count still follows the clock.
// A hook set later counts on from the clock's tick, exactly where a tick that
// had run all along would be.
TEST(TimerTick, RestsWhileNothingIsHookedAndCountsOnExactly) {
  VirtualClock clock;
  InterruptVectors vectors;
  TimerTick tick(clock, vectors, 0);
  tick.start();
  EXPECT_EQ(tick.nextAlarmTime(), kForever);
  clock.waitUntil(tickStart(100) + PitClocks{5});
  EXPECT_EQ(tick.biosTicks(), 100u);
  EXPECT_EQ(tick.nextAlarmTime(), kForever);

  std::vector<PitClocks> fired_at;
  vectors.set(Vector::TimerTick, [&] { fired_at.push_back(clock.now()); });
  EXPECT_EQ(tick.nextAlarmTime(), tickStart(101));
  clock.waitUntil(tickStart(103));
  EXPECT_EQ(fired_at, (std::vector<PitClocks>{tickStart(101), tickStart(102), tickStart(103)}));

  // A hook that takes itself out rests the tick again from its own call.
  vectors.set(Vector::TimerTick, [&] {
    fired_at.push_back(clock.now());
    vectors.set(Vector::TimerTick, nullptr);
  });
  clock.waitUntil(tickStart(200));
  EXPECT_EQ(fired_at.back(), tickStart(104));
  EXPECT_EQ(fired_at.size(), 4u);
  EXPECT_EQ(tick.nextAlarmTime(), kForever);
  EXPECT_EQ(tick.biosTicks(), 200u);
}

// The real clock's tick thread: asleep, not waking to count, while nothing is
// hooked; firing while a hook is set.
class CountingRealClock final : public Clock {
 public:
  PitClocks now() const override { return clock_.now(); }
  TimeOrigin origin() const override { return clock_.origin(); }
  void sleepUntil(PitClocks when) override {
    sleeps.fetch_add(1);
    clock_.sleepUntil(when);
  }
  bool isVirtual() const override { return false; }
  void setAlarm(ClockAlarm*) override {}
  std::atomic<int> sleeps{0};

 private:
  RealClock clock_;
};

TEST(TimerTick, ThreadSleepsWhileNothingIsHooked) {
  CountingRealClock clock;
  InterruptVectors vectors;
  TimerTick tick(clock, vectors, 0);
  tick.start();
  // Four ticks' time with nothing hooked.
  std::this_thread::sleep_for(std::chrono::milliseconds(220));
  EXPECT_EQ(clock.sleeps.load(), 0);

  std::atomic<int> fired{0};
  {
    std::lock_guard<std::mutex> guard(tick.interruptLock());
    vectors.set(Vector::TimerTick, [&] { fired.fetch_add(1); });
  }
  while (fired.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  {
    std::lock_guard<std::mutex> guard(tick.interruptLock());
    vectors.set(Vector::TimerTick, nullptr);
  }
  // At most the sleep already begun ends; then the thread rests again.
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  const int resting = clock.sleeps.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(220));
  EXPECT_EQ(clock.sleeps.load(), resting);
  tick.stop();
}

}  // namespace
}  // namespace tarvik

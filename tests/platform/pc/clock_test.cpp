#include "platform/pc/clock.h"

#include <gtest/gtest.h>

#include "platform/pc/timer_tick.h"

namespace tarvik {
namespace {

TEST(VirtualClock, WaitsMoveTimeOnExactly) {
  VirtualClock clock;
  clock.waitUntil(1000);
  EXPECT_EQ(clock.now(), 1000);
  clock.waitUntil(500);  // a wait into the past returns at once
  EXPECT_EQ(clock.now(), 1000);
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

}  // namespace
}  // namespace tarvik

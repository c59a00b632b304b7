#pragma once

#include <chrono>
#include <cstdint>
#include <ratio>

namespace tarvik {

// All time in Tarvik is counted in clocks of the PC timer's input, 1,190,000
// a second: a tone period is then exactly `divisor` clocks, so note lengths
// add up without rounding however long a song runs. A type of its own, so a
// frame count, a sample count or a tick number cannot stand in for clocks.
using PitClocks = std::chrono::duration<std::int64_t, std::ratio<1, 1'190'000>>;

// One second of clocks.
inline constexpr PitClocks kPitClocksPerSecond{1'190'000};

// The BIOS tick: 65536 periods of the real PC's 1,193,182 Hz input clock,
// about 18.2065 a second.
inline constexpr std::int64_t kTickNumerator = 65536LL * kPitClocksPerSecond.count();
inline constexpr std::int64_t kTickDenominator = 1'193'182;

// Start of BIOS tick number `n`, counted from the clock's zero.
constexpr PitClocks tickStart(std::int64_t n) {
  // n * 65536 * 1190000 overflows int64 only after about 3,000 years of ticks.
  return PitClocks{(n * kTickNumerator + kTickDenominator - 1) / kTickDenominator};
}

// Truncating, as the integer arithmetic these replace did.
constexpr PitClocks pitFromMilliseconds(std::int64_t ms) {
  return std::chrono::duration_cast<PitClocks>(std::chrono::milliseconds{ms});
}
constexpr PitClocks pitFromMicroseconds(std::int64_t us) {
  return std::chrono::duration_cast<PitClocks>(std::chrono::microseconds{us});
}
constexpr std::int64_t microsecondsFromPit(PitClocks t) {
  return std::chrono::duration_cast<std::chrono::microseconds>(t).count();
}

inline constexpr PitClocks kForever = PitClocks::max();

static_assert(pitFromMilliseconds(1000) == kPitClocksPerSecond);
static_assert(pitFromMilliseconds(1).count() == 1190);
static_assert(microsecondsFromPit(PitClocks{119}) == 100);

}  // namespace tarvik

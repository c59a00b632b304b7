#pragma once

#include <cstdint>

namespace tarvik {

// All time in Tarvik is counted in clocks of the PC timer's input, 1,190,000
// a second: a tone period is then exactly `divisor` clocks, so note lengths
// add up without rounding however long a song runs.
using PitClocks = std::int64_t;

inline constexpr PitClocks kPitClocksPerSecond = 1'190'000;

// The BIOS tick: 65536 periods of the real PC's 1,193,182 Hz input clock,
// about 18.2065 a second.
inline constexpr std::int64_t kTickNumerator = 65536LL * kPitClocksPerSecond;
inline constexpr std::int64_t kTickDenominator = 1'193'182;

// Start of BIOS tick number `n`, counted from the clock's zero.
constexpr PitClocks tickStart(std::int64_t n) {
  // n * 65536 * 1190000 overflows int64 only after about 3,000 years of ticks.
  return (n * kTickNumerator + kTickDenominator - 1) / kTickDenominator;
}

constexpr PitClocks pitFromMilliseconds(std::int64_t ms) { return ms * kPitClocksPerSecond / 1000; }
constexpr PitClocks pitFromMicroseconds(std::int64_t us) { return us * kPitClocksPerSecond / 1'000'000; }
constexpr std::int64_t microsecondsFromPit(PitClocks t) { return t * 1'000'000 / kPitClocksPerSecond; }

inline constexpr PitClocks kForever = INT64_MAX;

}  // namespace tarvik

// The PLAY interpreter over any string: in the foreground, into the
// background buffer, and the background player sounding what was compiled.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_rig.h"

namespace {

using tarvik::PitClocks;
using tarvik::kPitClocksPerSecond;

// A long song is fine; the listener stops it after a minute, or after so
// many notes that the minute may never come (notes of microseconds).
constexpr PitClocks kKeyAfter = 60 * kPitClocksPerSecond;
constexpr long kKeyAfterPolls = 250'000;
// Polls while no time passes (passes of a group that sound nothing, or
// write into a background buffer already full): a string that spins this
// long would hang the program.
constexpr long kIdlePolls = 200'000;
// Once the key waits, no group repeats: what is left is one pass over the
// rest of the string.
constexpr long kPollsAfterKeyPerByte = 4;
// The background player then sounds the buffer for this long.
constexpr PitClocks kBackgroundTime = 20 * kPitClocksPerSecond;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tarvik::fuzz::FuzzMachine machine;
  machine.keys.setBudget({kKeyAfter, kKeyAfterPolls, kIdlePolls, kPollsAfterKeyPerByte * static_cast<long>(size) + 64});
  const PitClocks start = machine.clock.now();
  const tarvik::PlayEnd result = machine.engine.interpreter.PlayString(text);
  if (machine.keys.keyGiven()) {
    if (result != tarvik::PlayEnd::Stopped) tarvik::fuzz::finding("a waiting key did not stop the string");
    // The note sounding when the key came is cut at once.
    if (machine.clock.now() != machine.keys.keyTime()) tarvik::fuzz::finding("music went on after a key");
  } else if (machine.clock.now() - start > kKeyAfter) {
    tarvik::fuzz::finding("played past the key");
  }
  // Whatever went into the background buffer plays from the tick.
  machine.clock.advance(kBackgroundTime);
  machine.engine.background.StopBackgroundMusic();
  return 0;
}

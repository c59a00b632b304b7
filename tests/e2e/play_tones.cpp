// Plays a fixed tune through the sound device on the real clock, the way the
// program does (timer channel 2, port 61h, waits in tone periods), and prints
// what it played, one line each:
//   tone DURATION_MS PITCH_HZ
//   rest DURATION_MS
// Usage: e2e_play_tones [SECONDS [LEAD_IN_MS]]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio_device.h"
#include "platform/clock.h"
#include "platform/speaker.h"

namespace {

using tarvik::PitClocks;
using tarvik::kPitClocksPerSecond;

// The divisors of the notes from octave 1 to octave 6 (C 65.4 Hz .. B 3951 Hz).
std::vector<std::uint32_t> noteDivisors() {
  const std::uint32_t tenth_hz[12] = {20930, 22175, 23493, 24890, 26370, 27938,
                                      29600, 31360, 33224, 35200, 37293, 39511};
  std::vector<std::uint32_t> out;
  for (int octave = 1; octave <= 6; ++octave) {
    for (const std::uint32_t f5 : tenth_hz) {
      const std::uint32_t f = octave >= 5 ? f5 << (octave - 5) : f5 >> (5 - octave);
      out.push_back(11'900'000 / f);
    }
  }
  return out;
}

struct Random {
  std::uint64_t state = 0x2545F4914F6CDD1DULL;
  std::uint32_t next(std::uint32_t below) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>((state >> 33) % below);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
  const int lead_in_ms = argc > 2 ? std::atoi(argv[2]) : 2500;

  tarvik::RealClock clock;
  tarvik::DeviceAudio audio(clock);
  tarvik::Speaker speaker(clock, audio);
  if (!audio.waitUntilOpen(10'000)) {
    audio.finish(clock.now());
    std::fprintf(stderr, "e2e_play_tones: no sound device (see %s)\n", tarvik::DeviceAudio::audioLogPath().c_str());
    return 2;
  }
  speaker.waitClocks(tarvik::pitFromMilliseconds(lead_in_ms));

  const std::vector<std::uint32_t> divisors = noteDivisors();
  Random random;
  std::string played;
  char line[96];
  PitClocks total = 0;
  const auto wanted = static_cast<PitClocks>(seconds * kPitClocksPerSecond);
  while (total < wanted) {
    const std::uint32_t divisor = divisors[random.next(static_cast<std::uint32_t>(divisors.size()))];
    const PitClocks tone_clocks = tarvik::pitFromMilliseconds(40 + random.next(460));
    const std::uint64_t periods = static_cast<std::uint64_t>(tone_clocks / divisor) + 1;
    const PitClocks rest_clocks = tarvik::pitFromMilliseconds(15 + random.next(185));

    speaker.programDivisor(divisor);
    speaker.writePort61(speaker.readPort61() | 0x03);
    speaker.waitTonePeriods(periods, divisor);
    speaker.writePort61(speaker.readPort61() & ~0x02);
    speaker.waitClocks(rest_clocks);

    const double tone_ms = 1000.0 * static_cast<double>(periods * divisor) / kPitClocksPerSecond;
    std::snprintf(line, sizeof line, "tone %.4f %.4f\nrest %.4f\n", tone_ms,
                  static_cast<double>(kPitClocksPerSecond) / divisor,
                  1000.0 * static_cast<double>(rest_clocks) / kPitClocksPerSecond);
    played += line;
    total += static_cast<PitClocks>(periods * divisor) + rest_clocks;
  }
  speaker.waitClocks(kPitClocksPerSecond / 2);
  audio.finish(clock.now());
  // The last rest runs into the silence after the tune.
  played.erase(played.rfind("rest"));
  std::fputs(played.c_str(), stdout);
  return 0;
}

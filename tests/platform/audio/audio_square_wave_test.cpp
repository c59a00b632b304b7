#include "platform/audio/square_wave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <vector>

#include "tone_analysis.h"

namespace tarvik {
namespace {

constexpr int kRate = 48000;

std::vector<std::int16_t> renderSamples(SquareWave& wave, std::size_t count) {
  std::vector<std::int16_t> out(count);
  wave.render(out);
  return out;
}

// The sign a sample should have just before and just after an edge at t.
struct Edge {
  PitClocks when;
  int before;  // -1, 0 (silence) or +1
  int after;
};

// The mode-3 square wave from `start` for `periods` whole periods, then off.
std::vector<Edge> expectedEdges(PitClocks start, std::uint32_t divisor, int periods) {
  std::vector<Edge> edges{{start, 0, 1}};
  PitClocks t = start;
  for (int p = 0; p < periods; ++p) {
    t += PitClocks{(divisor + 1) / 2};
    edges.push_back({t, 1, -1});
    t += PitClocks{divisor / 2};
    if (p + 1 < periods) edges.push_back({t, -1, 1});
  }
  edges.push_back({t, -1, 0});
  return edges;
}

int signOf(std::int16_t s, int level) {
  if (s > level / 2) return 1;
  if (s < -level / 2) return -1;
  return 0;
}

TEST(SquareWave, EveryEdgeFallsInItsSample) {
  struct Case {
    PitClocks start;
    std::uint32_t divisor;
  };
  // Different fractional positions, low and high pitches.
  const Case cases[] = {{PitClocks{0}, 1137}, {PitClocks{1000}, 1137}, {PitClocks{12'347}, 4554}, {PitClocks{77}, 568}, {PitClocks{3'000'001}, 300},
                        {2 * kPitClocksPerSecond + PitClocks{13}, 2272}, {PitClocks{5'000}, 65535}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start.count() << " divisor " << c.divisor);
    SquareWave wave(kRate);
    const int periods = 5;
    const PitClocks end = c.start + PitClocks{periods} * c.divisor;
    // Start rendering a little before the tone, as a long silence would.
    const std::int64_t first = std::max<std::int64_t>(0, SquareWave::sampleIndex(c.start, kRate) - 200);
    std::vector<std::int16_t> skip(static_cast<std::size_t>(first));
    if (!skip.empty()) wave.render(skip);
    wave.change(c.start, static_cast<std::uint16_t>(c.divisor));
    wave.change(end, 0);
    const auto samples = renderSamples(wave, static_cast<std::size_t>(SquareWave::sampleIndex(end, kRate) - first + 200));
    auto at = [&](std::int64_t k) { return samples[static_cast<std::size_t>(k - first)]; };
    for (const Edge& e : expectedEdges(c.start, c.divisor, periods)) {
      const std::int64_t k = SquareWave::sampleIndex(e.when, kRate);
      if (k > first) {
        EXPECT_EQ(signOf(at(k - 1), wave.level()), e.before) << "edge at " << e.when.count() << ", sample " << k;
      }
      EXPECT_EQ(signOf(at(k + 1), wave.level()), e.after) << "edge at " << e.when.count() << ", sample " << k;
    }
    // Silent well before and after, up to the step's ringing.
    const std::int64_t on = SquareWave::sampleIndex(c.start, kRate);
    const std::int64_t off = SquareWave::sampleIndex(end, kRate);
    if (on - first > SquareWave::kLookahead) {
      EXPECT_EQ(at(on - SquareWave::kLookahead - 1), 0);
    }
    EXPECT_EQ(at(off + SquareWave::kLookahead + 1), 0);
  }
}

TEST(SquareWave, NewDivisorTakesEffectAtTheEndOfTheHalfCycle) {
  SquareWave wave(kRate);
  wave.change(PitClocks{10'000}, 2000);      // high [10000, 11000), low [11000, 12000), high from 12000
  wave.change(PitClocks{12'300}, 1000);      // during that high half: it ends at 13000 as before
  wave.change(PitClocks{15'000}, 0);
  const auto samples = renderSamples(wave, 1000);
  auto sign = [&](PitClocks t) { return signOf(samples[static_cast<std::size_t>(SquareWave::sampleIndex(t, kRate))], wave.level()); };
  EXPECT_EQ(sign(PitClocks{12'900}), 1);
  EXPECT_EQ(sign(PitClocks{13'100}), -1);  // the old half cycle ended at 13000
  EXPECT_EQ(sign(PitClocks{13'600}), 1);   // the new low half lasted 500
  EXPECT_EQ(sign(PitClocks{14'100}), -1);
  EXPECT_EQ(sign(PitClocks{14'600}), 1);
}

// The real-sound test tells a sound server's dropouts from the program's
// own silences by their hard edges: no tone of ours, wherever its edges
// fall between samples, starts or stops that way.
TEST(SquareWave, ToneEndsAreNeverHardCutsToSilence) {
  SquareWave wave(kRate);
  PitClocks t{1000};
  for (int i = 0; i < 200; ++i) {
    const std::uint16_t divisor = static_cast<std::uint16_t>(300 + 37 * i);
    wave.change(t, divisor);
    t += PitClocks{divisor * (3 + i % 5) + (i % 2) * (divisor + 1) / 2 + i};  // ends after either half
    wave.change(t, 0);
    t += PitClocks{600 + 13 * i};
  }
  std::vector<std::int16_t> samples = renderSamples(wave, static_cast<std::size_t>(SquareWave::sampleIndex(t, kRate) + 100));
  const auto found = [&] {
    toneprint::DropoutFinder finder(kRate, static_cast<double>(wave.level()) / 32768);
    std::vector<float> scaled(samples.begin(), samples.end());
    for (float& x : scaled) x /= 32768;
    finder.feed(scaled);
    return finder.finish();
  };
  EXPECT_TRUE(found().empty());
  // A server that ran dry for 50 samples in the middle of a tone.
  auto loud = std::find_if(samples.begin() + 5000, samples.end(), [&](std::int16_t x) { return std::abs(x) > wave.level() * 9 / 10; });
  ASSERT_LT(loud + 51, samples.end());
  std::fill(loud + 1, loud + 51, std::int16_t{0});
  const std::vector<toneprint::Part> dropouts = found();
  ASSERT_EQ(dropouts.size(), 1u);
  EXPECT_NEAR(dropouts[0].duration_ms, 50 * 1000.0 / kRate, 1e-9);
}

TEST(SquareWave, PitchesAboveNyquistAreSilent) {
  SquareWave wave(kRate);
  wave.change(PitClocks{0}, 40);  // 29.75 kHz
  for (const std::int16_t s : renderSamples(wave, 4800)) ASSERT_EQ(s, 0);
}

// Power of one frequency in the samples (Goertzel), relative.
double powerAt(const std::vector<std::int16_t>& samples, double hz) {
  const double w = 2 * 3.14159265358979323846 * hz / kRate;
  const double coeff = 2 * std::cos(w);
  double s1 = 0;
  double s2 = 0;
  for (const std::int16_t x : samples) {
    const double s0 = x + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

TEST(SquareWave, HarmonicsAboveNyquistDoNotFoldBack) {
  // 10 kHz: its 3rd, 5th, 9th and 11th harmonics would fold to 18, 2, 6 and
  // 14 kHz. A plain square wave of samples puts them 10-20 dB below the tone.
  SquareWave wave(kRate);
  wave.change(PitClocks{0}, 119);
  const auto samples = renderSamples(wave, kRate);
  const double tone = powerAt(samples, 10'000);
  for (const double alias : {2'000.0, 6'000.0, 14'000.0, 18'000.0}) {
    EXPECT_LT(10 * std::log10(powerAt(samples, alias) / tone), -80.0) << alias << " Hz";
  }
}

TEST(SquareWave, ALateChangeMovesUpToTheFirstOpenTime) {
  SquareWave wave(kRate);
  renderSamples(wave, 4800);
  const PitClocks open = wave.openFrom();
  EXPECT_EQ(open, SquareWave::timeOfSample(4800 + SquareWave::kLookahead, kRate));
  wave.change(PitClocks{1000}, 1137);  // long past
  const auto samples = renderSamples(wave, 200);
  const std::int64_t k = SquareWave::sampleIndex(open, kRate) - 4800;
  EXPECT_EQ(signOf(samples[static_cast<std::size_t>(k - 1)], wave.level()), 0);
  EXPECT_EQ(signOf(samples[static_cast<std::size_t>(k + 1)], wave.level()), 1);
}

TEST(SquareWave, SampleArithmeticIsExact) {
  EXPECT_EQ(SquareWave::sampleIndex(kPitClocksPerSecond, kRate), kRate);
  EXPECT_EQ(SquareWave::sampleIndex(24LL * 3600 * kPitClocksPerSecond, kRate), 24LL * 3600 * kRate);
  EXPECT_EQ(SquareWave::sampleIndex(PitClocks{595}, kRate), 24);
  EXPECT_EQ(SquareWave::sampleIndex(PitClocks{594}, kRate), 23);
  for (const std::int64_t n : {0LL, 1LL, 23LL, 24LL, 47'999LL, 1'000'000'007LL}) {
    const PitClocks t = SquareWave::timeOfSample(n, kRate);
    EXPECT_EQ(SquareWave::sampleIndex(t, kRate), n);
    EXPECT_EQ(SquareWave::sampleIndex(t - PitClocks{1}, kRate), n - 1);
  }
}

}  // namespace
}  // namespace tarvik

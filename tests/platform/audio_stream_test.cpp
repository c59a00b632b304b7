#include <gtest/gtest.h>

#include <vector>

#include "platform/audio_device.h"

namespace tarvik {
namespace {

constexpr int kRate = 48000;
constexpr int kLatency = 2000;

// Renders the stream in device-sized buffers; the clock moves on by each
// buffer's time, as a device asks for them in real time.
struct Device {
  VirtualClock clock;
  ToneStream stream{clock, kRate};
  std::vector<std::int16_t> played;

  Device() { stream.setLatency(kLatency); }
  void callback(std::size_t frames = 512) {
    std::vector<std::int16_t> buffer(frames);
    stream.render(buffer);
    played.insert(played.end(), buffer.begin(), buffer.end());
    const auto total = static_cast<std::int64_t>(played.size());
    clock.advance(SquareWave::timeOfSample(total, kRate) - SquareWave::timeOfSample(total - static_cast<std::int64_t>(frames), kRate));
  }
  bool loudAt(std::int64_t sample) const { return std::abs(played.at(static_cast<std::size_t>(sample))) > 4000; }
  // The first sample from `from` on that is loud, or -1.
  std::int64_t firstLoud(std::int64_t from) const {
    for (auto k = from; k < static_cast<std::int64_t>(played.size()); ++k) {
      if (loudAt(k)) return k;
    }
    return -1;
  }
  std::int64_t lastLoud() const {
    for (auto k = static_cast<std::int64_t>(played.size()) - 1; k >= 0; --k) {
      if (loudAt(k)) return k;
    }
    return -1;
  }
};

TEST(ToneStream, PlaysEachChangeAFixedLatencyAfterItsTime) {
  Device d;
  d.clock.waitUntil(5 * kPitClocksPerSecond);
  d.callback();  // the stream starts: 5 s is tied to sample kLatency
  const PitClocks start = 5 * kPitClocksPerSecond;
  EXPECT_EQ(d.stream.sampleFor(start), kLatency);
  // A tone 10 ms on, 523 periods long, each change sent once its time has
  // come (after the buffer it falls in).
  const PitClocks on = start + kPitClocksPerSecond / 100;
  const PitClocks off = on + 523 * 1137;
  bool on_sent = false;
  bool off_sent = false;
  while (d.played.size() < 40'000) {
    if (!on_sent && d.clock.now() >= on) on_sent = (d.stream.push({on, 1137}), true);
    if (!off_sent && d.clock.now() >= off) off_sent = (d.stream.push({off, 0}), true);
    d.callback(1024);
  }

  const std::int64_t first = d.firstLoud(0);
  EXPECT_EQ(first, kLatency + 480);  // 10 ms is 480 samples
  const std::int64_t tone_end = SquareWave::sampleIndex(off - start, kRate) + kLatency;
  EXPECT_LE(std::abs(d.lastLoud() - tone_end), 1);
  EXPECT_EQ(d.stream.lateChanges(), 0);
}

TEST(ToneStream, ALateChangePlaysAtOnceAndTheNextOnesAreOnTimeAgain) {
  Device d;
  for (int i = 0; i < 10; ++i) d.callback();  // 5120 samples out
  // Its sample (2000 + 480) has long been rendered.
  const PitClocks on = kPitClocksPerSecond / 100;
  d.stream.push({on, 1137});
  d.callback();
  EXPECT_EQ(d.stream.lateChanges(), 1);
  EXPECT_EQ(d.firstLoud(0), 5120 + SquareWave::kLookahead);
  // The stream now plays further ahead: a change in time is not late.
  const PitClocks off = on + 100 * 1137;
  d.stream.push({off, 0});
  for (int i = 0; i < 10; ++i) d.callback();
  EXPECT_EQ(d.stream.lateChanges(), 1);
  EXPECT_GT(d.stream.sampleFor(off), SquareWave::sampleIndex(off, kRate) + kLatency);
}

TEST(ToneStream, ADeviceThatFellBehindCatchesUpInTheNextSilence) {
  Device d;
  d.callback();
  d.clock.advance(kPitClocksPerSecond);  // the server stalled for a second
  d.callback();
  EXPECT_GT(d.stream.skipped(), kRate - 3 * 512);  // up to two buffers are left for jitter
  // Sound sent now is heard the usual latency later, not a second more.
  const std::int64_t sent_at = static_cast<std::int64_t>(d.played.size());
  d.stream.push({d.clock.now(), 1137});
  for (int i = 0; i < 20; ++i) d.callback();
  const std::int64_t heard_after = d.firstLoud(0) - sent_at;
  EXPECT_GE(heard_after, kLatency - 2 * 512);
  EXPECT_LE(heard_after, kLatency + 3 * 512);
  EXPECT_EQ(d.stream.lateChanges(), 0);
  // Never in the middle of a tone.
  const std::int64_t skipped = d.stream.skipped();
  for (int i = 0; i < 10; ++i) d.callback();
  EXPECT_EQ(d.stream.skipped(), skipped);
}

TEST(ToneStream, ChangesSentBeforeTheStartLeaveOnlyWhereTheyEnded) {
  Device d;
  d.stream.push({0, 1137});
  d.stream.push({kPitClocksPerSecond / 10, 0});
  d.stream.push({kPitClocksPerSecond / 5, 2272});
  d.clock.waitUntil(10 * kPitClocksPerSecond);  // the device took ten seconds
  d.callback();
  d.callback();
  EXPECT_EQ(d.stream.lateChanges(), 0);
  // Sounding from the first sample on, at the last pitch sent.
  EXPECT_LE(d.firstLoud(0), 2);
  EXPECT_TRUE(d.loudAt(1000));
}

TEST(ToneStream, ChangesOutOfOrderAreTakenInOrder) {
  Device d;
  d.callback();
  const PitClocks on = kPitClocksPerSecond / 10;
  d.stream.push({on, 1137});
  d.stream.push({on - 1000, 0});  // the tick thread stamped a moment behind
  while (d.played.size() < 12'000) d.callback();
  // Both at the same time: silence wins, nothing sounds.
  EXPECT_EQ(d.firstLoud(0), -1);
  EXPECT_EQ(d.stream.lateChanges(), 0);
}

}  // namespace
}  // namespace tarvik

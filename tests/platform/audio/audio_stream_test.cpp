#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "platform/audio/tone_stream.h"
#include "tone_analysis.h"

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
  // The device's sample clock against the system clock: 1.001 plays 1001
  // samples while the clock counts 1000.
  double speed = 1.0;

  Device() { stream.setLatency(kLatency); }
  void callback(std::size_t frames = 512) {
    std::vector<std::int16_t> buffer(frames);
    stream.render(buffer);
    played.insert(played.end(), buffer.begin(), buffer.end());
    const auto total = static_cast<std::int64_t>(played.size());
    const auto at = [&](std::int64_t samples) {
      return PitClocks{static_cast<std::int64_t>(static_cast<double>(SquareWave::timeOfSample(samples, kRate).count()) / speed)};
    };
    clock.advance(at(total) - at(total - static_cast<std::int64_t>(frames)));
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
  const PitClocks off = on + PitClocks{1137} * 523;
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
  // At once, and 2 ms more (96 samples) to spare for the next ones.
  EXPECT_EQ(d.firstLoud(0), 5120 + SquareWave::kLookahead + 96);
  // The stream now plays further ahead: a change in time is not late.
  const PitClocks off = on + PitClocks{1137} * 100;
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
  EXPECT_FALSE(d.stream.ranDry());                 // in its first second: a server getting going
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

// The device is kept waiting (an underrun) and opened again with buffers
// four times as long: the stream tells it ran dry, and after the new
// device's first render every change plays the new latency after its
// time, none late, tones whole.
TEST(ToneStream, ADeviceOpenedAgainWithLargerBuffersPlaysOnItsNewLatency) {
  Device d;
  for (int i = 0; i < 100; ++i) d.callback();  // past the first second
  EXPECT_FALSE(d.stream.ranDry());
  d.clock.advance(SquareWave::timeOfSample(2 * 512, kRate));  // two buffers late
  d.callback();
  EXPECT_TRUE(d.stream.ranDry());

  constexpr int kGrown = 4 * kLatency;
  d.clock.advance(kPitClocksPerSecond / 50);  // closing and opening take 20 ms
  d.stream.restartOnNewDevice(kGrown);
  const auto restart_at = static_cast<std::int64_t>(d.played.size());
  const PitClocks restarted = d.clock.now();
  d.callback(2048);
  EXPECT_EQ(d.stream.latencySamples(), kGrown);
  EXPECT_EQ(d.stream.sampleFor(restarted), restart_at + kGrown);

  const PitClocks on = restarted + kPitClocksPerSecond / 100;
  const PitClocks off = on + PitClocks{1137} * 400;
  bool on_sent = false;
  bool off_sent = false;
  const int gaps = d.stream.longCallbackGaps();
  while (d.played.size() < static_cast<std::size_t>(restart_at + 4 * kRate)) {
    if (!on_sent && d.clock.now() >= on) on_sent = (d.stream.push({on, 1137}), true);
    if (!off_sent && d.clock.now() >= off) off_sent = (d.stream.push({off, 0}), true);
    d.callback(2048);
    EXPECT_EQ(d.stream.resting(), !on_sent || off_sent);  // a moment to grow in
  }
  EXPECT_EQ(d.stream.lateChanges(), 0);
  EXPECT_EQ(d.stream.longCallbackGaps(), gaps);  // 2048-frame callbacks are the new device's usual
  const std::int64_t first = d.firstLoud(restart_at);
  EXPECT_EQ(first, d.stream.sampleFor(on));
  EXPECT_LE(std::abs(d.lastLoud() - first - SquareWave::sampleIndex(off - on, kRate)), 1);
}

// At rest the device may pause: only once the last change is a silence
// that has lasted the quiet period, every change sent has been placed and
// its ringing rendered.
TEST(ToneStream, IsQuietOnlyOnceTheLastChangeIsASilencePlayedOut) {
  constexpr PitClocks kQuiet = kPitClocksPerSecond * 3 / 2;
  Device d;
  EXPECT_FALSE(d.stream.quietFor(PitClocks{0}));  // not started
  d.callback();
  const PitClocks on = d.clock.now();
  d.stream.push({on, 1137});
  EXPECT_FALSE(d.stream.quietFor(PitClocks{0}));  // sent, not placed
  while (d.clock.now() < on + 3 * kQuiet) d.callback();
  EXPECT_FALSE(d.stream.quietFor(kQuiet));  // a tone sounds, however long
  const PitClocks off = d.clock.now();
  d.stream.push({off, 0});
  d.callback();
  EXPECT_FALSE(d.stream.quietFor(PitClocks{0}));  // placed, not yet played
  while (d.clock.now() < off + kQuiet - kPitClocksPerSecond / 100) d.callback();
  EXPECT_FALSE(d.stream.quietFor(kQuiet));
  while (d.clock.now() < off + kQuiet) d.callback();
  EXPECT_TRUE(d.stream.quietFor(kQuiet));
  d.stream.push({d.clock.now(), 0});  // even a silence sent wakes it
  EXPECT_FALSE(d.stream.quietFor(kQuiet));
}

// Paused at rest for any time, the device's next render skips the pause's
// silence: the stream goes on where a device that had played on would be,
// so each tone after a pause is heard the same latency after its time as
// those before, whole and once, and the pause is no sign of running dry.
TEST(ToneStream, AResumedDeviceGoesOnWhereOneThatPlayedOnWouldBe) {
  Device d;
  d.clock.waitUntil(kPitClocksPerSecond);
  const PitClocks start = d.clock.now();
  d.callback();
  struct Tone {
    std::int64_t on;  // in the samples played, which leave out those skipped
    std::int64_t off;
  };
  std::vector<Tone> placed;
  const PitClocks pauses[] = {30 * kPitClocksPerSecond, kPitClocksPerSecond / 1000, 7 * kPitClocksPerSecond / 3};
  PitClocks on = d.clock.now() + kPitClocksPerSecond / 100;
  for (std::size_t round = 0;; ++round) {
    SCOPED_TRACE(round);
    const std::int64_t skipped = d.stream.rendered() - static_cast<std::int64_t>(d.played.size());
    // Each change sent once its time has come, as the tick sends them.
    const PitClocks off = on + PitClocks{1137} * 523;
    while (d.clock.now() < on) d.callback();
    d.stream.push({on, 1137});
    while (d.clock.now() < off) d.callback();
    d.stream.push({off, 0});
    // The tie of the start holds (to the sample, as times round).
    EXPECT_NEAR(d.stream.sampleFor(on), SquareWave::sampleIndex(on - start, kRate) + kLatency, 1);
    placed.push_back({d.stream.sampleFor(on) - skipped, d.stream.sampleFor(off) - skipped});
    while (d.clock.now() < off + 2 * kPitClocksPerSecond) d.callback();
    ASSERT_TRUE(d.stream.quietFor(kPitClocksPerSecond * 3 / 2));
    if (round == std::size(pauses)) break;
    d.clock.advance(pauses[round]);  // nothing asked for while paused
    const PitClocks resumed = d.clock.now();
    d.stream.resumeAfterRest();
    d.callback();
    EXPECT_FALSE(d.stream.resumePending());
    EXPECT_NEAR(d.stream.rendered(), SquareWave::sampleIndex(resumed - start, kRate) + 512, 1);
    on = resumed + kPitClocksPerSecond / 200;
  }
  std::int64_t from = 0;
  for (const Tone& tone : placed) {
    EXPECT_EQ(d.firstLoud(from), tone.on);
    std::int64_t end = tone.on;
    while (d.loudAt(end + 1) || d.loudAt(end + 2) || d.loudAt(end + 3)) ++end;
    EXPECT_LE(std::abs(end - tone.off), 1);
    EXPECT_EQ(tone.off - tone.on, SquareWave::sampleIndex(PitClocks{1137} * 523, kRate));
    from = end + 1;
  }
  EXPECT_EQ(d.firstLoud(from), -1);
  EXPECT_EQ(d.stream.lateChanges(), 0);
  EXPECT_EQ(d.stream.skipped(), 0);  // the pause's silence is no catching up
  EXPECT_FALSE(d.stream.ranDry());
}

TEST(ToneStream, ChangesSentBeforeTheStartLeaveOnlyWhereTheyEnded) {
  Device d;
  d.stream.push({PitClocks{0}, 1137});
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

TEST(ToneStream, ALateNoteJoinedToTheNextStaysJoined) {
  Device d;
  d.callback();
  const PitClocks on = kPitClocksPerSecond / 100;
  d.stream.push({on, 1137});
  for (int i = 0; i < 20; ++i) d.callback();
  // The note ends and the next begins at one instant, long past.
  const PitClocks join = on + PitClocks{1137} * 100;
  d.stream.push({join, 0});
  d.stream.push({join, 2272});
  for (int i = 0; i < 10; ++i) d.callback();
  EXPECT_EQ(d.stream.lateChanges(), 1);
  std::int64_t quiet = 0;
  std::int64_t longest_quiet = 0;
  for (auto k = d.firstLoud(0); k < static_cast<std::int64_t>(d.played.size()); ++k) {
    quiet = d.loudAt(k) ? 0 : quiet + 1;
    longest_quiet = std::max(longest_quiet, quiet);
  }
  EXPECT_LT(longest_quiet, 10);  // edges only, no gap
}

// A minute of notes and rests on a device whose clock runs faster or slower
// than the system clock: every change comes in time, every tone keeps its
// length, each rest moves by a few steps (0.25 ms) at most, and a slow
// device is not taken for a stalled one. Long notes with short rests between
// need more than one step in a rest, with the device's usual room for
// lateness.
TEST(ToneStream, FollowsADeviceClockThatDrifts) {
  struct Case {
    double speed;
    PitClocks tone;
    PitClocks rest;
    int latency;
    double tolerance_ms;
  };
  const Case cases[] = {
      {1.001, PitClocks{1137} * 200, kPitClocksPerSecond / 20, kLatency, 0.3},
      {0.999, PitClocks{1137} * 200, kPitClocksPerSecond / 20, kLatency, 0.3},
      {1.00025, PitClocks{1137} * 4186, kPitClocksPerSecond / 2, 1300, 0.8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    Device d;
    d.speed = c.speed;
    d.stream.setLatency(c.latency);
    std::vector<ToneChange> sent;
    for (PitClocks t = kPitClocksPerSecond / 10; t < 60 * kPitClocksPerSecond; t += c.tone + c.rest) {
      sent.push_back({t, 1137});
      sent.push_back({t + c.tone, 0});
    }
    std::size_t next = 0;
    while (next < sent.size() || d.clock.now() < sent.back().when + kPitClocksPerSecond / 10) {
      while (next < sent.size() && sent[next].when <= d.clock.now()) d.stream.push(sent[next++]);
      d.callback();
    }
    EXPECT_EQ(d.stream.lateChanges(), 0);
    EXPECT_EQ(d.stream.skipped(), 0);
    // Most of the drift was followed.
    const double drift_ms = 60'000 * std::abs(c.speed - 1);
    EXPECT_GT(1000.0 * static_cast<double>(std::chrono::abs(d.stream.driftFollowed()).count()) / kPitClocksPerSecond.count(), drift_ms * 0.6);

    const toneprint::Heard heard = toneprint::analyseSamples(std::span<const std::int16_t>(d.played), kRate);
    ASSERT_EQ(heard.tones().size(), sent.size() / 2);
    const auto ms = [](PitClocks t) { return 1000.0 * static_cast<double>(t.count()) / kPitClocksPerSecond.count(); };
    double worst_tone = 0;
    double worst_rest = 0;
    for (const toneprint::Part& part : heard.parts) {
      double& worst = part.tone ? worst_tone : worst_rest;
      worst = std::max(worst, std::abs(part.duration_ms - ms(part.tone ? c.tone : c.rest)));
    }
    EXPECT_LT(worst_tone, 0.01);
    EXPECT_LT(worst_rest, c.tolerance_ms);
  }
}

TEST(ToneStream, ChangesOutOfOrderAreTakenInOrder) {
  Device d;
  d.callback();
  const PitClocks on = kPitClocksPerSecond / 10;
  d.stream.push({on, 1137});
  d.stream.push({on - PitClocks{1000}, 0});  // the tick thread stamped a moment behind
  while (d.played.size() < 12'000) d.callback();
  // Both at the same time: silence wins, nothing sounds.
  EXPECT_EQ(d.firstLoud(0), -1);
  EXPECT_EQ(d.stream.lateChanges(), 0);
}

// A device's thread may still render after the program's clock is gone
// (an opener that waited on a sound server past the end): the stream keeps
// the clock's origin and never calls into the clock after it is made.
class WatchedClock final : public Clock {
 public:
  PitClocks now() const override {
    ++calls;
    return count_->load();
  }
  TimeOrigin origin() const override { return TimeOrigin::counted(count_); }
  void sleepUntil(PitClocks when) override { count_->store(std::max(when, count_->load())); }
  bool isVirtual() const override { return true; }
  void setAlarm(ClockAlarm*) override {}
  mutable int calls = 0;

 private:
  std::shared_ptr<std::atomic<PitClocks>> count_ = std::make_shared<std::atomic<PitClocks>>(PitClocks{0});
};

TEST(ToneStream, OutlivesTheClockItWasMadeWith) {
  auto clock = std::make_unique<WatchedClock>();
  ToneStream stream(*clock, kRate);
  stream.setLatency(kLatency);
  std::vector<std::int16_t> buffer(512);
  stream.render(buffer);
  clock->sleepUntil(kPitClocksPerSecond);
  stream.push({kPitClocksPerSecond, 1137});
  stream.push({kPitClocksPerSecond + PitClocks{1137} * 100, 0});
  EXPECT_EQ(clock->calls, 0);
  clock.reset();
  // The time read after the clock went is the one it had last; the tone
  // plays at its place a second in.
  std::vector<std::int16_t> later(static_cast<std::size_t>(kRate + kLatency) + 4096);
  stream.render(later);
  EXPECT_TRUE(std::any_of(later.begin(), later.end(), [](std::int16_t v) { return std::abs(v) > 4000; }));
}

}  // namespace
}  // namespace tarvik

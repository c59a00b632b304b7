#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "music/background_buffer.h"
#include "music/background_player.h"
#include "music/music_state.h"
#include "music/tone_generator.h"
#include "platform/pc/audio_output.h"
#include "platform/pc/clock.h"
#include "platform/pc/interrupt_vectors.h"
#include "platform/pc/speaker.h"
#include "platform/pc/timer_tick.h"

namespace tarvik {
namespace {

constexpr std::uint8_t kSpeakerData = 0x02;
constexpr std::uint8_t kPortAtStart = 0x30;
// About a second of refused keys: thirty-second notes at tempo 120.
constexpr int kBeeps = 16;

// The music engine's sound on the real clock: the tick fires from its own
// thread while the main flow plays, as in the running program.
struct RealClockRig {
  RealClockRig()
      : tick(clock, vectors, 0),
        speaker(clock, audio),
        tone(speaker, music, conductor),
        background(tick, vectors, speaker, clock) {
    tick.start();
    tone.MusicStartup();
  }
  ~RealClockRig() { tick.stop(); }

  // Waits until the tick thread has sounded the music once; false after
  // ten seconds without it.
  bool waitUntilSounding() {
    const PitClocks give_up = clock.now() + 10 * kPitClocksPerSecond;
    while (!speaker.sounding()) {
      if (clock.now() > give_up) return false;
      clock.waitUntil(clock.now() + kPitClocksPerSecond / 1000);
    }
    return true;
  }

  int beepsHeard() const {
    const std::uint16_t beep =
        static_cast<std::uint16_t>(ToneGenerator::kDivisorConstant / ToneGenerator::Frequency(1, 0));
    const auto& changes = audio.changes();
    return static_cast<int>(
        std::count_if(changes.begin(), changes.end(), [beep](const ToneChange& c) { return c.divisor == beep; }));
  }

  RealClock clock;
  RecordingAudio audio;
  InterruptVectors vectors;
  TimerTick tick;
  Speaker speaker;
  MusicState music;
  ConductorSettings conductor;
  ToneGenerator tone;
  BackgroundPlayer background;
};

// A refused key during background music beeps into it, so both flows write
// the speaker port; the music also ends itself from the tick thread. What is
// asserted holds however the two flows interleave.
TEST(BackgroundRealClock, TheMainFlowBeepsIntoMusicTheTickThreadPlays) {
  RealClockRig rig;
  std::atomic<int> previous_ticks{0};
  rig.background.SetVector(Vector::TimerTick, [&previous_ticks] { previous_ticks.fetch_add(1); });

  BackgroundWriter repeating(rig.background.buffer());
  repeating.addNote(2, 6, 2000);
  repeating.addNote(3, 8, 3000);
  repeating.addGoBack();
  repeating.finish();
  rig.background.StartBackgroundMusic(rig.background.buffer());
  ASSERT_TRUE(rig.waitUntilSounding());
  for (int i = 0; i < kBeeps; ++i) rig.tone.Beep();
  // Music that goes back to its start plays until it is stopped.
  EXPECT_EQ(rig.background.StopBackgroundMusic(), 1);
  EXPECT_FALSE(rig.background.playing());
  EXPECT_EQ(rig.speaker.readPort61(), kPortAtStart);

  // Music that ends by itself: the handler puts back the vector it found
  // while it runs, on the tick thread.
  BackgroundWriter once(rig.background.buffer());
  once.addNote(1, 8, 2500);
  once.finish();
  rig.background.StartBackgroundMusic(rig.background.buffer());
  for (int i = 0; i < kBeeps / 4; ++i) rig.tone.Beep();
  rig.background.StopBackgroundMusic();
  rig.tick.stop();

  EXPECT_FALSE(rig.background.playing());
  EXPECT_FALSE(rig.speaker.sounding());
  EXPECT_EQ(rig.speaker.readPort61() & kSpeakerData, 0);
  EXPECT_EQ(rig.beepsHeard(), kBeeps + kBeeps / 4);
  ASSERT_FALSE(rig.audio.changes().empty());
  EXPECT_EQ(rig.audio.changes().back().divisor, 0);
  const int before = previous_ticks.load();
  EXPECT_TRUE(rig.vectors.call(Vector::TimerTick));
  EXPECT_EQ(previous_ticks.load(), before + 1);
}

}  // namespace
}  // namespace tarvik

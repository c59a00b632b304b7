/*
 * Pins down the arithmetic that turns pitch, length, tempo and articulation into a timer divisor
 * and counts of sounding and silent tone periods, then the notes, delays and beeps built on it.
 * The arithmetic is called directly with a fixed calibration. The playing tests use a rig with a
 * simulated clock and compare the logged speaker changes with the same arithmetic. Time is in
 * timer clocks, 1,190,000 a second, so lengths can be compared exactly. Several tests also check
 * which playing state and Conductor settings a call leaves alone.
 */
#include "music/tone_generator.h"

#include <gtest/gtest.h>

#include "music_rig.h"

namespace tarvik::music_test {
namespace {

// Has to equal the calibration that startup leaves in the rig, because timings computed with it
// are compared with notes the rig plays; the last test checks this.
constexpr std::uint32_t kCalibration = ToneGenerator::kLoopPassesPerTick * ToneGenerator::kCalibrationFactor;

TEST(FrequencyTest, OctavesShiftTheTableAndAreBounded) {
  struct Case {
    int octave;
    int semitone;
    std::uint32_t tenths_hz;
  };
  // Octave 5 is the table itself, and other octaves halve or double it with fractions dropped:
  // 20930 / 32 = 654 for octave 0. Extreme arguments must give the value at the bound.
  const Case cases[] = {
      {5, 9, 35200},                                        // A of octave 5 is the table's own entry
      {4, 0, 10465},                                        // C of octave 4: 1046.5 Hz
      {0, 0, 654},                                          // 20930 halved five times
      {6, 11, 79022},                                       // doubled once
      {9, 0, 334880}, {10, 0, 334880}, {30000, 0, 334880},  // above 9 counts as 9
      {-30, 0, 16},   {-32768, 5, 16},                      // bottoms out at 1.6 Hz
      {5, -3, 20930}, {5, 40, 39511},                       // semitones held within 0..11
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToneGenerator::Frequency(c.octave, c.semitone), c.tenths_hz) << c.octave << " " << c.semitone;
  }
}

TEST(NoteTimingTest, PeriodsFromTheTable) {
  struct Case {
    const char* what;
    // Articulation is the number of eighths of the note that sound, percentage scales the tempo,
    // and multiplier 0 leaves the length as it is.
    int octave, semitone, length, tempo, percentage, articulation, dots, multiplier;
    std::uint64_t on, off;
    std::uint32_t divisor;
  };
  // C of octave 4 is 10465 tenths of a hertz, so its divisor is 11,900,000 / 10465 = 1137. A
  // quarter at tempo 120 has 10465 * 24 / (4 * 120) = 523 periods; seven eighths, 457, sound and
  // the other 66 are silent. Fractions are dropped, but a note keeps at least one period: the
  // lowest pitch works out at 16 * 24 / 480 = 0.8 and gets 1.
  const Case cases[] = {
      {"C4 quarter", 4, 0, 4, 120, 100, 7, 0, 0, 457, 66, 1137},
      {"C4 whole", 4, 0, 1, 120, 100, 7, 0, 0, 1831, 262, 1137},
      {"length 0 plays whole", 4, 0, 0, 120, 100, 7, 0, 0, 1831, 262, 1137},
      {"negative length plays whole", 4, 0, -4, 120, 100, 7, 0, 0, 1831, 262, 1137},
      {"legato sounds throughout", 4, 0, 4, 120, 100, 8, 0, 0, 523, 0, 1137},
      {"staccato", 4, 0, 4, 120, 100, 6, 0, 0, 392, 131, 1137},
      {"two dots add half and a quarter", 4, 0, 4, 120, 100, 8, 2, 0, 523 + 261 + 130, 0, 1137},
      {"times three", 4, 0, 4, 120, 100, 7, 0, 3, 1372, 197, 1137},
      {"12% of 120 is tempo 14", 4, 0, 4, 120, 12, 7, 0, 0, 3924, 561, 1137},
      {"800% of 120 is tempo 960", 4, 0, 4, 120, 800, 7, 0, 0, 56, 9, 1137},
      {"tempo below 1 counts as 1", 4, 0, 4, 0, 100, 7, 0, 0, 54941, 7849, 1137},
      // Counts past 16 bits stay whole.
      {"long high note", 9, 0, 1, 1, 100, 8, 0, 0, 8037120, 0, 35},
      // Nearly eight hours, held to five minutes: 357,000,000 clocks of 35.
      {"long high note times 100", 9, 0, 1, 1, 100, 8, 0, 100, 10200000, 0, 35},
      // A divisor past 16 bits is what the arithmetic gives; the timer holds it.
      {"lowest pitch", -20, 0, 4, 120, 100, 8, 0, 0, 1, 0, 743750},
  };
  for (const Case& c : cases) {
    const NoteTiming t = ToneGenerator::ComputeNoteTiming(kCalibration, c.octave, c.semitone, c.length, c.tempo,
                                                          c.percentage, c.articulation, c.dots, c.multiplier);
    EXPECT_EQ(t.on, c.on) << c.what;
    EXPECT_EQ(t.off, c.off) << c.what;
    EXPECT_EQ(t.divisor, c.divisor) << c.what;
  }
}

TEST(NoteTimingTest, OneLoopCycleIsAboutOneTonePeriod) {
  for (int semitone = 0; semitone < 12; ++semitone) {
    const NoteTiming t = ToneGenerator::ComputeNoteTiming(kCalibration, 4, semitone, 4, 120, 100, 7, 0, 0);
    // The cycle changes in steps of 2 clocks. For B, the smallest divisor here at 602, a step is a
    // third of a percent, so the tolerance of half a percent has room for it.
    const double cycle_clocks = 2.0 * t.delay + 3;
    EXPECT_NEAR(cycle_clocks / t.divisor, 1.0, 0.005) << semitone;
  }
}

TEST(ToneGeneratorTest, QuarterNoteSoundsSevenEighthsOfItsTime) {
  MusicRig rig;
  const PitClocks start = rig.clock.now();
  rig.tone.PlayNote(4, 0, 4);
  // The 66 silent periods move the clock on but add no change of their own to the log.
  const std::vector<ToneChange> expected = {{start, 1137}, {start + PitClocks{1137} * 457, 0}};
  EXPECT_EQ(rig.audio.changes(), expected);
  EXPECT_EQ(rig.clock.now(), start + PitClocks{1137} * 523);
  // About half a second.
  EXPECT_NEAR(static_cast<double>((rig.clock.now() - start).count()) / kPitClocksPerSecond.count(), 0.5, 0.001);
}

TEST(ToneGeneratorTest, DotsAreUsedUpByTheNote) {
  MusicRig rig;
  rig.music.dots = 2;
  rig.music.articulation = 8;
  const PitClocks start = rig.clock.now();
  rig.tone.PlayNote(4, 0, 4);
  EXPECT_EQ(rig.music.dots, 0);
  EXPECT_EQ(rig.clock.now(), start + PitClocks{1137} * (523 + 261 + 130));
}

TEST(ToneGeneratorTest, TheLowestPitchHoldsTheTimerDivisorButLastsItsTime) {
  MusicRig rig;
  const PitClocks start = rig.clock.now();
  rig.tone.PlayNote(-20, 0, 1);
  ASSERT_FALSE(rig.audio.changes().empty());
  // 743750 does not fit in the timer's 16 bits and is held at 65535, so a higher pitch sounds. The
  // length still has to come from the full divisor, as checked below.
  EXPECT_EQ(rig.audio.changes().front().divisor, 65535);
  // A whole note at tempo 120: 16 * 24 / 120 = 3 periods of 1/1.6 s.
  EXPECT_EQ(rig.clock.now() - start, PitClocks{743750} * 3);
}

TEST(ToneGeneratorTest, LegatoHoldLeavesTheSpeakerOnUntilSpeakerOff) {
  MusicRig rig;
  // legatoHold keeps the speaker on at the note's end, and articulation 8 leaves no silent part,
  // so a following note could join on without a gap.
  rig.music.legatoHold = true;
  rig.music.articulation = 8;
  rig.tone.PlayNote(4, 0, 4);
  EXPECT_TRUE(rig.speaker.sounding());
  rig.tone.SpeakerOff();
  EXPECT_FALSE(rig.speaker.sounding());
  // Only the data bit goes: the timer gate stays as it was.
  EXPECT_EQ(rig.speaker.readPort61() & 0x03, 0x01);
}

TEST(ToneGeneratorTest, DelayIsSilentAndLeavesTheDefaults) {
  MusicRig rig;
  rig.music.octave = 2;
  rig.music.tempo = 60;
  // Octave, tempo and percentage are set to values that would change the delay if it used them.
  // Afterwards octave and tempo stand at their defaults, while the Conductor keeps its 12%.
  rig.conductor.setTempoStep(0);
  const PitClocks start = rig.clock.now();
  rig.tone.Delay(64);
  EXPECT_TRUE(rig.audio.changes().empty());
  // About 31 milliseconds: 123 periods of B5.
  EXPECT_EQ(rig.clock.now() - start, PitClocks{301} * 123);
  EXPECT_EQ(rig.music.octave, 4);
  EXPECT_EQ(rig.music.tempo, 120);
  EXPECT_EQ(rig.conductor.tempoPercentage, 12);
  EXPECT_TRUE(rig.tone.soundFlag());

  const PitClocks before = rig.clock.now();
  // The argument is a note length, so a smaller number waits longer: a whole note at tempo 120 is
  // two seconds.
  rig.tone.Delay(1);
  EXPECT_NEAR(static_cast<double>((rig.clock.now() - before).count()) / kPitClocksPerSecond.count(), 2.0, 0.01);
}

TEST(ToneGeneratorTest, DelayAndBeepInsideAStringKeepItsState) {
  MusicRig rig;
  // The flag marks a string as being played, so its octave, length, dots and multiplier must
  // survive. Without the flag, as in the test above, the octave goes back to its default.
  rig.music.playingFlag = true;
  rig.music.octave = 2;
  rig.music.length = 16;
  rig.music.dots = 1;
  rig.music.multiplier = 3;
  rig.tone.Delay(64);
  rig.tone.Beep();
  EXPECT_EQ(rig.music.octave, 2);
  EXPECT_EQ(rig.music.length, 16);
  EXPECT_EQ(rig.music.dots, 1);
  EXPECT_EQ(rig.music.multiplier, 3);
}

TEST(ToneGeneratorTest, BeepIsAShortLowC) {
  MusicRig rig;
  rig.hooks.Beep();
  // At 1308 tenths of a hertz this note has 1308 * 24 / (32 * 120) = 8 periods, seven of them
  // sounding.
  const NoteTiming t = ToneGenerator::ComputeNoteTiming(kCalibration, 1, 0, 32, 120, 100, 7, 0, 0);
  ASSERT_EQ(rig.audio.changes().size(), 2u);
  EXPECT_EQ(rig.audio.changes()[0].divisor, t.divisor);
  EXPECT_EQ(rig.audio.changes()[1].when - rig.audio.changes()[0].when, PitClocks{t.on * t.divisor});
}

TEST(NoteTimingTest, NoNoteLastsLongerThanFiveMinutes) {
  struct Case {
    const char* what;
    int octave, semitone, length, tempo, articulation, multiplier;
  };
  const Case cases[] = {
      {"T1 L1 O4 C*32767: about 91 days", 4, 0, 1, 1, 7, 32767},
      {"the lowest pitch at T1, times 32767", -20, 0, 1, 1, 7, 32767},
      {"the highest pitch at T1, times 32767", 9, 11, 1, 1, 6, 32767},
      {"legato, times 1000", 4, 0, 1, 1, 8, 1000},
  };
  for (const Case& c : cases) {
    // The same note played once lasts at most four minutes, below the limit, and so gives the
    // share of sound that the shortened note has to keep.
    const NoteTiming whole = ToneGenerator::ComputeNoteTiming(kCalibration, c.octave, c.semitone, c.length, c.tempo, 100,
                                                              c.articulation, 0, 1);
    const NoteTiming t = ToneGenerator::ComputeNoteTiming(kCalibration, c.octave, c.semitone, c.length, c.tempo, 100,
                                                          c.articulation, 0, c.multiplier);
    const auto clocks = PitClocks{(t.on + t.off) * t.divisor};
    EXPECT_LE(clocks, ToneGenerator::kLongestNote) << c.what;
    // The limit is met to within one period, because the cut falls on a whole period: with divisor
    // 1137 there is room for 357,000,000 / 1137 = 313,984 of them.
    EXPECT_GT(clocks, ToneGenerator::kLongestNote - PitClocks{t.divisor}) << c.what;
    // The articulation keeps its share.
    EXPECT_NEAR(static_cast<double>(t.on) / static_cast<double>(t.on + t.off),
                static_cast<double>(whole.on) / static_cast<double>(whole.on + whole.off), 1e-6)
        << c.what;
  }
  // T1 L1 C, four minutes, is whole.
  const NoteTiming four_minutes = ToneGenerator::ComputeNoteTiming(kCalibration, 4, 0, 1, 1, 100, 7, 0, 0);
  // 10465 * 24 periods of 1137 clocks make about 285.6 million clocks, under the limit of 357
  // million.
  EXPECT_EQ(four_minutes.on + four_minutes.off, 251160u);
}

// The Beep is one sound whatever is set; the exit tunes are never slower
// than the default tempo (120 at 100%) but follow a faster one and the voice.
TEST(ToneGeneratorTest, BeepIsFixedAndTheExitTunesAreNeverSlowerThanTheDefaultTempo) {
  struct Case {
    const char* what;
    int tempo, step, voice, articulation;
    bool legato;
    int expected_tempo;
  };
  // The expected tempo is tempo times percentage, raised to 120 when lower: 60 at 12% is about 7
  // and becomes 120, while 255 at 800% stays at 2040.
  const Case cases[] = {
      {"T1", 1, 5, 0, 7, false, 120},
      {"T60 at 12%", 60, 0, 0, 7, false, 120},
      {"T255 at 800% plays the tune faster", 255, 10, 0, 7, false, 255 * 8},
      {"Bass, staccato", 120, 5, -2, 6, false, 120},
      {"Soprano at 800%, legato", 120, 10, 2, 8, true, 960},
  };
  const NoteTiming beep = ToneGenerator::ComputeNoteTiming(kCalibration, 1, 0, 32, 120, 100, 7, 0, 0);
  for (const Case& c : cases) {
    MusicRig rig;
    rig.music.tempo = static_cast<std::int16_t>(c.tempo);
    rig.conductor.setTempoStep(c.step);
    rig.conductor.pitchVoice = static_cast<std::int16_t>(c.voice);
    rig.music.multiplier = 32767;  // left by a note being parsed
    rig.music.dots = 3;
    rig.music.articulation = c.articulation;
    rig.music.legatoHold = c.legato;
    rig.hooks.Beep();
    ASSERT_EQ(rig.audio.changes().size(), 2u) << c.what;
    EXPECT_EQ(rig.audio.changes()[0].divisor, beep.divisor) << c.what;
    EXPECT_EQ(rig.audio.changes()[1].divisor, 0) << c.what;
    EXPECT_EQ(rig.audio.changes()[1].when - rig.audio.changes()[0].when, PitClocks{beep.on * beep.divisor})
        << c.what;
    // The rig is new for each case and its clock starts at 0, so this is the beep's whole length
    // with its silent part. The multiplier and dots set above must not stretch it.
    EXPECT_EQ(rig.clock.now(), PitClocks{(beep.on + beep.off) * beep.divisor}) << c.what;
    rig.music.articulation = 7;
    rig.music.legatoHold = false;
    const PitClocks tune_start = rig.clock.now();
    rig.tone.PlaySignalNote(3, 0, 8);
    // The voice shifts the tune by octaves, so Bass at -2 plays octave 1, whereas the beep above
    // kept its divisor. Dots and multiplier are 0 here because the tune must ignore those left in
    // the rig.
    const NoteTiming tune = ToneGenerator::ComputeNoteTiming(kCalibration, 3 + c.voice, 0, 8,
                                                             c.expected_tempo, 100, 7, 0, 0);
    EXPECT_EQ(rig.clock.now() - tune_start, PitClocks{(tune.on + tune.off) * tune.divisor}) << c.what;
    // The string's state and the Conductor are as they were.
    EXPECT_EQ(rig.music.tempo, c.tempo) << c.what;
    EXPECT_EQ(rig.conductor.tempoPercentage, kTempoTable[static_cast<std::size_t>(c.step)].percentage) << c.what;
    EXPECT_EQ(rig.conductor.pitchVoice, c.voice) << c.what;
    EXPECT_EQ(rig.music.multiplier, 32767) << c.what;
    EXPECT_EQ(rig.music.dots, 3) << c.what;
  }
}

TEST(ToneGeneratorTest, StartupSetsTheConductorAndTheDefaults) {
  MusicRig rig;
  // The settings are moved off their defaults first, so that a startup that left one of them alone
  // would be caught.
  rig.conductor.pitchVoice = 2;
  rig.conductor.setTempoStep(9);
  rig.music.transposition = 5;
  rig.music.octave = 1;
  rig.tone.setSoundFlag(false);
  rig.tone.MusicStartup();
  EXPECT_EQ(rig.conductor.pitchVoice, 0);
  EXPECT_EQ(rig.conductor.tempoStep, 5);
  EXPECT_EQ(rig.conductor.tempoPercentage, 100);
  EXPECT_EQ(rig.music.transposition, 0);
  EXPECT_EQ(rig.music.octave, 4);
  EXPECT_TRUE(rig.tone.soundFlag());
  EXPECT_EQ(rig.tone.calibrationValue(), kCalibration);
}

}  // namespace
}  // namespace tarvik::music_test

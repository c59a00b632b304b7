/*
 * Checks the conductor's defaults, its table of tempo steps and what a reset of the play state
 * leaves alone, on plain objects without a clock or speaker.
 */
#include "music/music_state.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik {
namespace {

TEST(ConductorTest, AFreshStartPlaysAsWritten) {
  const ConductorSettings conductor;
  EXPECT_EQ(conductor.tempoStep, 5);
  EXPECT_EQ(conductor.tempoPercentage, 100);
  EXPECT_EQ(conductor.pitchVoice, 0);
  EXPECT_EQ(conductor.version, ConductorSettings::kFull);
  EXPECT_EQ(conductor.clockUpdateOff, 0);
  EXPECT_EQ(conductor.noteDisplayOff, 0);
  EXPECT_EQ(conductor.waitIndex, 0);
}

TEST(ConductorTest, EveryStepHasItsTablePercentage) {
  const int percentages[] = {12, 25, 50, 71, 84, 100, 119, 141, 200, 400, 800};
  ConductorSettings conductor;
  for (int step = 0; step < 11; ++step) {
    conductor.setTempoStep(step);
    EXPECT_EQ(conductor.tempoStep, step);
    EXPECT_EQ(conductor.tempoPercentage, percentages[step]);
    // Skips three characters of the menu text and reads the number after them, so the label and
    // the percentage cannot drift apart.
    EXPECT_EQ(std::stoi(std::string(kTempoTable[static_cast<std::size_t>(step)].menuItem).substr(3)),
              percentages[step]);
  }
  // Steps outside 0 to 10 end at the nearest table entry: 11 gives 800 and -1 gives 12.
  conductor.setTempoStep(11);
  EXPECT_EQ(conductor.tempoPercentage, 800);
  conductor.setTempoStep(-1);
  EXPECT_EQ(conductor.tempoPercentage, 12);
  // No J among the menu letters.
  EXPECT_EQ(kTempoTable[9].menuItem[0], 'K');
}

TEST(MusicStateTest, ResetPlayDefaultsLeavesTranspositionLegatoAndChain) {
  MusicState music;
  // Each field gets a value unlike its default, so one that the reset skipped would show.
  music.octave = 1;
  music.length = 16;
  music.tempo = 200;
  music.articulation = 6;
  music.keySignature = 9;
  music.dots = 2;
  music.multiplier = 3;
  music.transposition = 4;
  music.legatoHold = true;
  music.chainFlag = true;
  music.ResetPlayDefaults();
  EXPECT_EQ(music.octave, 4);
  EXPECT_EQ(music.length, 4);
  EXPECT_EQ(music.tempo, 120);
  EXPECT_EQ(music.articulation, 7);
  EXPECT_EQ(music.keySignature, 0);
  EXPECT_EQ(music.dots, 0);
  EXPECT_EQ(music.multiplier, 0);
  EXPECT_EQ(music.transposition, 4);
  EXPECT_TRUE(music.legatoHold);
  EXPECT_TRUE(music.chainFlag);
}

}  // namespace
}  // namespace tarvik

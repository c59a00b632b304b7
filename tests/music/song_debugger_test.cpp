#include "music/song_debugger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "music_rig.h"

namespace tarvik::music_test {
namespace {

using test::keys::kEnter;
using test::keys::kEsc;
constexpr std::uint16_t kSpace = 0x3920;

// Divisors of the notes of octave 4.
constexpr std::uint16_t kC = 1137, kD = 1013, kE = 902;

class SongDebuggerTest : public ::testing::Test {
 protected:
  // The tones sounded since the run began, one per note.
  std::vector<std::uint16_t> tones() const {
    std::vector<std::uint16_t> out;
    for (const Segment& s : rig.segments()) {
      if (s.divisor != 0) out.push_back(s.divisor);
    }
    return out;
  }
  RunEnd debug(int current = 0) {
    rig.audio.clear();
    return rig.player.DebugSelectedSongs(current);
  }
  std::string keyLine() const { return rig.rowText(SongDebugger::kKeyRow).substr(0, 37); }
  // The attribute of the cell that holds character `i` of the string.
  std::uint8_t markOf(std::size_t i) const {
    return rig.video.memory().attribute(SongDebugger::kTextTop + static_cast<int>(i / 80), static_cast<int>(i % 80));
  }

  MusicRig rig;
};

// Three notes and two blanks: five steps, each sounding at most one note.
TEST_F(SongDebuggerTest, StepModeTakesOneSpaceForEveryCommand) {
  rig.addSong("one", "C D E");
  const std::string under = rig.rowText(1);
  const std::uint8_t plain = rig.colors.attribute(ColorArea::DisplayOfSongs);
  rig.keys.then([&] {
        EXPECT_EQ(keyLine(), SongDebugger::kStepKeysText);
        EXPECT_EQ(rig.rowText(1).substr(0, 6), "C D E ");
        EXPECT_TRUE(tones().empty());
      })
      .key(kSpace)
      .then([&] {
        EXPECT_EQ(tones(), std::vector<std::uint16_t>{kC});
        // The blank about to be taken is marked, the C is not any more.
        EXPECT_EQ(markOf(1), invertAttribute(plain));
        EXPECT_EQ(markOf(0), plain);
      })
      .key(kSpace)
      .key(kSpace)
      .then([&] { EXPECT_EQ(tones(), (std::vector<std::uint16_t>{kC, kD})); })
      .key(kSpace)
      .key(kSpace)
      .then([&] {
        EXPECT_EQ(keyLine(), SongDebugger::kEndKeysText);
        EXPECT_EQ(tones(), (std::vector<std::uint16_t>{kC, kD, kE}));
      })
      .key(kEsc);
  EXPECT_EQ(debug(), RunEnd::Completed);
  EXPECT_TRUE(rig.keys.empty());
  EXPECT_FALSE(rig.engine.debugger.Debugging());
  // The Portal is closed: the screen under it is back.
  EXPECT_EQ(rig.rowText(1), under);
}

TEST_F(SongDebuggerTest, EnterRunsToTheEndAndEscThereLeaves) {
  rig.addSong("one", "CDE");
  rig.keys.key(kEnter).then([&] { EXPECT_EQ(keyLine(), SongDebugger::kEndKeysText); }).key(kEsc);
  debug();
  EXPECT_EQ(tones(), (std::vector<std::uint16_t>{kC, kD, kE}));
  EXPECT_TRUE(rig.keys.empty());
}

// Esc while stepping goes to the end prompt, not straight out.
TEST_F(SongDebuggerTest, EscWhileSteppingGoesToTheEndPrompt) {
  rig.addSong("one", "CDE");
  rig.keys.key(kSpace).key(kEsc).then([&] { EXPECT_EQ(keyLine(), SongDebugger::kEndKeysText); }).key(kEsc);
  debug();
  EXPECT_EQ(tones(), std::vector<std::uint16_t>{kC});
  EXPECT_TRUE(rig.keys.empty());
}

// The second pass starts from the state the first one left: one octave up.
// It runs, as the first pass did when it ended: the run flag survives.
TEST_F(SongDebuggerTest, EnterAtTheEndRestartsWithTheMusicStateLeft) {
  rig.addSong("one", ">C");
  rig.keys.key(kEnter).key(kEnter).then([&] { EXPECT_EQ(keyLine(), SongDebugger::kEndKeysText); }).key(kEsc);
  debug();
  const std::vector<std::uint16_t> sounded = tones();
  ASSERT_EQ(sounded.size(), 2u);
  EXPECT_NEAR(sounded[1] * 2, sounded[0], 2);
  EXPECT_TRUE(rig.keys.empty());
}

// A chained song is stepped too, with an end prompt of its own.
TEST_F(SongDebuggerTest, AChainedSongIsSteppedWithItsOwnEndPrompt) {
  rig.addSong("one", "CJ");
  rig.addSong("two", "D");
  rig.addSong("three", "E");
  rig.keys.key(kSpace)
      .key(kSpace)
      .then([&] { EXPECT_EQ(keyLine(), SongDebugger::kEndKeysText); })
      .key(kEsc)
      .then([&] {
        EXPECT_EQ(rig.rowText(1).substr(0, 2), "D ");
        EXPECT_EQ(keyLine(), SongDebugger::kStepKeysText);
        EXPECT_EQ(tones(), std::vector<std::uint16_t>{kC});
      })
      .key(kSpace)
      .then([&] { EXPECT_EQ(keyLine(), SongDebugger::kEndKeysText); })
      .key(kEsc);
  debug();
  EXPECT_EQ(tones(), (std::vector<std::uint16_t>{kC, kD}));
  EXPECT_TRUE(rig.keys.empty());
}

TEST_F(SongDebuggerTest, SelectedSongsAreDebuggedOneAfterAnother) {
  rig.addSong("one", "C");
  rig.addSong("two", "D");
  rig.conductor.waitIndex = ConductorSettings::kMaxWaitIndex;
  for (SongRecord* song = rig.library.songs().head(); song != nullptr; song = song->next) {
    rig.library.Select(*song, SelectedWindow::Redraw);
  }
  rig.keys.key(kSpace).key(kEsc).then([&] { EXPECT_EQ(rig.rowText(1).substr(0, 2), "D "); }).key(kSpace).key(kEsc);
  debug();
  EXPECT_EQ(tones(), (std::vector<std::uint16_t>{kC, kD}));
  EXPECT_TRUE(rig.keys.empty());
}

// Background strings are stepped as they are written to the buffer, and
// sound once the string has ended.
TEST_F(SongDebuggerTest, BackgroundStringsAreSteppedAsTheyAreWritten) {
  rig.addSong("one", "MBCDE");
  // "MB" is one command.
  rig.keys.key(kSpace)
      .key(kSpace)
      .then([&] { EXPECT_EQ(rig.music.backgroundCount, 1); })
      .key(kSpace)
      .key(kSpace)
      .then([&] {
        EXPECT_EQ(rig.music.backgroundCount, 3);
        EXPECT_TRUE(tones().empty());
      })
      .key(kEsc);
  debug();
  EXPECT_TRUE(rig.keys.empty());
  EXPECT_TRUE(rig.background.playing());
}

TEST_F(SongDebuggerTest, WithoutMemoryForItsPortalTheSongPlaysPlainly) {
  rig.addSong("one", "CDE");
  rig.allocation.failAllocation(1);
  rig.keys.then([&] { EXPECT_NE(rig.rowText(11).find(SongDebugger::kNoMemoryText), std::string::npos); }).key(kEsc);
  debug();
  EXPECT_EQ(tones(), (std::vector<std::uint16_t>{kC, kD, kE}));
  EXPECT_TRUE(rig.keys.empty());
}

}  // namespace
}  // namespace tarvik::music_test

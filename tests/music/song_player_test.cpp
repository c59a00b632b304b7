/*
 * Plays songs on a simulated machine and judges the player by what would be heard. Songs are short
 * note strings with distinct divisors, so the list of tones tells which songs played and in what
 * order, while the silences between tones tell whether the player waited or went straight on. Keys
 * are scripted for given clock times before a run starts. The last test checks the layout of the
 * title line by itself.
 */
#include "music/song_player.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "music_rig.h"

namespace tarvik::music_test {
namespace {

// Divisors of the notes of octave 4.
constexpr std::uint16_t kC = 1137, kD = 1013, kE = 902, kF = 851, kG = 758, kA = 676, kB = 602;

std::vector<std::uint16_t> tonesOf(const std::vector<Segment>& sound) {
  std::vector<std::uint16_t> out;
  for (const Segment& s : sound) {
    if (s.divisor != 0) out.push_back(s.divisor);
  }
  return out;
}

// The silences between tones, in clocks.
std::vector<PitClocks> gapsOf(const std::vector<Segment>& sound) {
  std::vector<PitClocks> out;
  // The first and last segments are left out, since a silence there is not between tones. The
  // bound i + 1 < size() also holds for an empty list, where size() - 1 would wrap around.
  for (std::size_t i = 1; i + 1 < sound.size(); ++i) {
    if (sound[i].divisor == 0) out.push_back(sound[i].clocks);
  }
  return out;
}

class SongPlayerTest : public ::testing::Test {
 protected:
  void fiveSongs() {
    rig.addSong("one", "C");
    rig.addSong("two", "D");
    rig.addSong("three", "E");
    rig.addSong("four", "F");
    rig.addSong("five", "G");
  }
  // Forgets the sound logged so far, so the segments returned come from this action alone; start_
  // lets a test check how long it took.
  std::vector<Segment> run(const std::function<void()>& what) {
    rig.audio.clear();
    start_ = rig.clock.now();
    what();
    return rig.segments();
  }

  MusicRig rig;
  PitClocks start_ = 0;
  // A quarter C's silence, and the whole note's wait between songs.
  static constexpr PitClocks kCSilence = 66 * 1137;
};

TEST_F(SongPlayerTest, AllSongsFromTheThirdThenFromTheFirst) {
  fiveSongs();
  std::optional<RunEnd> result;
  // Songs count from 0, so 2 starts at the third; after the fifth the run wraps round to the songs
  // before the start.
  const std::vector<Segment> sound = run([&] { result = rig.player.PlayAllSongs(2); });
  EXPECT_EQ(result, RunEnd::Completed);
  EXPECT_EQ(tonesOf(sound), (std::vector<std::uint16_t>{kE, kF, kG, kC, kD}));
  // A wait of about two seconds after each song.
  for (PitClocks gap : gapsOf(sound)) EXPECT_GT(gap, 2 * kPitClocksPerSecond - kPitClocksPerSecond / 10);
  EXPECT_EQ(rig.text.geometry().functionBarTop, 22);
  EXPECT_EQ(rig.rowText(22).substr(0, 36), SongPlayer::kFunctionBarText);
}

TEST_F(SongPlayerTest, AChainedSongFollowsAtOnceAndIsNotPlayedTwice) {
  // J chains to the next song. D is then played in the first song's turn and has to be counted, or
  // the run would play it a second time.
  rig.addSong("one", "CJ");
  rig.addSong("two", "D");
  rig.addSong("three", "E");
  const std::vector<Segment> sound = run([&] { rig.player.PlayAllSongs(0); });
  EXPECT_EQ(tonesOf(sound), (std::vector<std::uint16_t>{kC, kD, kE}));
  const std::vector<PitClocks> gaps = gapsOf(sound);
  ASSERT_EQ(gaps.size(), 2u);
  // The chained D follows after C's own 66 silent periods, with no wait added.
  EXPECT_EQ(gaps[0], kCSilence);
  EXPECT_GT(gaps[1], 2 * kPitClocksPerSecond - kPitClocksPerSecond / 10);
}

// A chain count left by an earlier run must not skip songs of the next one.
TEST_F(SongPlayerTest, EveryRunStartsWithNoChainPending) {
  rig.addSong("one", "CJ");
  rig.addSong("two", "D");
  rig.addSong("three", "E");
  struct Case {
    const char* what;
    std::function<void()> run;
    std::vector<std::uint16_t> tones;
  };
  // From the second song D is heard twice: as the start, and again when the run wraps round to C,
  // which chains to it.
  const Case cases[] = {
      {"F5", [&] { rig.player.PlayAllSongs(0); }, {kC, kD, kE}},
      {"F5 from the second", [&] { rig.player.PlayAllSongs(1); }, {kD, kE, kC, kD}},
      {"F4", [&] { rig.player.PlaySelectedSongs(0); }, {kC, kD}},
  };
  for (const Case& c : cases) {
    // F4 on the chaining song leaves one song played by chaining behind.
    rig.player.PlaySelectedSongs(0);
    // Without a count left over here, a run that failed to clear it would still pass.
    ASSERT_EQ(rig.player.chainCount(), 1);
    EXPECT_EQ(tonesOf(run(c.run)), c.tones) << c.what;
  }
}

TEST_F(SongPlayerTest, AChainAtTheLastSongEndsQuietly) {
  rig.addSong("one", "CJ");
  EXPECT_EQ(rig.player.PlaySongByNumber(10, ConductorSettings::kFull), PlayEnd::Finished);
  EXPECT_EQ(rig.player.chainCount(), 0);
}

TEST_F(SongPlayerTest, TheBriefVersionLeavesOutTheBracedStretch) {
  // } opens the stretch and { closes it, so B is missing from the brief version and heard in the
  // full one.
  rig.addSong("one", "A}B{C");
  rig.conductor.version = ConductorSettings::kBrief;
  const std::vector<Segment> brief = run([&] { rig.player.PlaySongByNumber(10, rig.conductor.version); });
  EXPECT_EQ(tonesOf(brief), (std::vector<std::uint16_t>{kA, kC}));
  const std::vector<Segment> full = run([&] { rig.player.PlaySongByNumber(10, ConductorSettings::kFull); });
  EXPECT_EQ(tonesOf(full), (std::vector<std::uint16_t>{kA, kB, kC}));
}

TEST_F(SongPlayerTest, AKeyStopsTheSongAtItsNextNote) {
  rig.addSong("one", "CDE");
  rig.addSong("two", "G");
  // Clock 1000 is less than a millisecond into C, which still sounds to its end; the key takes
  // effect before D. It drops the rest of this song but not the run, so G follows.
  rig.keys.keyAt(1000, test::ScriptedKeys::keyWordFor('x'));
  std::optional<RunEnd> result;
  const std::vector<Segment> sound = run([&] { result = rig.player.PlayAllSongs(0); });
  EXPECT_EQ(result, RunEnd::Completed);
  EXPECT_EQ(tonesOf(sound), (std::vector<std::uint16_t>{kC, kG}));
  // The key was taken; the wait came after the stopped song.
  EXPECT_FALSE(rig.keyboard.keyAvailable());
  EXPECT_GT(gapsOf(sound)[0], 2 * kPitClocksPerSecond - kPitClocksPerSecond / 10);
}

TEST_F(SongPlayerTest, EscDuringASongEndsTheRun) {
  rig.addSong("one", "CDE");
  rig.addSong("two", "G");
  rig.keys.keyAt(1000, test::keys::kEsc);
  std::optional<RunEnd> result;
  const std::vector<Segment> sound = run([&] { result = rig.player.PlayAllSongs(0); });
  EXPECT_EQ(result, RunEnd::Escaped);
  EXPECT_EQ(tonesOf(sound), (std::vector<std::uint16_t>{kC}));
}

TEST_F(SongPlayerTest, KeysDuringTheWait) {
  rig.addSong("one", "C");
  rig.addSong("two", "D");
  rig.addSong("three", "E");
  // After C (half a second), in its wait: another key goes on at once...
  rig.keys.keyAt(kPitClocksPerSecond, test::ScriptedKeys::keyWordFor('x'));
  // ...and Esc in D's wait ends the run.
  rig.keys.keyAt(3 * kPitClocksPerSecond / 2, test::keys::kEsc);
  std::optional<RunEnd> result;
  const std::vector<Segment> sound = run([&] { result = rig.player.PlayAllSongs(0); });
  EXPECT_EQ(result, RunEnd::Escaped);
  EXPECT_EQ(tonesOf(sound), (std::vector<std::uint16_t>{kC, kD}));
  // C's tone ends at about 0.44 s and the key comes at 1 s, so the gap is near 0.56 s; a full wait
  // would make it more than 2 s.
  EXPECT_LT(gapsOf(sound)[0], kPitClocksPerSecond);
}

TEST_F(SongPlayerTest, TheWaitFollowsTheConductor) {
  rig.conductor.waitIndex = 6;
  const PitClocks before = rig.clock.now();
  EXPECT_EQ(rig.player.WaitBetweenSongs(), RunEnd::Completed);
  // One Delay(64): about 31 milliseconds.
  EXPECT_EQ(rig.clock.now() - before, 123 * 301);
}

TEST_F(SongPlayerTest, NothingSelectedPlaysTheCurrentSongWithoutAWait) {
  fiveSongs();
  const std::vector<Segment> sound = run([&] { rig.player.PlaySelectedSongs(1); });
  EXPECT_EQ(tonesOf(sound), (std::vector<std::uint16_t>{kD}));
  // A quarter D takes 587 periods, sounding and silent together. A wait after the song would make
  // the time longer.
  EXPECT_EQ(rig.clock.now() - start_, 587 * kD);
}

TEST_F(SongPlayerTest, SelectedSongsInTheirOrder) {
  fiveSongs();
  // Selected as 3, then 0, to differ from the library's order: F must come before C. The current
  // song, 2, is not selected and stays unheard.
  for (int number : {3, 0}) {
    SongRecord* song = rig.library.songs().findNumber(number);
    rig.library.Select(*song, SelectedWindow::Keep);
  }
  const std::vector<Segment> sound = run([&] { rig.player.PlaySelectedSongs(2); });
  EXPECT_EQ(tonesOf(sound), (std::vector<std::uint16_t>{kF, kC}));
  EXPECT_EQ(gapsOf(sound).size(), 1u);
}

TEST_F(SongPlayerTest, TheTitleStandsOnTheTopRowWhileTheSongPlays) {
  rig.addSong("Left|Middle|Right", "C");
  rig.screen.gotoCell(0, 0);
  // Something must stand on the top row beforehand, or a row merely blanked after the song would
  // pass for one put back.
  rig.text.putFormatted("Menu Bar");
  const ScreenImage before = rig.video.memory();
  rig.player.PlaySongByNumber(10, ConductorSettings::kFull);
  // The display still holds the picture from while the song played, although the video memory has
  // its old row back by now.
  const ScreenImage& shown = rig.display.shown();
  std::string top;
  for (int c = 0; c < 80; ++c) top += static_cast<char>(shown.character(0, c));
  EXPECT_EQ(top, "Left" + std::string(32, ' ') + "Middle" + std::string(33, ' ') + "Right");
  EXPECT_EQ(shown.attribute(0, 0), rig.colors.inverseAttribute(ColorArea::StatusLine));
  // The row comes back when the song ends.
  EXPECT_EQ(rig.video.memory(), before);
}

TEST(TitleLineTest, PartsLeftCentredRight) {
  struct Case {
    const char* title;
    int column;
    const char* text;
  };
  // The middle part is centred in the room between the other two, not on the row: for Left|Mid
  // that is (4 + 80 - 3) / 2 = 40, where the row's own centre would give 38.
  const Case cases[] = {
      {"Plain title", 0, "Plain title"}, {"|Centred", 36, "Centred"}, {"A|B|C", 79, "C"}, {"A|B|C", 39, "B"},
      {"Left|Mid", 40, "Mid"},           {"||Right", 75, "Right"},
  };
  for (const Case& c : cases) {
    const std::array<char, 80> line = TitleLineText(c.title);
    const std::string text(c.text);
    EXPECT_EQ(std::string(line.begin() + c.column, line.begin() + c.column + static_cast<long>(text.size())), text)
        << c.title;
  }
  const std::array<char, 80> long_line = TitleLineText(std::string(100, 'x'));
  EXPECT_EQ(std::string(long_line.begin(), long_line.end()), std::string(80, 'x'));
}

}  // namespace
}  // namespace tarvik::music_test

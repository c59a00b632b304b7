/*
 * Checks that random playing can reach the whole song list and keeps to it until Esc. Songs are
 * recognized by sound alone: each is given a distinct pair of pitch and number of notes, which is
 * read back from the recorded tones. The generator is seeded before each run, and an empty string
 * is played first to move the start of the recording.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "music/song_player.h"
#include "music_rig.h"

namespace tarvik::music_test {
namespace {

constexpr int kNotes = 84;

// Equal notes in a row stay separate only because a silent stretch lies between them; legato ones
// would already have been joined.
std::vector<std::uint16_t> tonesOf(const std::vector<Segment>& sound) {
  std::vector<std::uint16_t> out;
  for (const Segment& s : sound) {
    if (s.divisor != 0) out.push_back(s.divisor);
  }
  return out;
}

// Song i plays note N(i % 84 + 1), 1 + i / 84 times: its sound names it.
std::string songPlay(int i) {
  std::string play = "T255L64";
  for (int n = 0; n <= i / kNotes; ++n) play += "N" + std::to_string(i % kNotes + 1);
  return play;
}

TEST(RandomPlay, EverySongOfALongListIsACandidate) {
  MusicRig rig;
  std::map<std::uint16_t, int> note_of;
  for (int n = 0; n < kNotes; ++n) {
    const std::vector<std::uint16_t> tones = tonesOf(rig.play("T255L64N" + std::to_string(n + 1)));
    ASSERT_EQ(tones.size(), 1u);
    note_of[tones[0]] = n;
  }
  // Every note must have its own divisor, or a tone could not be traced back to one song.
  ASSERT_EQ(note_of.size(), static_cast<std::size_t>(kNotes));
  constexpr int kSongs = 300;
  for (int i = 0; i < kSongs; ++i) rig.addSong("song " + std::to_string(i), songPlay(i));
  EXPECT_EQ(rig.player.randomCandidateCount(), kSongs);

  rig.player.seedRandom(1);
  std::set<int> played;
  for (int pass = 0; pass < 600; ++pass) {
    // An empty string marks where the song's sound starts.
    rig.play("");
    EXPECT_EQ(rig.player.PlayRandomSong(), PlayEnd::Finished);
    const std::vector<std::uint16_t> tones = tonesOf(rig.segments());
    ASSERT_FALSE(tones.empty());
    ASSERT_TRUE(note_of.count(tones[0]) == 1);
    // Reverses songPlay: three tones of note index 2 give (3 - 1) * 84 + 2 = 170.
    played.insert(static_cast<int>(tones.size() - 1) * kNotes + note_of[tones[0]]);
  }
  EXPECT_LT(*played.rbegin(), kSongs);
  // Far beyond the first 90 songs, and most of the list heard.
  EXPECT_GE(*played.rbegin(), 250);
  EXPECT_GT(played.size(), 200u);
}

TEST(RandomPlay, PlaysTheListsSongsUntilEsc) {
  MusicRig rig;
  rig.addSong("one", "C");
  rig.addSong("two", "D");
  rig.addSong("three", "E");
  std::set<std::uint16_t> allowed;
  // The divisors are taken from the engine itself, by playing each song's text once.
  for (const char* play : {"C", "D", "E"}) allowed.insert(tonesOf(rig.play(play))[0]);
  rig.play("");
  rig.keys.keyAt(rig.clock.now() + 6 * kPitClocksPerSecond, 0x011B);
  rig.player.seedRandom(7);
  rig.player.PlaySongsRandomly();
  // The Esc must have been used up, not left for the next reader.
  EXPECT_TRUE(rig.keys.empty());
  const std::vector<std::uint16_t> tones = tonesOf(rig.segments());
  // A quarter note and a whole note's wait: two seconds a song.
  EXPECT_GE(tones.size(), 2u);
  for (std::uint16_t tone : tones) EXPECT_EQ(allowed.count(tone), 1u) << tone;
  EXPECT_EQ(rig.rowText(22).substr(0, 36), SongPlayer::kFunctionBarText);
}

}  // namespace
}  // namespace tarvik::music_test

// Songs written out and read back in play as they did. The PLAY
// interpreter is the judge: a string and its copy must make the same sound,
// write the same background music and leave the same state behind.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "library/song_export.h"
#include "library/song_file_format.h"
#include "library/song_import.h"
#include "library_test_support.h"
#include "music_rig.h"

namespace tarvik {
namespace {

using music_test::MusicRig;
using music_test::Segment;

struct Song {
  std::string title;
  std::string play;
};

// What a string does, from the state every song starts in.
struct Rendition {
  std::vector<Segment> sound;
  std::vector<std::uint8_t> background;
  std::vector<int> state_after;
  bool operator==(const Rendition&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rendition& r) {
  out << r.sound.size() << " stretches:";
  for (std::size_t i = 0; i < r.sound.size() && i < 12; ++i) out << " " << r.sound[i];
  out << " ...; state";
  for (int value : r.state_after) out << " " << value;
  return out;
}

Rendition render(MusicRig& rig, std::string_view play) {
  rig.background.StopBackgroundMusic();
  // A known background buffer, so that a string that writes none is told
  // from one that writes the same as the string before.
  rig.interpreter.PlayString("MBR");
  rig.background.StopBackgroundMusic();
  // A rest at the start lasts by the pitch of the last note played.
  rig.interpreter.PlayString("T255L64C");
  rig.music.ResetPlayDefaults();
  rig.music.transposition = 0;
  Rendition r;
  r.sound = rig.play(play);
  rig.background.StopBackgroundMusic();
  const auto& bytes = rig.interpreter.backgroundBuffer().bytes;
  r.background.assign(bytes.begin(), bytes.end());
  const MusicState& m = rig.music;
  r.state_after = {m.octave, m.length, m.tempo, m.articulation, m.keySignature, m.chainFlag ? 1 : 0};
  return r;
}

std::vector<Song> demoSongs() {
  const std::string bytes = readBytes(std::string(TARVIK_SOURCE_DIR) + "/songs/DEMO.SNG");
  EXPECT_FALSE(bytes.empty());
  std::vector<Song> songs;
  SongFileReader reader(bytes);
  SongFileEntry entry;
  while (reader.next(entry)) songs.push_back({std::string(entry.title), std::string(entry.play)});
  return songs;
}

// Strings that put what a break can harm (blanks, digits, suffixes, "$",
// commands that look at the next character) at every place near the first
// break, between fillers of several kinds.
std::vector<std::string> stringsNearABreak() {
  const std::vector<std::string> fragments = {
      "C 8",   "C8 8", "C 8.",  "C .",    "C #",   "C8 *3", "C* 3", "M L", "M B",    "K F",    "KF #",
      "K2 #",  "(C) 3", "L 16", "O 3",    "T 60",  "N 40",  "P 8",  "> 3", "$CDE",   " $C",    "C $8",
      "C\t8",  "C $ 8", "C $#", "\"a 8\" 8", "D  $  $  E", "$$$$",  "C\t\t$ .",
  };
  const std::vector<std::string> fillers = {"CDEFGAB", "C8 ", "C 8 8 ", "E   ", "$ $ ", "L16 O3 ", "8 "};
  const auto stretch = [](const std::string& filler, std::size_t length) {
    std::string out;
    while (out.size() < length) out += filler;
    out.resize(length);
    return out;
  };
  std::vector<std::string> out;
  for (const std::string& filler : fillers) {
    for (const std::string& fragment : fragments) {
      for (std::size_t at = 0; at <= 80; ++at) {
        if (at > 3 && at < 60) continue;
        out.push_back(stretch(filler, at) + fragment + stretch(filler, 40) + fragment);
      }
    }
  }
  return out;
}

void expectWellFormedLines(std::string_view file, const std::string& context) {
  std::string_view rest = file;
  while (!rest.empty()) {
    const std::size_t end = rest.find("\r\n");
    ASSERT_NE(end, std::string_view::npos) << context;
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 2);
    EXPECT_LE(line.size(), kWrapWidth + 1) << context;  // "$" and a title of 76
  }
}

TEST(AsciiRoundTrip, TheDemoSongsAndStringsNearABreakComeBackAsTheyPlayed) {
  std::vector<Song> songs = demoSongs();
  ASSERT_GE(songs.size(), 10u);
  int generated = 0;
  for (const std::string& play : stringsNearABreak()) songs.push_back({"Generated " + std::to_string(++generated), play});

  std::string file;
  for (const Song& song : songs) AppendAsciiSong(file, song.title, song.play);
  expectWellFormedLines(file, "the export");

  MusicRig rig;
  AsciiSongReader reader(file);
  ImportedSong back;
  std::size_t count = 0;
  for (const Song& song : songs) {
    ASSERT_TRUE(reader.next(back)) << "songs lost after " << count;
    ++count;
    ASSERT_EQ(back.title, song.title) << "a song split in two before it";
    EXPECT_FALSE(back.shortened);
    EXPECT_EQ(render(rig, back.play), render(rig, song.play)) << "[" << song.play << "] came back as [" << back.play
                                                              << "]";
  }
  EXPECT_FALSE(reader.next(back)) << "no song more than there were";
}

TEST(AsciiRoundTrip, ALeadingDollarOrANumberAfterABreakStaysWhatItWas) {
  const std::string eighths(74, 'C');
  const struct {
    const char* name;
    std::string play;
  } cases[] = {
      {"a string beginning with $", "$CDE"},
      {"blanks, then $", "   $CDE"},
      {"a number after blanks at the break", eighths + " 8 D"},
  };
  MusicRig rig;
  for (const auto& c : cases) {
    std::string file;
    AppendAsciiSong(file, "One", c.play);
    AppendAsciiSong(file, "Two", "G");
    AsciiSongReader reader(file);
    ImportedSong first;
    ImportedSong second;
    ASSERT_TRUE(reader.next(first)) << c.name;
    ASSERT_TRUE(reader.next(second)) << c.name;
    EXPECT_FALSE(reader.next(second)) << c.name;
    EXPECT_EQ(first.title, "One") << c.name;
    EXPECT_EQ(second.title, "Two") << c.name;
    EXPECT_EQ(render(rig, first.play), render(rig, c.play)) << c.name << ": " << first.play;
  }
}

TEST(BasicRoundTrip, TheMusicComesBackWhateverTheTitle) {
  const std::vector<std::string> titles = {
      "Plain",
      "PLAY \"Chopsticks\"",
      "PLAY \"T255 L64 CCCC\"",
      "It's PLAY time: PLAY \"O1C\"",
      "REM \"quoted\" ' PLAY \"D\"",
      "THENPLAY\"E\" ELSEPLAY\"F\"",
      "\"",
      "",
  };
  MusicRig rig;
  for (const std::string& title : titles) {
    for (const Song& song : demoSongs()) {
      std::string program;
      BasicExport basic;
      basic.AppendSong(program, title, song.play);
      const std::string back = JoinBasicPlayStrings(program);
      EXPECT_EQ(render(rig, back), render(rig, song.play)) << title << " / " << song.title << ": " << back;
    }
  }
}

}  // namespace
}  // namespace tarvik

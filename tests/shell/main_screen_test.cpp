#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/screen_dump.h"
#include "support/test_machine.h"

namespace tarvik::test {
namespace {

// The order matters: the walk expects Alpha and Bravo to come first, and Mike, at index 12, is the
// first of three titles starting with M.
const std::vector<std::string> kTitles = {
    "Alpha",   "Bravo",  "Charlie", "Delta",  "Echo",    "Foxtrot", "Golf",    "Hotel",  "India", "Juliet",
    "Kilo",    "Lima",   "Mike",    "November", "Oscar", "Papa",    "Quebec",  "Romeo",  "Sierra", "Tango",
    "Uniform", "Victor", "Whiskey", "X-ray",  "Yankee",  "Zulu",    "Mango",   "Melon",  "Olive", "Peach"};

// Thirty short songs, one line each of title and music.
std::string thirtySongs() {
  std::string file;
  for (const std::string& title : kTitles) file += title + "\r\nT255L64C\r\n";
  return file;
}

std::vector<std::string> songTitles(TestMachine& m) {
  std::vector<std::string> titles;
  for (SongRecord* song = m.program->library().songs().head(); song != nullptr; song = song->next) {
    titles.emplace_back(song->text->title());
  }
  return titles;
}

constexpr std::uint16_t kSpace = 0x3920;
constexpr std::uint16_t kCtrlS = 0x1F13;

// The whole main screen as a user walks it: browse, select, play, move,
// delete, undelete, leave. Every stop is checked against a golden screen.
TEST(MainScreenWalk, BrowseSelectPlayMoveDeleteUndeleteAndLeave) {
  TestMachine m;
  m.writeFile("SONGS.SNG", thirtySongs());
  // The inner lambda keeps its own copy of the name, because the argument is gone by the time the
  // run calls it.
  const auto snap = [&](const std::string& name) { return [&m, name] { expectScreen(m.screen(), name); }; };
  m.keys.then(snap("walk_01_opened"))
      .text("M")  // the first song starting with M
      .then(snap("walk_02_letter_jump"))
      .key(keys::kPgDn)
      .then(snap("walk_03_page_down"))
      .key(keys::kHome)
      .key(keys::kF3)
      .key(keys::kDown)
      .key(keys::kF3)
      .key(keys::kDown)
      .key(keys::kF3)
      .then(snap("walk_04_three_selected"))
      .key(keys::kF4)
      .then(snap("walk_05_after_playing"))
      .key(keys::kF8)
      .key(keys::kHome)
      .key(kSpace)
      .key(keys::kDown)
      .key(keys::kDown)
      .then(snap("walk_06_moving"))
      .key(keys::kEsc)
      .then([&] { EXPECT_EQ(songTitles(m), kTitles) << "Esc puts the song back"; })
      .key(keys::kF3)
      .key(keys::kDown)
      .key(keys::kF3)
      .key(keys::kDel)
      .then(snap("walk_07_delete_question"))
      .key(keys::kEnter)
      .then([&] {
        // Two of thirty titles go, leaving 28 from Charlie on. Charlie was selected for playing
        // earlier, so its survival shows that the old selection no longer counts at Del.
        std::vector<std::string> left(kTitles.begin() + 2, kTitles.end());
        EXPECT_EQ(songTitles(m), left);
      })
      .key(kCtrlS)
      .key(keys::kDown)
      .then(snap("walk_08_selections_pull_down"))
      .key(keys::kEnter)
      .key(keys::kEnter)
      .then([&] {
        // Undeleted songs come back at the end, the most recently deleted first.
        std::vector<std::string> expected(kTitles.begin() + 2, kTitles.end());
        expected.push_back("Bravo");
        expected.push_back("Alpha");
        EXPECT_EQ(songTitles(m), expected);
      })
      .key(keys::kEsc)
      .then(snap("walk_09_cancel_question"))
      .key(keys::kEnter);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);

  // The selection was played: three songs, each one tone.
  int tones = 0;
  // A divisor of 0 switches the speaker off, so only the other changes count as tones.
  for (const ToneChange& change : m.audio.changes()) tones += change.divisor != 0 ? 1 : 0;
  EXPECT_EQ(tones, 3);
  // Leaving with Esc threw the changes away.
  EXPECT_EQ(m.readFile("SONGS.SNG"), thirtySongs());
}

TEST(MainScreenWalk, EnterSavesTheChangesAndEscWithoutChangesAsksNothing) {
  {
    TestMachine m;
    m.writeFile("SONGS.SNG", thirtySongs());
    // Delete the first song (YES is the default), then Enter and YES to leave.
    m.keys.key(keys::kDel).key(keys::kEnter).key(keys::kEnter).key(keys::kDown).key(keys::kEnter);
    EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
    // Alpha's two lines take 5 + 2 + 8 + 2 = 17 bytes, so the saved file must equal the old one
    // from byte 17 on.
    EXPECT_EQ(m.readFile("SONGS.SNG"), thirtySongs().substr(std::string("Alpha\r\nT255L64C\r\n").size()));
  }
  {
    TestMachine m;
    m.writeFile("SONGS.SNG", thirtySongs());
    m.keys.key(keys::kEsc);
    EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
    EXPECT_TRUE(m.keys.empty());
  }
}

TEST(MainScreen, TabWithoutSelectionSaysSoAndTheFileLineShowsTheName) {
  TestMachine m;
  m.writeFile("MYSONGS.SNG", thirtySongs());
  m.keys.key(keys::kTab).then([&] { expectScreen(m.screen(), "main_no_songs_selected"); }).key(keys::kEsc).key(keys::kEsc);
  EXPECT_EQ(m.run({"mysongs"}), 0);
}

// The file's own name: no folder, cut at the last "." of the name itself.
TEST(MainScreen, CurrentFileLineKeepsTheLast18CharactersWithoutExtension) {
  EXPECT_EQ(MainScreen::fileLineName(""), "<NO FILE>");
  EXPECT_EQ(MainScreen::fileLineName("SONGS.SNG"), "SONGS");
  EXPECT_EQ(MainScreen::fileLineName("ABCDEFGHIJKLMNOPQRSTUVWXYZABCD.SNG"), "MNOPQRSTUVWXYZABCD");
  EXPECT_EQ(MainScreen::fileLineName("/music/folk/SONGS.SNG"), "SONGS");
  EXPECT_EQ(MainScreen::fileLineName("/HOME/ME/.LOCAL/SHARE/TARVIK/DEMO.SNG"), "DEMO");
  EXPECT_EQ(MainScreen::fileLineName("OLD.TUNES.SNG"), "OLD.TUNES");
  EXPECT_EQ(MainScreen::fileLineName("A.B/FOLK."), "FOLK");
  EXPECT_EQ(MainScreen::fileLineName("A.B/FOLK"), "FOLK");
}

// A name from the command line, in a folder with a dot, shows as the file's
// own name in capitals, the accented letters too.
TEST(MainScreen, TheFileLineShowsTheOwnNameInCapitals) {
  TestMachine m;
  std::filesystem::create_directories(m.directory.path() + "/my.tunes");
  m.writeFile("my.tunes/f\xC3\xBCr.sng", "One\r\nC\r\n");
  m.keys.then([&] {
    // "FÜR" in code page 437.
    EXPECT_TRUE(onScreen(m.memory(), "Current .SNG file:                F\x9AR")) << m.screen();
    EXPECT_EQ(m.program->library().songs().size(), 1u);
  });
  m.keys.key(keys::kEsc);
  EXPECT_EQ(m.run({"my.tunes/f\xC3\xBCr.sng"}), 0);
  EXPECT_FALSE(m.directory.exists("my.tunes/F\xC3\x9CR.SNG")) << "the file was found, not made anew";
}

}  // namespace
}  // namespace tarvik::test

namespace tarvik::test {
namespace {

// Memory-mapped output, BIOS output ("/N") and direct update ("/D") draw
// the same screens, cell for cell and attribute for attribute.
TEST(MainScreen, EveryOutputPathDrawsTheSamePicture) {
  const auto screensWith = [](std::vector<std::string> arguments) {
    TestMachine m;
    m.writeFile("SONGS.SNG", thirtySongs());
    std::vector<std::string> screens;
    const auto snap = [&] { screens.push_back(m.screen()); };
    m.keys.then(snap)
        .key(keys::kF3)
        .key(keys::kDown)
        .key(keys::kF3)
        .then(snap)
        .key(keys::kDel)
        .then(snap)
        .key(keys::kEsc)
        .key(keys::kF10)
        .key(keys::kRight)
        .then(snap)
        .key(keys::kEsc)
        .key(keys::kEsc)
        .key(keys::kEsc);
    arguments.insert(arguments.begin(), "SONGS.SNG");
    EXPECT_EQ(m.run(arguments), 0);
    // Only "/N" turns memory mapping off; with "/D" alone the screen must still be memory mapped.
    const bool bios_output = std::find(arguments.begin(), arguments.end(), "/N") != arguments.end();
    EXPECT_EQ(m.program->screen().screenMemoryMapped(), !bios_output);
    return screens;
  };
  const std::vector<std::string> memory_mapped = screensWith({});
  // Pins the four snapshots of the script: if the runs took none at all, the comparisons below
  // would pass without comparing anything.
  ASSERT_EQ(memory_mapped.size(), 4u);
  for (const std::vector<std::string>& qualifiers :
       std::vector<std::vector<std::string>>{{"/N"}, {"/D"}, {"/N", "/D"}}) {
    const std::vector<std::string> other = screensWith(qualifiers);
    ASSERT_EQ(other.size(), memory_mapped.size()) << qualifiers[0];
    for (std::size_t i = 0; i < other.size(); ++i) EXPECT_EQ(other[i], memory_mapped[i]) << qualifiers[0] << " screen " << i;
  }
}

}  // namespace
}  // namespace tarvik::test

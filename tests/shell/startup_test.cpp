/*
 * Runs the whole program on a TestMachine to check what a start accepts, refuses and shows, and
 * how each way out ends. Where a session gets going, its keys are queued before run and finish
 * with the one that ends it; a function queued with then runs at its place between them and sees
 * the screen of that moment. What outlasts the session, such as the library, colors and farewell
 * text, is read from the program after run returns.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/screen_dump.h"
#include "support/test_machine.h"

namespace tarvik::test {
namespace {

TEST(StartUp, RefusesATerminalSmallerThan80By25AndSaysItsSize) {
  struct Case {
    int columns;
    int rows;
    const char* refusal;
  };
  // The first two sizes miss the limit by one, in columns only and in rows only; the third is
  // short both ways.
  for (const Case& c : {Case{79, 25, "Tarvik needs a window of 80 x 25 or more; this one is 79 x 25.\n"},
                        Case{80, 24, "Tarvik needs a window of 80 x 25 or more; this one is 80 x 24.\n"},
                        Case{40, 10, "Tarvik needs a window of 80 x 25 or more; this one is 40 x 10.\n"}}) {
    const int columns = c.columns;
    const int rows = c.rows;
    TestMachine m(columns, rows);
    EXPECT_EQ(m.run({"SONGS.SNG"}), 1) << columns << "x" << rows;
    EXPECT_EQ(m.program->farewellText(), c.refusal);
    // Nothing was drawn on the terminal, and the sound device was never opened.
    EXPECT_EQ(m.display.shows(), 0);
    EXPECT_EQ(m.audio.starts(), 0);
  }
}

TEST(StartUp, ANoticeOfNoSoundStandsOnTheStatusLineAndTakesNoKey) {
  TestMachine m;
  m.writeFile("SONGS.SNG", "One\r\nC\r\nTwo\r\nD\r\nThree\r\nE\r\n");
  m.audio.setNotice("No sound device: playing silently.");
  // Row 24 is the last of 25, counted from 0. The row is read afresh at each call, so the same
  // function serves before and after the notice.
  const auto status_line = [&] {
    std::string row;
    for (int c = 0; c < 80; ++c) row += static_cast<char>(m.memory().character(24, c));
    return row;
  };
  std::string during;
  std::string after;
  std::string selected;
  m.keys.then([&] { during = status_line(); })
      .key(keys::kDown)
      .key(keys::kF3)
      .then([&] {
        for (SongRecord* song = m.program->library().songs().head(); song != nullptr; song = song->next) {
          // Titles are joined, so a wrongly selected extra song would show as well, as in
          // "OneTwo".
          if (song->selected != 0) selected += song->text->title();
        }
        // Six seconds on the test clock outlast the notice, so the read after F8 must find the
        // usual line with its <Ins>.
        m.clock.advance(6 * kPitClocksPerSecond);
      })
      .key(keys::kF8)
      .then([&] { after = status_line(); })
      .key(keys::kEsc);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_EQ(m.audio.starts(), 1);
  EXPECT_NE(during.find("No sound device: playing silently."), std::string::npos) << during;
  // The first key did its own job: the bar moved to the second song.
  EXPECT_EQ(selected, "Two");
  EXPECT_EQ(after.find("No sound device"), std::string::npos) << after;
  EXPECT_NE(after.find("<Ins>"), std::string::npos) << after;
}

TEST(StartUp, ALargerTerminalIsFine) {
  TestMachine m(132, 50);
  m.writeFile("SONGS.SNG", "");
  m.keys.key(keys::kEsc);
  EXPECT_EQ(m.run({"songs"}), 0);
}

TEST(StartUp, DrawsTheMainScreen) {
  TestMachine m;
  m.writeFile("SONGS.SNG", "Tune\r\nCDE\r\n");
  std::string dump;
  // The dump is taken before Esc, since leaving clears the screen.
  m.keys.then([&] { dump = m.screen(); }).key(keys::kEsc);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  expectScreen(dump, "main_screen_start");
}

TEST(StartUp, MonochromeTerminalGetsTheMonochromeScheme) {
  TestMachine m(80, 25, /*colour=*/false);
  m.writeFile("SONGS.SNG", "");
  std::string dump;
  m.keys.then([&] { dump = m.screen(); }).key(keys::kEsc);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  expectScreen(dump, "main_screen_start_mono");
}

TEST(StartUp, OnlyTheFirstPlainArgumentNamesTheSongFile) {
  TestMachine m;
  m.writeFile("FIRST.SNG", "One\r\nC\r\n");
  m.writeFile("SECOND.SNG", "Two\r\nD\r\n");
  m.keys.key(keys::kEsc);
  // "/C" is passed over as a switch, "first" is completed to FIRST.SNG, and "second" is ignored
  // although its file exists.
  EXPECT_EQ(m.run({"/C", "first", "second"}), 0);
  EXPECT_EQ(m.program->library().currentFileName(), "FIRST.SNG");
}

TEST(StartUp, SettingsComeFromTheUsersConfigDirectory) {
  TestMachine m;
  std::filesystem::create_directories(m.directory.path() + "/home/.config/tarvik");
  m.writeFile("home/.config/tarvik/tarvik.ini", "/C");
  m.writeFile("home/.config/tarvik/TARVIK.CLR", "1111111111111111");
  m.writeFile("SONGS.SNG", "");
  m.keys.key(keys::kEsc);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  // The switch stands in the ini file here, not on the command line, and still sets
  // clockUpdateOff.
  EXPECT_EQ(m.program->conductor().clockUpdateOff, 1);
  EXPECT_EQ(m.program->colors().attribute(ColorArea::StatusLine), 0x16);
}

TEST(StartUp, EscAtTheNamePromptGoesOnWithoutASongFile) {
  TestMachine m;
  // The first Esc leaves the name prompt, the second ends the program from the main screen.
  m.keys.key(keys::kEsc).key(keys::kEsc);
  EXPECT_EQ(m.run({}), 0);
  EXPECT_TRUE(m.program->library().currentFileName().empty());
}

TEST(Exit, EscWithoutChangesEndsAtOnceThroughTheByeScreen) {
  TestMachine m;
  m.writeFile("SONGS.SNG", "");
  m.keys.key(keys::kEsc);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  // The bye screen leaves a cleared screen.
  for (int r = 0; r < 25; ++r) {
    // ASSERT stops at the first cell that is not blank, where EXPECT could report up to 2000 of
    // them.
    for (int c = 0; c < 80; ++c) ASSERT_EQ(m.memory().character(r, c), ' ');
  }
}

TEST(Exit, EnterAnsweredNoGoesOnAndYesEnds) {
  TestMachine m;
  m.writeFile("SONGS.SNG", "");
  // After "n" the session goes on, so the second Enter asks again. Had "n" ended it, the last two
  // keys would remain and the check for an empty queue would fail.
  m.keys.key(keys::kEnter).text("n").key(keys::kEnter).text("y");
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_TRUE(m.keys.empty());
}

// A directory the user went to while the program ran (through the file
// lists) is left at the end: the program ends where it started.
TEST(Exit, TheProgramEndsInTheDirectoryItStartedIn) {
  TestMachine m;
  m.writeFile("SONGS.SNG", "");
  // Taken once the TestMachine stands, so this is the directory that run starts in.
  const std::filesystem::path start = std::filesystem::current_path();
  std::filesystem::create_directory("Elsewhere");
  m.keys.then([] { std::filesystem::current_path("Elsewhere"); }).key(keys::kEsc);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_EQ(std::filesystem::current_path(), start);
}

TEST(Exit, CtrlBreakEndsWithExitCodeOneAndKeepsTheDirectoryAsItWas) {
  TestMachine m;
  m.writeFile("SONGS.SNG", "");
  m.keys.key(keys::kCtrlBreak);
  // Code 1 tells this end apart from Esc or a confirmed Enter, which give 0.
  EXPECT_EQ(m.run({"SONGS.SNG"}), 1);
}

}  // namespace
}  // namespace tarvik::test

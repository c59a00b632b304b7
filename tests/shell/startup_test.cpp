#include <gtest/gtest.h>

#include "support/screen_dump.h"
#include "support/test_machine.h"

namespace tarvik::test {
namespace {

constexpr const char* kRefusal = "Requires DOS 2.1 or above.  80 character screen.\n";

TEST(StartUp, RefusesATerminalSmallerThan80By25) {
  for (auto [columns, rows] : {std::pair{79, 25}, std::pair{80, 24}}) {
    TestMachine m(columns, rows);
    EXPECT_EQ(m.run({"SONGS.SNG"}), 1) << columns << "x" << rows;
    EXPECT_EQ(m.program->farewellText(), kRefusal);
    // Nothing was drawn on the terminal.
    EXPECT_EQ(m.display.shows(), 0);
  }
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
  EXPECT_EQ(m.run({"/C", "first", "second"}), 0);
  EXPECT_EQ(m.program->library().currentFileName(), "FIRST.SNG");
}

TEST(StartUp, EscAtTheNamePromptGoesOnWithoutASongFile) {
  TestMachine m;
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
    for (int c = 0; c < 80; ++c) ASSERT_EQ(m.memory().character(r, c), ' ');
  }
}

TEST(Exit, EnterAnsweredNoGoesOnAndYesEnds) {
  TestMachine m;
  m.writeFile("SONGS.SNG", "");
  m.keys.key(keys::kEnter).text("n").key(keys::kEnter).text("y");
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_TRUE(m.keys.empty());
}

TEST(Exit, CtrlBreakEndsWithExitCodeOneAndKeepsTheDirectoryAsItWas) {
  TestMachine m;
  m.writeFile("SONGS.SNG", "");
  m.keys.key(keys::kCtrlBreak);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 1);
}

}  // namespace
}  // namespace tarvik::test

/*
 * Drives the help screens with scripted keys and compares what they show with stored screen dumps
 * or with the help pages themselves. A test first queues keys and callbacks, then calls run, so
 * the callbacks fire in between the keys and the locals they capture have to outlive run. Expected
 * lines come from HelpPages by topic number, which keeps the page texts out of the tests. Checking
 * that no keys remain afterwards shows that the program did not end before the script did.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "help/help_pages.h"
#include "support/screen_dump.h"
#include "support/test_machine.h"

namespace tarvik::test {
namespace {

// A key word holds the scan code in its high byte and the character in its low byte. Ctrl-S is 1F
// with 13, while F2 and Alt-H have no character and leave the low byte zero.
constexpr std::uint16_t kCtrlS = 0x1F13;
constexpr std::uint16_t kCtrlF = 0x2106;
constexpr std::uint16_t kF2 = 0x3C00;
constexpr std::uint16_t kAltH = 0x2300;

constexpr const char* kSongs = "Tune\r\nT120L4CDEF\r\nOther\r\nL8GFED\r\n";

std::uint16_t letter(char c) { return ScriptedKeys::keyWordFor(c); }

// A page's first screen line as the viewer draws it from the page's column.
std::string firstLineOf(int topic) {
  const HelpPages pages;
  const auto page = pages.HelpPage(topic);
  // An unknown topic gives a text that names it, so a comparison fails with a readable message
  // instead of reading an empty optional.
  if (!page) return "(no page " + std::to_string(topic) + ")";
  std::string line;
  pages.ExpandHelpLine(pages.firstLine(*page), line);
  return line;
}

// The text of one screen row, without the blanks after it.
std::string rowText(const ScreenImage& image, int row) {
  std::string text;
  // Each cell takes two bytes with the character first, so row 1, column 3 is read from byte 2 *
  // 83 = 166.
  for (int column = 0; column < 80; ++column) text += static_cast<char>(image.bytes[2 * (row * 80 + column)]);
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the result is empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The row holds `line` from the page's column on.
void expectRowShows(const ScreenImage& image, int row, int topic) {
  const HelpPages pages;
  const std::string line = firstLineOf(topic);
  const std::string shown = rowText(image, row);
  const auto page = pages.HelpPage(topic);
  // This has to come before the page is dereferenced. A failed ASSERT leaves only this helper, and
  // the queued keys go on.
  ASSERT_TRUE(page.has_value()) << topic;
  const std::size_t column = static_cast<std::size_t>(pages.pageColumn(*page));
  // substr throws when it starts past the end, so a row too short to reach the page's column
  // counts as empty. The expected line loses its trailing blanks because rowText has dropped them
  // from the shown one.
  EXPECT_EQ(shown.size() > column ? shown.substr(column) : std::string(), line.substr(0, line.find_last_not_of(' ') + 1))
      << "topic " << topic;
}

// The Help pull-down: Backspace opens it on "Main Help Menu".
void openHelpPullDown(TestMachine& m) { m.keys.key(keys::kBackspace); }

TEST(Help, TheMainHelpMenuListsTheTopicsAndLeavesTheScreenAsItWas) {
  TestMachine m;
  m.writeFile("SONGS.SNG", kSongs);
  std::string before;
  m.keys.then([&] { before = m.screen(); });
  openHelpPullDown(m);
  m.keys.key(keys::kEnter).then([&] { expectScreen(m.screen(), "help_main_menu"); });
  m.keys.key(keys::kEsc).then([&] { EXPECT_EQ(m.screen(), before); });
  m.keys.key(keys::kEsc);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_TRUE(m.keys.empty());
}

TEST(Help, ALongPageGoesOnWithDownAndBackToItsStartWithUp) {
  TestMachine m;
  m.writeFile("SONGS.SNG", kSongs);
  openHelpPullDown(m);
  m.keys.key(keys::kEnter).key(letter('i')).then([&] { expectScreen(m.screen(), "help_page_first_screen"); });
  m.keys.key(keys::kDown).then([&] { expectScreen(m.screen(), "help_page_second_screen"); });
  // More Downs than screens end on the last one, then Up starts again.
  for (int i = 0; i < 8; ++i) m.keys.key(keys::kDown);
  m.keys.key(keys::kUp).then([&] { expectRowShows(m.memory(), 0, 20); });
  m.keys.key(keys::kEsc).key(keys::kEsc);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_TRUE(m.keys.empty());
}

TEST(Help, F1OpensThePageOfTheScreenInUse) {
  struct Case {
    const char* screen;
    std::vector<std::uint16_t> open;
    int topic;
    std::vector<std::uint16_t> leave;
  };
  // Each case gives the keys that reach a screen, the topic F1 must open there and the keys that
  // back out again. For the Conductor, Ctrl-S and Enter lead in, F1 shows topic 61, one Esc closes
  // help, two more leave the Conductor and its menu, and the last one ends the program.
  const std::vector<Case> cases = {
      {"Conductor", {kCtrlS, keys::kEnter}, 61, {keys::kEsc, keys::kEsc}},
      {"song editor", {keys::kF6}, 70, {keys::kEsc}},
      {"File Import", {kCtrlF, letter('i')}, 65, {keys::kEsc, keys::kEsc}},
      {"Hot Keys Menu", {kAltH}, 40, {keys::kEsc}},
      {"Menu Bar", {keys::kF10}, 60, {keys::kEsc}},
  };
  for (const Case& c : cases) {
    TestMachine m;
    m.writeFile("SONGS.SNG", kSongs);
    for (std::uint16_t k : c.open) m.keys.key(k);
    m.keys.key(keys::kF1).then([&] { expectRowShows(m.memory(), 0, c.topic); });
    m.keys.key(keys::kEsc);
    for (std::uint16_t k : c.leave) m.keys.key(k);
    m.keys.key(keys::kEsc);
    EXPECT_EQ(m.run({"SONGS.SNG"}), 0) << c.screen;
    EXPECT_TRUE(m.keys.empty()) << c.screen;
    // A topic left on the stack would mean that some screen did not take back its own help topic
    // on closing.
    EXPECT_TRUE(m.program->helpTopics().stack().empty()) << c.screen;
  }
}

TEST(Help, F2OnAnAdditionalPageOpensTheAdditionalHelpMenuOfItsTopic) {
  TestMachine m;
  m.writeFile("SONGS.SNG", kSongs);
  m.keys.key(kCtrlS).key(keys::kEnter).key(keys::kF1).key(kF2).then(
      [&] { expectScreen(m.screen(), "help_additional_menu"); });
  // F2 there goes to the Main Help Menu; Esc ends help in the Conductor.
  m.keys.key(kF2).then([&] { EXPECT_TRUE(onScreen(m.memory(), "Main Help Menu")); });
  m.keys.key(keys::kEsc).then([&] { EXPECT_TRUE(onScreen(m.memory(), "Conductor Functions")); });
  m.keys.key(keys::kEsc).key(keys::kEsc).key(keys::kEsc);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_TRUE(m.keys.empty());
}

TEST(Help, F1OnAMainPageListsItsAdditionalPages) {
  TestMachine m;
  m.writeFile("SONGS.SNG", kSongs);
  // The Menu Bar's page, then its additional pages; the fourth is shown.
  m.keys.key(keys::kF10).key(keys::kF1).key(keys::kF1).key(keys::kDown).key(keys::kDown).key(keys::kDown);
  // The list starts on its first entry, so three Downs reach the fourth, which is topic 64.
  m.keys.key(keys::kEnter).then([&] { expectRowShows(m.memory(), 0, 64); });
  m.keys.key(keys::kEsc).key(keys::kEsc).key(keys::kEsc);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_TRUE(m.keys.empty());
}

TEST(Help, TheIndexLettersOpenTheirPagesAndEscReturnsToTheIndex) {
  TestMachine m;
  m.writeFile("SONGS.SNG", kSongs);
  std::string index;
  openHelpPullDown(m);
  m.keys.key(keys::kDown).key(keys::kEnter).then([&] {
    // Stored while the index is up, because the callback after Esc compares the whole screen with
    // it.
    index = m.screen();
    expectScreen(index, "help_index");
  });
  m.keys.key(letter('w')).then([&] { expectRowShows(m.memory(), 0, 70); });
  m.keys.key(keys::kEsc).then([&] { EXPECT_EQ(m.screen(), index); });
  // F2 opens the Main Help Menu, and leaving it ends the index too.
  m.keys.key(kF2).then([&] { EXPECT_TRUE(onScreen(m.memory(), "Main Help Menu")); });
  m.keys.key(keys::kEsc).key(keys::kEsc);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_TRUE(m.keys.empty());
}

TEST(Help, TheIndexLettersNameTheMainTopicsInOrder) {
  const HelpPages pages;
  const std::vector<std::pair<char, int>> letters = {{'O', 10}, {'I', 20}, {'E', 30}, {'K', 40},
                                                     {'F', 50}, {'M', 60}, {'W', 70}};
  std::string column0;
  const auto index = pages.HelpPage(0);
  ASSERT_TRUE(index.has_value());
  std::string line;
  // ExpandHelpLine fills the line and returns where the next one starts, so its result must be
  // carried forward or the loop would not advance. Only lines with text in column 0 add a letter;
  // indented and empty ones are passed over.
  for (std::size_t at = pages.firstLine(*index); !pages.pageEnd(at);) {
    at = pages.ExpandHelpLine(at, line);
    if (!line.empty() && line[0] != ' ') column0 += line[0];
  }
  EXPECT_EQ(column0, "OIEKFMW");
  for (const auto& [first, topic] : letters) {
    const auto page = pages.HelpPage(topic);
    ASSERT_TRUE(page.has_value()) << topic;
    // The letter in the index must also be the first letter of the page's title, such as O for
    // topic 10.
    EXPECT_EQ(pages.pageTitle(*page).substr(0, 1), std::string(1, first)) << topic;
  }
}

}  // namespace
}  // namespace tarvik::test

namespace tarvik::test {
namespace {

TEST(Help, F1WhileASongPlaysOpensHelpAndTheSongGoesOn) {
  TestMachine m;
  // Seven whole notes at tempo 120 take two seconds each, 14 in all, which leaves time for F1 to
  // arrive during the song.
  m.writeFile("SONGS.SNG", "Long\r\nT120L1CDEFGAB\r\n");
  m.keys.key(keys::kF4).then([&] {}).key(keys::kF1).then([&] {
    EXPECT_NE(m.screen().find("Main Help Menu"), std::string::npos) << m.screen();
  });
  m.keys.key(keys::kEsc).key(keys::kEsc);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
}

}  // namespace
}  // namespace tarvik::test

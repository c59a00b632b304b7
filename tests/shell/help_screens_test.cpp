#include <gtest/gtest.h>

#include <cctype>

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
    // After help: the keys that leave the screen and end the program.
    std::vector<std::uint16_t> leave;
    // No song file named: the program asks for one at start-up.
    bool ask_for_file = false;
    // F1 comes while the program is busy playing, a second after `open`.
    bool while_playing = false;
  };
  const std::uint16_t esc = keys::kEsc;
  const std::vector<Case> cases = {
      {"Conductor", {kCtrlS, keys::kEnter}, 61, {esc, esc, esc}},
      {"song editor", {keys::kF6}, 70, {esc, esc}},
      {"File Import", {kCtrlF, letter('i')}, 65, {esc, esc, esc}},
      {"Hot Keys Menu", {kAltH}, 40, {esc, esc}},
      {"Menu Bar", {keys::kF10}, 60, {esc, esc}},
      // Esc takes back a new song left empty, so leaving asks nothing.
      {"new-song editor", {keys::kIns}, 70, {esc, esc}},
      {"song debugger", {keys::kF9}, 72, {esc, esc, esc}},
      // The songs go on after help, to the end of the play run.
      {"a song playing", {keys::kF4}, 50, {esc}, false, true},
      {"all songs playing", {keys::kF5}, 50, {esc}, false, true},
      {"Load's file name", {kCtrlF, letter('l')}, 63, {esc, esc, esc}},
      {"Copy's file name", {kCtrlF, letter('c')}, 63, {esc, esc, esc}},
      {"New's file name", {kCtrlF, letter('n')}, 63, {esc, esc, esc}},
      {"the file list", {kCtrlF, letter('l'), letter('*'), keys::kEnter}, 64, {esc, esc, esc, esc}},
      {"Import's file list",
       {kCtrlF, letter('i'), keys::kEnter, keys::kDown, keys::kEnter, letter('*'), keys::kEnter},
       64,
       {esc, esc, esc, esc}},
      {"the start-up file name", {}, 73, {esc, esc}, true},
      {"the start-up file list", {keys::kEnter}, 64, {esc, esc, esc}, true},
  };
  for (const Case& c : cases) {
    TestMachine m;
    // Whole notes: the songs still play when F1 comes.
    m.writeFile("SONGS.SNG", "Long\r\nT120L1CDEFGAB\r\nLonger\r\nT60L1CDEFGAB\r\n");
    m.writeFile("SONGS.DAT", "$Tune\r\nCDE\r\n");
    const auto script = [&] {
      for (std::uint16_t k : c.open) m.keys.key(k);
      if (c.while_playing) {
        m.keys.keyAt(m.clock.now() + kPitClocksPerSecond, keys::kF1);
      } else {
        m.keys.key(keys::kF1);
      }
      m.keys.then([&] { expectRowShows(m.memory(), 0, c.topic); });
      m.keys.key(keys::kEsc);
      for (std::uint16_t k : c.leave) m.keys.key(k);
    };
    // A timed key is timed from the moment the script reaches it.
    if (c.while_playing) {
      m.keys.then(script);
    } else {
      script();
    }
    EXPECT_EQ(m.run(c.ask_for_file ? std::vector<std::string>{} : std::vector<std::string>{"SONGS.SNG"}), 0)
        << c.screen;
    EXPECT_TRUE(m.keys.empty()) << c.screen;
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
                                                     {'F', 50}, {'M', 60}, {'W', 70}, {'S', 73}};
  std::string column0;
  const auto index = pages.HelpPage(0);
  ASSERT_TRUE(index.has_value());
  std::string line;
  for (std::size_t at = pages.firstLine(*index); !pages.pageEnd(at);) {
    at = pages.ExpandHelpLine(at, line);
    if (!line.empty() && line[0] != ' ') column0 += line[0];
  }
  EXPECT_EQ(column0, "OIEKFMWS");
  for (const auto& [first, topic] : letters) {
    const auto page = pages.HelpPage(topic);
    ASSERT_TRUE(page.has_value()) << topic;
    EXPECT_EQ(pages.pageTitle(*page).substr(0, 1), std::string(1, first)) << topic;
  }
}

}  // namespace
}  // namespace tarvik::test

namespace tarvik::test {
namespace {

TEST(Help, F1WhileASongPlaysOpensHelpAndTheSongGoesOn) {
  TestMachine m;
  m.writeFile("SONGS.SNG", "Long\r\nT120L1CDEFGAB\r\n");
  std::size_t tones_at_help = 0;
  const auto tones = [&] {
    std::size_t count = 0;
    for (const ToneChange& change : m.audio.changes()) count += change.divisor != 0 ? 1 : 0;
    return count;
  };
  m.keys.then([&] {
    // Half a second into the first whole note.
    m.keys.key(keys::kF4).keyAt(m.clock.now() + kPitClocksPerSecond / 2, keys::kF1);
    m.keys.then([&] {
      tones_at_help = tones();
      expectRowShows(m.memory(), 0, 50);
    });
    m.keys.key(keys::kEsc).key(keys::kEsc);
  });
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_TRUE(m.keys.empty());
  // Help came between the first two notes; the other six followed it.
  EXPECT_EQ(tones_at_help, 1u);
  EXPECT_EQ(tones(), 7u);
}

}  // namespace
}  // namespace tarvik::test

namespace tarvik::test {
namespace {

// A page's lines as the viewer shows them, from its column on.
std::vector<std::string> pageLines(const HelpPages& pages, int topic) {
  std::vector<std::string> lines;
  const auto page = pages.HelpPage(topic);
  if (!page) return lines;
  std::string line;
  for (std::size_t at = pages.firstLine(*page); !pages.pageEnd(at);) {
    at = pages.ExpandHelpLine(at, line);
    lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  return lines;
}

std::vector<int> topicsWithPages() {
  const HelpPages pages;
  std::vector<int> topics;
  for (int topic = 0; topic < 100; ++topic) {
    if (pages.HelpPage(topic)) topics.push_back(topic);
  }
  return topics;
}

// A heading stands at the page's column and is no sentence's end or middle.
bool isHeading(const std::string& line) {
  if (line.empty() || line.size() > 60 || line[0] == ' ') return false;
  if (line[0] < 'A' || line[0] > 'Z') return false;
  return std::string_view(".,;").find(line.back()) == std::string_view::npos;
}

// A line that closes what it says: a sentence, or a row of a table.
bool endsItsThought(const std::string& line) {
  return line.empty() || line[0] == ' ' || std::string_view(".:)\"!?").find(line.back()) != std::string_view::npos;
}

// The viewer shows 23 lines a screen (rows 0 to 22). Every screen after the
// first starts after a blank line, or at a heading after a finished thought,
// never in the middle of a sentence; the index, shown whole, fits one screen.
TEST(HelpPages, EveryScreenStartsAtAHeadingOrAfterABlankLine) {
  constexpr std::size_t kScreenLines = 23;
  const HelpPages pages;
  const std::vector<int> topics = topicsWithPages();
  ASSERT_FALSE(topics.empty());
  for (int topic : topics) {
    const std::vector<std::string> lines = pageLines(pages, topic);
    if (topic == 0) {
      EXPECT_LE(lines.size(), kScreenLines) << "the index must fit one screen";
      continue;
    }
    for (std::size_t start = kScreenLines; start < lines.size(); start += kScreenLines) {
      const std::string& before = lines[start - 1];
      const std::string& first = lines[start];
      EXPECT_FALSE(first.empty()) << "topic " << topic << ": screen " << start / kScreenLines + 1
                                  << " starts with a blank line";
      EXPECT_TRUE(before.empty() || (isHeading(first) && endsItsThought(before)))
          << "topic " << topic << ": screen " << start / kScreenLines + 1 << " starts mid-sentence:\n  "
          << before << "\n  " << first;
    }
  }
}

// The menus of help take an item by its first letter, so no two items of
// one menu may share it.
TEST(HelpPages, TheItemsOfEveryHelpMenuHaveTheirOwnFirstLetters) {
  const HelpPages pages;
  std::vector<std::vector<int>> menus(1);
  for (int topic : topicsWithPages()) {
    if (topic % 10 == 0) {
      menus[0].push_back(topic);
    } else {
      if (menus.size() <= static_cast<std::size_t>(topic / 10)) menus.resize(static_cast<std::size_t>(topic / 10) + 1);
      menus[static_cast<std::size_t>(topic / 10)].push_back(topic);
    }
  }
  for (const std::vector<int>& menu : menus) {
    std::string letters;
    for (int topic : menu) {
      const char first = pages.pageTitle(*pages.HelpPage(topic))[0];
      EXPECT_EQ(letters.find(first), std::string::npos) << "topic " << topic << " shares its letter " << first;
      letters += first;
    }
  }
}

std::string titleOf(int topic) {
  const HelpPages pages;
  return std::string(pages.pageTitle(*pages.HelpPage(topic)));
}

// Every item of the Main Help Menu and of each Additional Help Menu opens
// its page when its first letter is pressed.
TEST(Help, EveryMenuItemOpensByItsFirstLetter) {
  for (int topic : topicsWithPages()) {
    if (topic == 0) continue;
    TestMachine m;
    m.writeFile("SONGS.SNG", kSongs);
    const int main_topic = topic / 10 * 10;
    // The Help pull-down's "Main Help Menu".
    m.keys.key(keys::kBackspace).key(keys::kEnter);
    if (topic != main_topic) {
      // The main page, then F1 for its Additional Help Menu.
      m.keys.key(letter(titleOf(main_topic)[0])).key(keys::kF1);
    }
    m.keys.key(letter(static_cast<char>(std::tolower(titleOf(topic)[0]))))
        .then([&] { expectRowShows(m.memory(), 0, topic); });
    m.keys.key(keys::kEsc).key(keys::kEsc);
    EXPECT_EQ(m.run({"SONGS.SNG"}), 0) << topic;
    EXPECT_TRUE(m.keys.empty()) << topic;
  }
}

// Each letter of the index opens its topic's page.
TEST(Help, EveryIndexLetterOpensItsPage) {
  for (const auto& [letter_key, topic] : std::vector<std::pair<char, int>>{
           {'o', 10}, {'i', 20}, {'e', 30}, {'k', 40}, {'f', 50}, {'m', 60}, {'w', 70}, {'s', 73}}) {
    TestMachine m;
    m.writeFile("SONGS.SNG", kSongs);
    m.keys.key(keys::kBackspace).key(keys::kDown).key(keys::kEnter);
    m.keys.key(letter(letter_key)).then([&] { expectRowShows(m.memory(), 0, topic); });
    // Esc goes back to the index, and Esc there leaves help.
    m.keys.key(keys::kEsc).then([&] { EXPECT_TRUE(onScreen(m.memory(), "Help Index")); });
    m.keys.key(keys::kEsc).key(keys::kEsc);
    EXPECT_EQ(m.run({"SONGS.SNG"}), 0) << letter_key;
    EXPECT_TRUE(m.keys.empty()) << letter_key;
  }
}

// PgDn and Space turn to a long page's next screen as Down does, PgUp to
// its first as Up does.
TEST(Help, PgDnSpaceAndPgUpPageAsDownAndUpDo) {
  const HelpPages pages;
  const std::vector<std::string> lines = pageLines(pages, 20);
  ASSERT_GT(lines.size(), 46u) << "the test wants a page of three screens";
  const auto rowZero = [](const TestMachine& m) { return rowText(m.memory(), 0).substr(2); };
  TestMachine m;
  m.writeFile("SONGS.SNG", kSongs);
  m.keys.key(keys::kBackspace).key(keys::kEnter).key(letter('i'));
  m.keys.key(keys::kPgDn).then([&] { EXPECT_EQ(rowZero(m), lines[23]); });
  m.keys.key(letter(' ')).then([&] { EXPECT_EQ(rowZero(m), lines[46]); });
  // At the last screen: PgUp starts again; before it, PgUp does nothing.
  m.keys.key(keys::kPgDn).key(keys::kPgUp).then([&] { EXPECT_EQ(rowZero(m), lines[0]); });
  m.keys.key(keys::kPgUp).key(keys::kDown).then([&] { EXPECT_EQ(rowZero(m), lines[23]); });
  m.keys.key(keys::kEsc).key(keys::kEsc);
  EXPECT_EQ(m.run({"SONGS.SNG"}), 0);
  EXPECT_TRUE(m.keys.empty());
}

}  // namespace
}  // namespace tarvik::test

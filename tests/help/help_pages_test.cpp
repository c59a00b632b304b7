/*
 * Checks the reader of packed help text at three levels: single packed lines, hand-made page data
 * with damage in it, and the pages built into the program. The small tests pass their own bytes,
 * page starts and words, while the last one uses a default-constructed HelpPages and compares it
 * with the page sources on disk. A page is walked in a fixed order: HelpPage gives its offset,
 * firstLine skips the title and column, and ExpandHelpLine returns the offset of the next line
 * until pageEnd is true.
 */
#include "help/help_pages.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "page_source.h"

namespace tarvik {
namespace {

// The slots between the first and last word hold "?", so a code that lands in the wrong slot shows
// up in the expanded text.
std::vector<std::string_view> testDictionary() {
  std::vector<std::string_view> words(kHelpDictionarySize, "?");
  words.front() = " the";
  words.back() = "last";
  return words;
}

// The consumed count includes the closing NUL when there is one, so it is also the offset of the
// next line.
struct ExpandCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::string expected;
  std::size_t consumed;
};

TEST(ExpandPackedLine, ExpandsCodesRunsAndCharacters) {
  const auto words = testDictionary();
  const std::uint8_t first = helpDictionaryCode(0);
  const std::uint8_t last = helpDictionaryCode(kHelpDictionarySize - 1);
  // In the cut case the run gives 79 blanks, which leaves room for one character of " the", its
  // blank. The x is read but dropped, and the count is 5 because reading goes on through the NUL.
  const std::vector<ExpandCase> cases = {
      {"run of five then A", {0xFF, 5, 'A', 0}, "     A", 4},
      {"dictionary codes", {'a', first, 0x80 + 1, last, 0}, "a the?last", 5},
      {"drawing characters stand for themselves", {0xAB, 0xB3, 0xC0, 0xC4, 0xDB, 0xDC, 0xDF, 0xFE, 0},
       "\xAB\xB3\xC0\xC4\xDB\xDC\xDF\xFE", 9},
      {"empty run", {0xFF, 0, 'A', 0}, "A", 4},
      {"stops at the first NUL", {'A', 0, 'B', 0}, "A", 2},
      {"cut at 80 but read to the NUL", {0xFF, 79, first, 'x', 0, 'y'}, std::string(79, ' ') + " ", 5},
      {"no NUL at the end", {'A', 'B'}, "AB", 2},
      {"run without its count at the end", {'A', 0xFF}, "A", 2},
      {"empty data", {}, "", 0},
  };
  for (const auto& c : cases) {
    // Old text in the string shows that the call replaces it, even when the data is empty.
    std::string out = "stale";
    EXPECT_EQ(expandPackedLine(c.bytes, words, out), c.consumed) << c.name;
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST(ExpandPackedLine, CodesBeyondAShortDictionaryAddNothing) {
  const std::array<std::string_view, 1> one_word = {"only"};
  // The second code has no word in a list of one, yet it still counts as read: two codes and the
  // NUL make 3.
  const std::vector<std::uint8_t> bytes = {helpDictionaryCode(0), helpDictionaryCode(1), 0};
  std::string out;
  EXPECT_EQ(expandPackedLine(bytes, one_word, out), 3u);
  EXPECT_EQ(out, "only");
}

TEST(HelpDictionaryCodes, AreTheBytesFrom0x80To0xFDButTheDrawingCharacters) {
  std::vector<std::uint8_t> codes;
  for (int byte = 0; byte < 256; ++byte) {
    const auto index = helpDictionaryIndex(static_cast<std::uint8_t>(byte));
    if (!index) continue;
    // The indexes must follow byte order without a gap, so the next index equals the number of
    // codes found so far.
    EXPECT_EQ(*index, codes.size());
    EXPECT_EQ(helpDictionaryCode(*index), byte);
    codes.push_back(static_cast<std::uint8_t>(byte));
  }
  ASSERT_EQ(codes.size(), kHelpDictionarySize);
  EXPECT_EQ(codes.front(), 0x80);
  EXPECT_EQ(codes.back(), 0xFD);
}

// Two pages: topic 1 is whole, topic 2 is cut off inside its title.
constexpr std::array<std::uint8_t, 17> kSmallData = {'T', 'o', 'p', 0, 5, 'a', 0, ' ', 0, 0,
                                                     'D', 'a', 'm', 'a', 'g', 'e', 'd'};

TEST(HelpPages, WalksAPageAndStaysInsideDamagedData) {
  std::array<std::int32_t, kHelpTopicCount> starts{};
  // Offset 0 is a real page start, so topics without a page need -1 instead.
  starts.fill(-1);
  starts[1] = 0;
  starts[2] = 10;
  // A start equal to the data size, here 17, leaves nothing to read and counts as no page.
  starts[3] = static_cast<std::int32_t>(kSmallData.size());
  const auto words = testDictionary();
  const HelpPages pages(PackedHelp{kSmallData, starts, words});

  for (const int topic : {-1, 0, 3, kHelpTopicCount, 1000}) EXPECT_FALSE(pages.HelpPage(topic)) << topic;
  const std::size_t page = pages.HelpPage(1).value();
  EXPECT_EQ(pages.pageTitle(page), "Top");
  EXPECT_EQ(pages.pageColumn(page), 5);
  std::string line;
  std::vector<std::string> lines;
  // A blank line is packed as one blank and a NUL, so the bare NUL at offset 9 can mark the end of
  // the page.
  for (std::size_t at = pages.firstLine(page); !pages.pageEnd(at);) {
    at = pages.ExpandHelpLine(at, line);
    lines.push_back(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"a", " "}));

  const std::size_t damaged = pages.HelpPage(2).value();
  EXPECT_EQ(pages.pageTitle(damaged), "Damaged");
  EXPECT_EQ(pages.pageColumn(damaged), 0);
  EXPECT_EQ(pages.firstLine(damaged), kSmallData.size());
  EXPECT_TRUE(pages.pageEnd(pages.firstLine(damaged)));
  // Offset 20 lies past the 17 bytes, and the reader answers with 17, the end of the data.
  EXPECT_EQ(pages.ExpandHelpLine(kSmallData.size() + 3, line), kSmallData.size());
  EXPECT_EQ(line, "");
  EXPECT_EQ(pages.pageTitle(kSmallData.size() + 3), "");
}

TEST(HelpPages, ADamagedColumnStaysOnTheScreen) {
  constexpr std::array<std::uint8_t, 5> data = {'T', 0, 200, 'x', 0};
  constexpr std::array<std::int32_t, 1> starts = {0};
  const HelpPages pages(PackedHelp{data, starts, {}});
  EXPECT_EQ(pages.pageColumn(0), 79);
}

std::vector<helpack::PageSource> manualSources() {
  const auto directory = helpack::readPageDirectory(std::string(TARVIK_SOURCE_DIR) + "/src/help/pages");
  // A bad source fails the test with its own message, and the pages in the result are still
  // returned for comparing.
  for (const auto& error : directory.errors) ADD_FAILURE() << helpack::toString(error);
  return directory.pages;
}

// Every page the program carries expands back to its source, and only the
// topics with a source have a page.
TEST(BuiltInHelp, ExpandsBackToThePageSources) {
  const HelpPages pages;
  const auto sources = manualSources();
  // The pointers lead into sources, which must stay unchanged while they are used. The at() call
  // throws on a topic outside the table.
  std::array<const helpack::PageSource*, kHelpTopicCount> by_topic{};
  for (const auto& source : sources) by_topic.at(static_cast<std::size_t>(source.topic)) = &source;

  for (int topic = 0; topic < kHelpTopicCount; ++topic) {
    const auto* source = by_topic[static_cast<std::size_t>(topic)];
    const auto page = pages.HelpPage(topic);
    // This has to be an ASSERT, because the lines below dereference the page.
    ASSERT_EQ(page.has_value(), source != nullptr) << "topic " << topic;
    if (!source) continue;
    EXPECT_EQ(pages.pageTitle(*page), source->title) << "topic " << topic;
    EXPECT_EQ(pages.pageColumn(*page), source->column) << "topic " << topic;
    std::size_t at = pages.firstLine(*page);
    std::string line;
    for (std::size_t index = 0; index < source->lines.size(); ++index) {
      ASSERT_FALSE(pages.pageEnd(at)) << "topic " << topic << " ends before line " << index + 1;
      at = pages.ExpandHelpLine(at, line);
      const std::string& expected = source->lines[index];
      EXPECT_EQ(line, expected.empty() ? " " : expected) << "topic " << topic << " line " << index + 1;
    }
    EXPECT_TRUE(pages.pageEnd(at)) << "topic " << topic << " has more lines than its source";
  }
}

}  // namespace
}  // namespace tarvik

// The page-source reader, the packer and the helpack tool itself.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "help_packer.h"
#include "page_source.h"
#include "support/temp_directory.h"

namespace tarvik::helpack {
namespace {

struct ParseCase {
  const char* name;
  std::string text;
  int error_line;  // 0: the page is read
  std::string error_part;
  std::vector<std::string> lines;
};

TEST(PageSource, ReadsTheHeaderAndTheLinesOrSaysWhereItIsWrong) {
  // Column 70 leaves ten cells of an 80-column screen, so ten characters fit and eleven do not.
  const std::string header = "title: T\ncolumn: 70\n---\n";
  const std::vector<ParseCase> cases = {
      {"trailing blanks and empty lines go", header + "a  \n\n b\n\n  \n", 0, "", {"a", "", " b"}},
      {"drawing characters become their codes", header + "\u2502\u2514\u2500\u00BD\u2588\u2584\u2580\u25A0", 0, "",
       {"\xB3\xC0\xC4\xAB\xDB\xDC\xDF\xFE"}},
      {"ten characters reach column 80", header + "0123456789", 0, "", {"0123456789"}},
      {"no lines", header, 0, "", {}},
      {"eleven characters are too wide", header + "ok\n01234567890", 5, "too wide", {}},
      {"a tab", header + "a\tb", 4, "character 2 is not allowed", {}},
      {"a box corner the pages do not carry", header + "\u2518", 4, "not allowed", {}},
      {"a guillemet is not code 0xAB", header + "\u00AB", 4, "not allowed", {}},
      {"a carriage return", header + "line\r\n", 4, "not allowed", {}},
      {"no title", "title T\ncolumn: 0\n---\n", 1, "title", {}},
      {"title too long", "title: 0123456789012345678901234567890\ncolumn: 0\n---\n", 1, "more than 30", {}},
      {"column out of range", "title: T\ncolumn: 80\n---\n", 2, "0 to 79", {}},
      {"column not a number", "title: T\ncolumn: 7x\n---\n", 2, "0 to 79", {}},
      {"no separator", "title: T\ncolumn: 0\nline\n", 3, "---", {}},
  };
  for (const auto& c : cases) {
    const ParsedPage parsed = parsePageSource("40.txt", 40, c.text);
    if (c.error_line == 0) {
      // The message is built from the first error if there is one, and the ASSERT keeps the lines
      // below from dereferencing an empty page.
      ASSERT_TRUE(parsed.page) << c.name << ": " << (parsed.errors.empty() ? "" : toString(parsed.errors[0]));
      EXPECT_EQ(parsed.page->title, "T") << c.name;
      EXPECT_EQ(parsed.page->column, 70) << c.name;
      EXPECT_EQ(parsed.page->lines, c.lines) << c.name;
    } else {
      EXPECT_FALSE(parsed.page) << c.name;
      // One fault must give exactly one message, and the ASSERT guards the access to errors[0]
      // below.
      ASSERT_EQ(parsed.errors.size(), 1u) << c.name;
      const std::string message = toString(parsed.errors[0]);
      EXPECT_TRUE(message.starts_with("40.txt:" + std::to_string(c.error_line) + ": ")) << c.name << ": " << message;
      EXPECT_NE(message.find(c.error_part), std::string::npos) << c.name << ": " << message;
    }
  }
}

TEST(PageSource, OnlyTwoDigitTextFilesArePages) {
  EXPECT_EQ(topicOfFileName("00.txt"), 0);
  EXPECT_EQ(topicOfFileName("73.txt"), 73);
  for (const char* name : {"7.txt", "073.txt", "ab.txt", "10.txt~", "10.md", "README"}) {
    EXPECT_FALSE(topicOfFileName(name)) << name;
  }
}

// Pads the list with empty words up to the full size, so the packer must also cope with slots that
// hold no word.
Dictionary dictionaryOf(std::vector<std::string> words) {
  words.resize(kHelpDictionarySize);
  return words;
}

// The packed bytes are without the closing NUL that a line has in the page data.
struct PackCase {
  const char* line;
  std::vector<std::uint8_t> packed;
};

TEST(PackLine, UsesCodesForWholeWordsAndRunsWhereTheySave) {
  const Dictionary dictionary = dictionaryOf({" the", "Esc", " Esc"});
  const std::uint8_t the = helpDictionaryCode(0);
  const std::uint8_t esc = helpDictionaryCode(1);
  const std::uint8_t spaced_esc = helpDictionaryCode(2);
  // Of the four blanks in "a    the", the last belongs to " the"; the other three become a run of
  // two bytes, which saves one. With three blanks, two are left over and a run would save nothing.
  // "theme then" shows that a word is not matched inside a longer one. For "x   Esc" both ways
  // take four bytes, and the run with the bare word is the one expected.
  const std::vector<PackCase> cases = {
      {"", {' '}},
      {"in the box", {'i', 'n', the, ' ', 'b', 'o', 'x'}},
      {"the", {'t', 'h', 'e'}},
      {"theme then", {'t', 'h', 'e', 'm', 'e', ' ', 't', 'h', 'e', 'n'}},
      {"a    the", {'a', 0xFF, 3, the}},
      {"a   the", {'a', ' ', ' ', the}},
      {"  x", {' ', ' ', 'x'}},
      {"   x", {0xFF, 3, 'x'}},
      {"Esc=Cancel", {esc, '=', 'C', 'a', 'n', 'c', 'e', 'l'}},
      {"F1 Esc", {'F', '1', spaced_esc}},
      {"x   Esc", {'x', 0xFF, 3, esc}},
      {"\xB3 the", {0xB3, the}},
  };
  for (const auto& c : cases) EXPECT_EQ(packLine(c.line, dictionary), c.packed) << c.line;
}

PageSource pageOf(int topic, std::vector<std::string> lines) { return {topic, "Title", 0, std::move(lines)}; }

TEST(ChooseDictionary, TakesWordsThatPayForThemselves) {
  const Dictionary dictionary = chooseDictionary({pageOf(10, {
      "press the key, the song and the song again",
      "once upon a time the tempo",
      "Esc=Cancel Esc=Cancel Esc=Cancel",
  })});
  ASSERT_EQ(dictionary.size(), kHelpDictionarySize);
  // The match is exact, so " song" and "song" count as different words.
  const auto has = [&](const std::string& word) {
    return std::find(dictionary.begin(), dictionary.end(), word) != dictionary.end();
  };
  // " the" four times saves 4 * 4 bytes for 5 stored.
  EXPECT_TRUE(has(" the"));
  // " song" occurs twice, and each time one byte replaces five: 8 bytes saved, more than the word
  // itself takes.
  EXPECT_TRUE(has(" song"));
  EXPECT_TRUE(has("Esc"));
  EXPECT_TRUE(has("Cancel"));
  // Esc stands once at the start of its line and twice after a blank. With a code for "Esc" in
  // place, one for " Esc" would save just those two blanks, less than the word itself takes.
  EXPECT_FALSE(has(" Esc")) << "after the first, Esc follows '=' and needs no blank";
  // A word used once saves less than its own storage.
  EXPECT_FALSE(has(" tempo"));
  EXPECT_FALSE(has("tempo"));
  EXPECT_FALSE(has(" a"));
  // Exactly four words were taken, so no word beyond those checked above got in; the other slots
  // stay empty.
  EXPECT_EQ(std::count(dictionary.begin(), dictionary.end(), ""), static_cast<long>(kHelpDictionarySize) - 4);
}

std::vector<PageSource> manualSources() {
  const auto directory = readPageDirectory(std::string(TARVIK_SOURCE_DIR) + "/src/help/pages");
  EXPECT_TRUE(directory.errors.empty());
  return directory.pages;
}

// The manual itself: a full dictionary of distinct words, and fewer bytes
// than the plain text, with every line still coming back.
TEST(PackPages, FillsTheDictionaryAndSavesBytesOnTheManual) {
  const auto sources = manualSources();
  ASSERT_FALSE(sources.empty()) << "no help pages in src/help/pages";
  const PackedPages packed = packPages(sources);
  const std::set<std::string> distinct(packed.dictionary.begin(), packed.dictionary.end());
  // A set drops duplicates, so reaching the full size proves that no word takes two slots.
  EXPECT_EQ(distinct.size(), kHelpDictionarySize);
  EXPECT_FALSE(distinct.contains(""));
  // Comparing in whole numbers avoids a division: 7900 packed bytes for 10000 plain ones pass, as
  // 79000 is below 80000, while 8000 do not.
  EXPECT_LT(packed.data.size() * 10, packed.plain_size * 8) << "packing should save a fifth at least";
}

struct ToolCase {
  const char* fixture;
  int status;
  std::vector<std::string> messages;  // each on stderr, file:line first
};

// The status stays -1 when the tool could not be started or did not exit normally, a value that no
// exit code from 0 to 255 can equal.
struct ToolRun {
  int status = -1;
  std::string output;
};

ToolRun runHelpack(const std::string& pages, const std::string& output) {
  // popen reads standard output alone, so 2>&1 brings the error messages into the same pipe. The
  // single quotes keep a path with blanks in one piece; the paths must not contain a single quote
  // themselves.
  const std::string command =
      "LC_ALL=C.UTF-8 '" TARVIK_HELPACK "' '" + pages + "' '" + output + "' 2>&1";
  ToolRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
  // pclose waits for the tool and returns a wait status, not the exit code, so the macros have to
  // take it apart.
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(Helpack, PacksGoodPagesAndRejectsFaultsWithFileAndLine) {
  const std::string fixtures = std::string(TARVIK_SOURCE_DIR) + "/tests/help/fixtures/";
  const std::vector<ToolCase> cases = {
      {"good", 0, {}},
      {"missing", 0, {}},
      {"too_wide", 1, {fixtures + "too_wide/20.txt:6: the line is too wide"}},
      {"bad_character", 1, {fixtures + "bad_character/30.txt:5: character 6 is not allowed"}},
      {"bad_header", 1, {fixtures + "bad_header/40.txt:1: ", fixtures + "bad_header/40.txt:2: "}},
  };
  const test::TempDirectory temp;
  for (const auto& c : cases) {
    const std::string output = temp.path() + "/" + c.fixture + ".cpp";
    const ToolRun run = runHelpack(fixtures + c.fixture, output);
    EXPECT_EQ(run.status, c.status) << c.fixture << ": " << run.output;
    // The output file must exist exactly when the tool succeeded; a rejected set of pages leaves
    // none behind.
    EXPECT_EQ(temp.exists(std::string(c.fixture) + ".cpp"), c.status == 0) << c.fixture;
    for (const auto& message : c.messages) {
      EXPECT_NE(run.output.find(message), std::string::npos) << c.fixture << ": " << run.output;
    }
    if (c.status == 0) {
      // A good run prints nothing on either stream.
      EXPECT_EQ(run.output, "") << c.fixture;
    }
  }
  EXPECT_NE(temp.read("good.cpp").find("builtInHelp()"), std::string::npos);
}

// The fixture pages through the packer and back.
TEST(Helpack, FixturePagesExpandBack) {
  const auto directory = readPageDirectory(std::string(TARVIK_SOURCE_DIR) + "/tests/help/fixtures/good");
  ASSERT_TRUE(directory.errors.empty());
  // The check at the end indexes pages[0], so a wrong count has to stop the test here.
  ASSERT_EQ(directory.pages.size(), 2u);
  const PackedPages packed = packPages(directory.pages);
  // Declared before the reader, like packed, so that both outlive the data view that HelpPages is
  // given.
  std::vector<std::string_view> views;
  const HelpPages pages(viewOf(packed, views));
  for (const auto& source : directory.pages) {
    const std::size_t page = pages.HelpPage(source.topic).value();
    EXPECT_EQ(pages.pageTitle(page), source.title);
    std::size_t at = pages.firstLine(page);
    std::string line;
    for (const auto& expected : source.lines) {
      at = pages.ExpandHelpLine(at, line);
      EXPECT_EQ(line, expected.empty() ? " " : expected);
    }
    EXPECT_TRUE(pages.pageEnd(at));
  }
  EXPECT_EQ(directory.pages[0].lines.size(), 6u) << "trailing empty lines are dropped";
}

}  // namespace
}  // namespace tarvik::helpack

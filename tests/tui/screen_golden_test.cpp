/*
 * Checks the dump text that golden screens are compared by: how attributes get their letters, and
 * how a new dump takes over the letters of an older golden. Each test paints a few cells of row 0,
 * dumps the image and looks at the legend line and the first attribute row.
 */
#include "tui/screen_golden.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik::tui_test {
namespace {

// Text after the last newline is dropped, so `back()` is the last line that ended in one.
std::vector<std::string> dumpLines(const std::string& dump) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = dump.find('\n', start)) != std::string::npos; start = end + 1) {
    out.push_back(dump.substr(start, end - start));
  }
  return out;
}

// The first attribute row of a dump: after the legend and 25 character rows.
constexpr std::size_t kFirstAttributeRow = 26;

// Row 0 of blanks in `attributes`, one cell each from column 0; the rest
// of the screen 07.
ScreenImage imageWith(const std::vector<std::uint8_t>& attributes) {
  ScreenImage image;
  image.fill(' ', 0x07);
  for (std::size_t c = 0; c < attributes.size(); ++c) image.set(0, static_cast<int>(c), 'x', attributes[c]);
  return image;
}

TEST(ScreenGolden, LettersRunInAttributeOrder) {
  const std::string dump = screenDump(imageWith({0x70, 0x17}), {});
  // Sorted, the attributes are 07, 17 and 70, so they get a, b and c. Cells 0 to 2 hold 70, 17 and
  // the fill's 07, hence "cba".
  const std::vector<std::string> rows = dumpLines(dump);
  EXPECT_EQ(rows[0], "legend: a=07 b=17 c=70");
  EXPECT_EQ(rows[kFirstAttributeRow].substr(0, 3), "cba");
}

TEST(ScreenGolden, GoldenLettersAreKeptAndNewAttributesTakeFreeLetters) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> attributes;
    const char* golden_legend;
    const char* want_legend;
    const char* want_row;
  };
  // In the first case the golden gives 17 the letter a and 07 the letter b, so the row reads
  // "cab". The legend still lists attributes in rising order, whatever their letters.
  const std::vector<Case> cases = {
      {"same attributes, the golden's letters", {0x70, 0x17}, "legend: a=17 b=07 c=70",
       "legend: b=07 a=17 c=70", "cab"},
      {"a new attribute takes the first letter the golden does not use", {0x70, 0x4F}, "legend: a=07 b=70",
       "legend: a=07 c=4F b=70", "bca"},
      {"a gone attribute's letter is not reused while others are free", {0x4F}, "legend: a=07 b=70",
       "legend: a=07 c=4F", "caa"},
      {"a golden without a legend leaves the dump as it is", {0x70}, "", "legend: a=07 b=70", "baa"},
  };
  for (const Case& c : cases) {
    const std::string dump = screenDump(imageWith(c.attributes), {3, 4, CursorLook::Bar});
    std::string golden = c.golden_legend;
    if (!golden.empty()) golden += "\n";
    const std::string relettered = withLegendOf(dump, golden);
    const std::vector<std::string> before = dumpLines(dump);
    const std::vector<std::string> after = dumpLines(relettered);
    // Fatal, because the indexing below relies on both dumps having equally many lines.
    ASSERT_EQ(after.size(), before.size()) << c.name;
    EXPECT_EQ(after[0], c.want_legend) << c.name;
    EXPECT_EQ(after[kFirstAttributeRow].substr(0, 3), c.want_row) << c.name;
    // Characters and cursor are untouched.
    for (std::size_t i = 1; i < kFirstAttributeRow; ++i) EXPECT_EQ(after[i], before[i]) << c.name;
    EXPECT_EQ(after.back(), "cursor: 3,4 bar") << c.name;
  }
}

TEST(ScreenGolden, MoreThanSixtyTwoAttributesFail) {
  std::vector<std::uint8_t> attributes;
  // These are 0x11 to 0x4E, none of them 07.
  for (int i = 1; i <= 62; ++i) attributes.push_back(static_cast<std::uint8_t>(0x10 + i));
  // 62 attributes besides the 07 of the rest of the screen.
  EXPECT_NONFATAL_FAILURE(screenDump(imageWith(attributes), {}), "63 attributes");
  // One fewer leaves 62 with the 07, which still fits.
  attributes.pop_back();
  const std::string dump = screenDump(imageWith(attributes), {});
  EXPECT_EQ(dump.find('?'), std::string::npos);
}

}  // namespace
}  // namespace tarvik::tui_test

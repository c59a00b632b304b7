/*
 * Tests choosing among the bright letters of on-screen text, and the A to Z letter picker that a
 * letter range opens. A rig writes the option rows, remembers the cursor and the screen, and
 * expects both back after each selection. Scripted keys move the highlight, choose or are refused
 * with a beep, and callbacks queued between keys look at the screen while the selector is still
 * running. Expected values follow from the columns of the bright cells, so a change to an option
 * row changes the results too.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tui/option_selector.h"
#include "tui/widget_rig.h"

namespace tarvik::tui_test {
namespace {

using namespace test::keys;
using namespace widget_keys;

// The help index's call: F2 (arriving as "2") and Esc typed, the topic
// letters chosen directly.
constexpr std::string_view kAccepted = "2\x1b";
// Letters that choose at once when typed, even though they are not among the accepted keys.
constexpr std::string_view kTopicLetters = "OIEKFMW";

std::uint16_t typed(char c) { return test::ScriptedKeys::keyWordFor(c); }

struct Cursor {
  int row = 0;
  int column = 0;
  bool operator==(const Cursor&) const = default;
};

// Options written on the rows of the Function Bar, which then starts at the
// first of them; the prompt is where the last row's text ends.
struct SelectorRig : WidgetRig {
  // The control characters in a row switch brightness and take up no cell, so columns are counted
  // without them.
  explicit SelectorRig(const std::vector<std::string_view>& rows, int first_row = 22) {
    drawBackground();
    text.geometry().functionBarTop = first_row;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const int row = first_row + static_cast<int>(i);
      text.clearRow(row, colors.attribute(ColorArea::FunctionBar));
      screen.gotoCell(row, 0);
      text.putFormatted(rows[i]);
    }
    // Both are taken last, since they describe the finished rows: with the four options the prompt
    // is at (23,19), just after "=Menu".
    prompt = cursor();
    before = image();
  }

  Cursor cursor() { return {screen.cursorRow(), screen.cursorColumn()}; }
  // nullopt is not the same as an empty list: it turns the highlight off, so that only accepted
  // keys can choose. extended lists scan codes of further keys to return.
  int select(std::optional<std::string_view> direct_letters = kTopicLetters, std::string_view extended = {}) {
    return selector.selectOnScreen(kAccepted, extended, direct_letters);
  }
  // Compared through EXPECT_TRUE so that a failure prints the screen dump.
  void expectLeftAsFound() {
    EXPECT_TRUE(image() == before) << dump();
    EXPECT_EQ(cursor(), prompt);
  }

  // Bound to the selector inside the base rig, which is already built when the members are set up.
  OptionSelector& selector = tui.selector;
  Cursor prompt;
  ScreenImage before;
};

// In reading order: I (22,6), O (22,13), K (23,1), 2 (23,13); a bright
// cell in column 0 of the first row, which is never an option.
const std::vector<std::string_view> kFourOptions = {
    "\x18*\x07     \x18I\x07ndex  \x18O\x07ne",
    " \x18K\x07"
    "eys        \x18"
    "2\x07=Menu",
};

TEST(OptionSelector, HighlightMoves) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> keys;
    int result;
    int beeps = 0;
  };
  const Case cases[] = {
      {"Right searches the prompt row, then wraps to the first", {kRight, kEnter}, 'I'},
      {"Left from the prompt", {kLeft, kEnter}, '2'},
      {"Home", {kHome, kEnter}, 'I'},
      {"End", {kEnd, kEnter}, '2'},
      {"Right twice", {kRight, kRight, kEnter}, 'O'},
      {"Right on the last wraps to the first", {kEnd, kRight, kEnter}, 'I'},
      {"Left on the first wraps to the last, passing column 0", {kHome, kLeft, kEnter}, '2'},
      {"Up at the prompt goes to the first", {kUp, kEnter}, 'I'},
      {"Up onto a bright cell stays there", {kEnd, kUp, kEnter}, 'O'},
      {"Up onto a plain cell searches back, and turns at the top", {kEnd, kLeft, kUp, kEnter}, 'I'},
      {"Up on the first row does nothing", {kHome, kUp, kEnter}, 'I'},
      {"Down chooses like Enter", {kLeft, kLeft, kDown}, 'K'},
      {"a lower-case letter", {typed('o')}, 'O'},
      {"a listed digit", {typed('2')}, '2'},
      {"a function key arrives as its digit", {kF2}, '2'},
      {"Esc", {kEsc}, key::kEsc},
      {"Enter at the prompt is refused", {kEnter, kEsc}, key::kEsc, 1},
      {"a letter not listed is refused", {typed('x'), kEsc}, key::kEsc, 1},
      {"an extended key not asked for beeps", {kDel, kEsc}, key::kEsc, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh rig for each case, as the highlight starts from the prompt again and the beeps count
    // from zero.
    SelectorRig rig(kFourOptions);
    for (std::uint16_t word : c.keys) rig.keys.key(word);
    EXPECT_EQ(rig.select(), c.result);
    EXPECT_EQ(rig.beeps, c.beeps);
    EXPECT_TRUE(rig.keys.empty());
    rig.expectLeftAsFound();
  }
}

TEST(OptionSelector, HighlightCoversTheOptionsWidth) {
  SelectorRig rig(kFourOptions);
  std::vector<std::uint8_t> seen;
  // The callback runs after End has been handled and before Esc is delivered, the one moment at
  // which the highlight can be seen.
  rig.keys.key(kEnd).then([&] {
    for (int c = 11; c <= 21; ++c) seen.push_back(rig.image().attribute(23, c));
  });
  rig.keys.key(kEsc);
  EXPECT_EQ(rig.select(), key::kEsc);
  // "2=Menu" and the blanks around it: columns 12 to 19, eight cells.
  for (int c = 11; c <= 21; ++c) {
    const std::uint8_t was = rig.before.attribute(23, c);
    const bool lit = c >= 12 && c <= 19;
    // Columns outside the option are compared as well, so a highlight that is too wide fails just
    // as one that is too narrow.
    EXPECT_EQ(seen[static_cast<std::size_t>(c - 11)], lit ? invertAttribute(was) : was) << "column " << c;
  }
  rig.expectLeftAsFound();
}

TEST(OptionSelector, WithoutDirectLettersNothingMoves) {
  SelectorRig rig(kFourOptions);
  int unchanged = 0;
  // Seven keys, each followed by its own check, hence the 7 expected below. The moves are ignored
  // in silence because bright cells exist; with none they are refused, as the next test shows.
  for (std::uint16_t word : {kRight, kLeft, kHome, kEnd, kUp, kDown, kEnter}) {
    rig.keys.key(word).then([&] {
      if (rig.image() == rig.before && rig.cursor() == rig.prompt) ++unchanged;
    });
  }
  // The letter is refused, so F2, which arrives as the accepted 2, has to end the selection.
  rig.keys.key(typed('o')).key(kF2);
  EXPECT_EQ(rig.select(std::nullopt), '2');
  EXPECT_EQ(unchanged, 7);
  // Only Enter and the "o" (a letter with no direct letters, not listed)
  // were refused.
  EXPECT_EQ(rig.beeps, 2);
  rig.expectLeftAsFound();
}

TEST(OptionSelector, NoBrightCellAcceptsTheMoveKeyItself) {
  struct Case {
    const char* what;
    std::optional<std::string_view> direct;
    std::string extended;
    std::uint16_t key;
    int result;
    int beeps;
  };
  // The list holds scan codes as single characters, while the result is compared with the key's
  // full value.
  const std::string home_scan(1, static_cast<char>(key::scan::kHome));
  const Case cases[] = {
      {"Home, refused", kTopicLetters, "", kHome, key::kEsc, 1},
      {"End, refused", kTopicLetters, "", kEnd, key::kEsc, 1},
      {"Left, refused", kTopicLetters, "", kLeft, key::kEsc, 1},
      {"Right, refused", kTopicLetters, "", kRight, key::kEsc, 1},
      {"Right without direct letters, refused", std::nullopt, "", kRight, key::kEsc, 1},
      {"Home when listed is returned", kTopicLetters, home_scan, kHome, key::kHome, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SelectorRig rig({" Nothing bright here "});
    // Esc ends the refused cases. When Home is listed it is returned at once and Esc stays in the
    // script, so the script is not checked for being empty.
    rig.keys.key(c.key).key(kEsc);
    EXPECT_EQ(rig.select(c.direct, c.extended), c.result);
    EXPECT_EQ(rig.beeps, c.beeps);
    rig.expectLeftAsFound();
  }
}

TEST(OptionSelector, StartsOnTheFirstOptionWhenThePromptIsOnRowZero) {
  // The literal is split because a hex escape takes in every hex digit that follows, and the e of
  // "eys" is one.
  SelectorRig rig({" \x18K\x07"
                   "eys  \x18W\x07ide"},
                  0);
  // On row 0 a first option is highlighted from the start, so Enter chooses K instead of being
  // refused.
  rig.keys.key(kEnter);
  EXPECT_EQ(rig.select(), 'K');
  rig.expectLeftAsFound();
}

// O (23,1), the range A-Z (23,6), W (23,11).
const std::vector<std::string_view> kRangeOptions = {
    " \x18O\x07ne  \x18"
    "A\x07-Z  \x18W\x07ide"};

TEST(OptionSelector, LetterRangeOpensThePicker) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> keys;
    int result;
  };
  // Reaching the range opens the picker without Enter. From O, Left wraps to W and a second Left
  // arrives at the range, where Enter takes the picker's starting M. Up and Down leave the picker
  // for the next or previous option, and Esc gives 0 rather than the key's value.
  const Case cases[] = {
      {"a letter chosen there is returned though not direct", {kRight, typed('q')}, 'Q'},
      {"reached backward", {kLeft, kLeft, kEnter}, 'M'},
      {"Up in the picker goes on forward", {kRight, kUp, kEnter}, 'W'},
      {"Down in the picker goes on backward", {kRight, kDown, kEnter}, 'O'},
      {"Esc in the picker returns 0", {kRight, kEsc}, 0},
      {"an accepted key in the picker", {kRight, typed('2')}, '2'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SelectorRig rig(kRangeOptions, 23);
    // Puts the highlight on O first, so that each case starts from a known option.
    rig.keys.key(kHome);
    for (std::uint16_t word : c.keys) rig.keys.key(word);
    EXPECT_EQ(rig.select(), c.result);
    EXPECT_TRUE(rig.keys.empty());
    rig.expectLeftAsFound();
  }
}

TEST(OptionSelector, PickerGoldens) {
  SelectorRig rig(kRangeOptions, 23);
  rig.keys.key(kHome).key(kRight).then([&] { expectScreen(rig.shownDump(), "selector_picker"); });
  rig.keys.key(typed('?')).then([&] { expectScreen(rig.shownDump(), "selector_picker_legend"); });
  // Compared with the same golden as before the legend, so hiding it must restore the picker
  // exactly.
  rig.keys.key(typed('?')).then([&] { expectScreen(rig.shownDump(), "selector_picker"); });
  rig.keys.key(typed('q'));
  EXPECT_EQ(rig.select(), 'Q');
  rig.expectLeftAsFound();
}

// The picker on its own, drawn around row 12.
struct PickerRig : WidgetRig {
  PickerRig() {
    drawBackground();
    screen.gotoCell(kRow, 40);
    before = image();
  }
  static constexpr int kRow = 12;
  // The frame characters of the strip's top and bottom edges, columns 1-26.
  std::string edge(int row) const { return rowText(row, 1, 26); }
  ScreenImage before;
};

TEST(LetterPicker, Keys) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> keys;
    int result;
    int beeps = 0;
  };
  // Starts at M with jumps of 6 left and 7 right, and each move halves both, but not below 1: M +
  // 7 is T and T + 3 is W. PgUp and PgDn change the jumps by one within 1 to 13, so one PgUp and
  // Right give M + 8 = U. Home and End halve as well: from 13 down to 6, A + 6 is G and Z - 6 is
  // T.
  const Case cases[] = {
      {"Enter takes M", {kEnter}, 'M'},
      {"Right 7 then 3", {kRight, kRight, kEnter}, 'W'},
      {"Left 6, 3, then 1 at least", {kLeft, kLeft, kLeft, kLeft, kEnter}, 'B'},
      {"Home", {kHome, kEnter}, 'A'},
      {"End", {kEnd, kEnter}, 'Z'},
      {"Home halves the jumps", {kHome, kRight, kEnter}, 'D'},
      {"Left stops at A", {kHome, kLeft, kEnter}, 'A'},
      {"Right stops at Z", {kEnd, kRight, kEnter}, 'Z'},
      {"PgUp widens without halving", {kPgUp, kRight, kEnter}, 'U'},
      {"PgDn narrows", {kPgDn, kRight, kEnter}, 'S'},
      {"PgUp stops at 13", {kPgUp, kPgUp, kPgUp, kPgUp, kPgUp, kPgUp, kPgUp, kPgUp, kHome, kRight, kEnter}, 'G'},
      {"PgUp stops at 13 leftward", {kPgUp, kPgUp, kPgUp, kPgUp, kPgUp, kPgUp, kPgUp, kPgUp, kEnd, kLeft, kEnter}, 'T'},
      {"PgDn stops at 1", {kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kRight, kEnter}, 'N'},
      {"a letter", {typed('q')}, 'Q'},
      {"an extra key", {typed('2')}, '2'},
      {"Esc", {kEsc}, kPickerEsc},
      {"Up", {kUp}, kPickerUp},
      {"Down", {kDown}, kPickerDown},
      {"other keys beep", {typed('#'), kF3, kEnter}, 'M', 2},
      {"the legend comes and goes", {typed('?'), kRight, typed('?'), kEnter}, 'T'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PickerRig rig;
    for (std::uint16_t word : c.keys) rig.keys.key(word);
    EXPECT_EQ(rig.tui.selector.pickLetter(kAccepted), c.result);
    EXPECT_EQ(rig.beeps, c.beeps);
    EXPECT_TRUE(rig.keys.empty());
    // The strip and its legend must be gone whichever key ended the picker.
    EXPECT_TRUE(rig.image() == rig.before) << rig.dump();
    EXPECT_EQ(rig.screen.cursorRow(), PickerRig::kRow);
    EXPECT_EQ(rig.screen.cursorColumn(), 40);
  }
}

TEST(LetterPicker, JumpMarksFollowTheCurrentLetter) {
  PickerRig rig;
  const int top = PickerRig::kRow;
  const int bottom = PickerRig::kRow + 2;
  // The frame edge with marks at the strip's columns (1-based in the strip).
  const auto edgeWith = [](std::uint8_t mark, std::vector<int> columns) {
    std::string edge(26, static_cast<char>(205));
    for (int c : columns) edge[static_cast<std::size_t>(c - 1)] = static_cast<char>(mark);
    return edge;
  };
  std::vector<std::string> seen;
  // Stores three strings for each look: the top edge, the bottom edge and the letter in the
  // cursor's column. The first look runs before any key is handled and so sees the starting M.
  const auto look = [&] {
    seen.push_back(rig.edge(top));
    seen.push_back(rig.edge(bottom));
    seen.push_back(std::string(1, static_cast<char>(rig.image().character(top + 1, rig.screen.cursorColumn()))));
  };
  // M with jumps 6 and 7; T (19) with 3 and 3; W with 1 and 1.
  rig.keys.then(look).key(kRight).then(look).key(kRight).then(look).key(kEnter);
  EXPECT_EQ(rig.tui.selector.pickLetter(kAccepted), 'W');
  // The marks stand where the next jump would land: M is column 13, so 13 - 6 = 7 and 13 + 7 = 20.
  // On T the jumps are 3, giving 17 and 23.
  const std::vector<std::string> expected = {
      edgeWith(209, {7, 20}),  edgeWith(207, {7, 20}),  "M", edgeWith(209, {17, 23}), edgeWith(207, {17, 23}), "T",
      edgeWith(209, {22, 24}), edgeWith(207, {22, 24}), "W",
  };
  EXPECT_EQ(seen, expected);
}

TEST(OptionSelector, OptionWidth) {
  struct Case {
    const char* what;
    std::string_view row;
    int column;
    int width;
  };
  // 77 blanks put the P at column 77, with its two letters filling the row to column 79.
  const std::string at_row_end = std::string(77, ' ') + "\x18P\x07la";
  // In the first case the seven cells of "0=Abort" and the two blanks after it make 9. The last
  // case expects 6 although only three cells remain in the row, so column plus width may lie
  // beyond the screen's edge.
  const Case cases[] = {
      {"a digit, = and five letters, two blanks",
       " \x18"
       "0\x07=Abort  x",
       1, 9},
      {"stops before [", " \x18P\x07ly[x]", 1, 4},
      {"ends after ]", " \x18P\x07l]yy", 1, 4},
      {"stops at >", " \x18P\x07la >", 1, 6},
      {"stops at the next option", " \x18P\x07la\x18Y\x07", 1, 6},
      {"runs to the row's end", at_row_end, 77, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SelectorRig rig({c.row}, 23);
    // Asked at the column of the bright letter itself; the function only measures, so no keys are
    // scripted.
    EXPECT_EQ(rig.selector.optionWidth(23, c.column), c.width);
  }
}

}  // namespace
}  // namespace tarvik::tui_test

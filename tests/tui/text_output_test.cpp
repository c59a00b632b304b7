/*
 * Drives the text output on a complete rig and reads the results back from the in-memory screen.
 * Most tests place the cursor, write through `rig.text`, then compare characters, attributes and
 * the cursor's final cell. The cursor is shared state between `rig.screen` and `rig.text`, so each
 * write starts where the previous call left it.
 */
#include <gtest/gtest.h>

#include <string>

#include "tui/tui_rig.h"

namespace tarvik::tui_test {
namespace {

// The attributes of the cells written from (row, column) on.
std::vector<int> attributes(const TuiRig& rig, int row, int column, int count) {
  std::vector<int> out;
  for (int i = 0; i < count; ++i) out.push_back(rig.image().attribute(row, column + i));
  return out;
}

TEST(TextOutput, AttributeCodes) {
  struct Case {
    const char* what;
    // The base attribute for the text comes from this cell.
    std::uint8_t under;  // attribute of the cell the text starts on
    std::string text;
    std::string shown;
    std::vector<int> attrs;
  };
  // The literals are split after hex escapes because a following A to F or digit would be read as
  // part of the escape. In the first case 30 is 0x1E, and \x07 goes back to the base without the
  // bright bit, 0x16 or 22. In the second, 'q' is 113 and gives 112. The blinking base inverts to
  // 0x69, not to the 0x79 that swapping its two hex digits would give.
  const Case cases[] = {
      {"base has the bright bit cleared", 30, "\x18" "ABC\x07" "D", "ABCD", {30, 30, 30, 22}},
      {"explicit attribute n - 1", 0x17, "\x06q" "ab", "ab", {112, 112}},
      {"attribute 0 can be written", 0x17, "\x06\x01" "a", "a", {0}},
      {"inverse", 0x17, "a\x04" "b\x07" "c", "abc", {0x17, 0x71, 0x17}},
      {"inverse of a blinking base", 0x97, "\x04" "a", "a", {0x69}},
      {"blink", 0x17, "\x0B" "a\x18" "b", "ab", {0x97, 0x9F}},
      {"invisible", 0x1E, "\x15" "ab", "ab", {0x11, 0x11}},
      {"literal byte", 0x17, "\xEF\x18" "\xEF\x07" "x", "\x18\x07x", {0x17, 0x17, 0x17}},
      {"literal at the very end", 0x17, "a\xEF", "a", {0x17}},
      {"attribute code at the very end", 0x17, "a\x06", "a", {0x17}},
  };
  for (const Case& c : cases) {
    TuiRig rig;
    rig.screen.gotoCell(5, 10);
    // The run leaves the cursor at column 10, so the text below starts on the first of these
    // cells.
    rig.screen.putRun(' ', c.under, 10);
    rig.text.putFormatted(c.text);
    // `rowText` includes its last column, so n characters from column 10 end at 9 + n.
    EXPECT_EQ(rig.rowText(5, 10, 9 + static_cast<int>(c.shown.size())), c.shown) << c.what;
    EXPECT_EQ(attributes(rig, 5, 10, static_cast<int>(c.attrs.size())), c.attrs) << c.what;
    // Codes take no cell: the cursor moves only by the characters shown.
    EXPECT_EQ(rig.screen.cursorColumn(), 10 + static_cast<int>(c.shown.size())) << c.what;
    // Nothing beyond the text.
    EXPECT_EQ(rig.image().character(5, 10 + static_cast<int>(c.shown.size())), ' ') << c.what;
  }
}

TEST(TextOutput, LineEndsAndWrapping) {
  TuiRig rig;
  TextOutput& t = rig.text;
  // A full line wraps by itself; the line end right after it adds nothing.
  rig.screen.gotoCell(2, 0);
  // The 80 characters fill row 2 and leave the cursor at the start of row 3, where "next" then
  // lands.
  t.putFormatted(std::string(80, 'x') + "\r\n" + "next");
  EXPECT_EQ(rig.rowText(3, 0, 3), "next");
  EXPECT_EQ(rig.screen.cursorRow(), 3);
  EXPECT_EQ(rig.screen.cursorColumn(), 4);
  // A line end after a short text goes to the margin on the next row.
  t.setTextMargin(6);
  // From row 3 the first line end leads to row 4, and the two after "margin" lead to row 6,
  // leaving row 5 empty.
  t.putFormatted("\nmargin\n\nafter blank");
  EXPECT_EQ(rig.rowText(4, 6, 11), "margin");
  EXPECT_EQ(rig.rowText(6, 6, 16), "after blank");
  // Wrapping goes to the margin too.
  rig.screen.gotoCell(10, 75);
  // Columns 75 to 79 take five digits, and the other five continue at margin 6 of row 11.
  t.putFormatted("0123456789");
  EXPECT_EQ(rig.rowText(10, 75), "01234");
  EXPECT_EQ(rig.rowText(11, 6, 10), "56789");
}

TEST(TextOutput, WritingPastTheBottomScrollsTheWholeScreen) {
  TuiRig rig;
  for (int row = 0; row < 25; ++row) {
    // Neighbouring rows get different attributes, 0x10 to 0x16, so a scroll shows in the colours
    // as well as in the text.
    rig.text.clearRow(row, static_cast<std::uint8_t>(0x10 + row % 7));
    rig.screen.gotoCell(row, 1);
    rig.text.putFormatted("row " + TextOutput::formatNumber(row, 2));
  }
  rig.screen.gotoCell(23, 60);
  // Twenty characters fit on row 23 and the rest of the first line goes to row 24. Each of the two
  // line ends then scrolls by one row, so rows 00 and 01 are gone and row 02 is on top.
  rig.text.putFormatted("\x18" "a long line that wraps at the end of row 23 and\nthen\nscrolls twice\x07 plain");
  expectScreen(rig.dump(), "text_wrap_scroll");
  EXPECT_EQ(rig.rowText(0, 0, 6), " row 02");
  // The row scrolled in at the bottom is blank in 07, not in the colour of the old last row.
  EXPECT_EQ(rig.image().attribute(24, 40), 0x07);
}

TEST(TextOutput, Numbers) {
  struct Case {
    int value, width, digits;
    std::string cells;  // from the start column
    int advance;
  };
  // A positive width right-aligns and cuts high digits, so 1234 in width 2 shows 34. The minus
  // sign takes a cell of its own, yet the cursor moves by the width alone. A negative width
  // left-aligns: 9 in -4 writes one cell and skips three.
  const Case cases[] = {
      {7, 3, 1, "  7", 3},   {-7, 3, 1, "-  7", 3}, {1234, 2, 1, "34", 2},  {5, 2, 2, "05", 2},
      {42, 0, 0, "42", 2},   {0, 0, 0, "0", 1},     {9, -4, 1, "9...", 4}, {32767, 0, 1, "32767", 5},
      {12, 7, 1, "     12", 7},
  };
  for (const Case& c : cases) {
    TuiRig rig;
    rig.screen.gotoCell(4, 10);
    // Dots make it visible which cells the number left alone, as in "9...".
    rig.screen.putRun('.', 0x5E, 10);
    rig.screen.gotoCell(4, 10);
    rig.text.putNumber(c.value, c.width, c.digits);
    EXPECT_EQ(rig.rowText(4, 10, 9 + static_cast<int>(c.cells.size())), c.cells) << c.value << "/" << c.width;
    EXPECT_EQ(rig.screen.cursorColumn(), 10 + c.advance) << c.value << "/" << c.width;
    // The cells keep their attributes.
    EXPECT_EQ(rig.image().attribute(4, 10), 0x5E);
  }
  EXPECT_EQ(TextOutput::formatNumber(5, 3), "005");
  EXPECT_EQ(TextOutput::formatNumber(0, 0), "0");
  EXPECT_EQ(TextOutput::formatNumber(42, 5), "00042");
  EXPECT_EQ(TextOutput::formatNumber(32767, 1), "32767");
  // Parsing stops at the first character that is not a digit, so a leading letter or minus sign
  // gives 0.
  EXPECT_EQ(TextOutput::parseNumber("12AB"), 12);
  EXPECT_EQ(TextOutput::parseNumber("A12"), 0);
  EXPECT_EQ(TextOutput::parseNumber(""), 0);
  EXPECT_EQ(TextOutput::parseNumber("-3"), 0);
  EXPECT_EQ(TextOutput::parseNumber("00300"), 300);
  // 16-bit arithmetic.
  EXPECT_EQ(TextOutput::parseNumber("65537"), 1);
}

TEST(TextOutput, CharAdvanceWrapsIntoTheNextRow) {
  TuiRig rig;
  rig.screen.gotoCell(3, 78);
  rig.text.putCharAdvance('a', 1);
  // From column 79, two steps pass the row's end and arrive at column 1 of row 4.
  rig.text.putCharAdvance('b', 2);
  EXPECT_EQ(rig.rowText(3, 78), "ab");
  EXPECT_EQ(rig.screen.cursorRow(), 4);
  EXPECT_EQ(rig.screen.cursorColumn(), 1);
  // Off the bottom the cursor may go, but nothing is written there.
  rig.screen.gotoCell(24, 79);
  rig.text.putCharAdvance('z', 1);
  EXPECT_EQ(rig.screen.cursorRow(), 25);
  // The cursor is on row 25 now, below the last row, so the 'z' must survive.
  rig.text.putCharAdvance('y', 1);
  EXPECT_EQ(rig.image().character(24, 79), 'z');
}

TEST(TextOutput, StatusText) {
  TuiRig rig;
  TextOutput& t = rig.text;
  t.geometry().statusRow = 24;
  t.clearRow(24, 0x3D);  // bright: the base drops the bright bit
  t.geometry().statusTextColumn = 70;
  rig.screen.gotoCell(3, 3);
  t.showStatusText(" Bye ");
  // The area is columns 70 to 79. The five characters are right-aligned in inverse, 0x53, and the
  // five blanks before them have the base 0x35.
  EXPECT_EQ(rig.rowText(24, 70), "      Bye ");
  EXPECT_EQ(attributes(rig, 24, 70, 10), (std::vector<int>{0x35, 0x35, 0x35, 0x35, 0x35, 0x53, 0x53, 0x53, 0x53, 0x53}));
  // The cursor is back where it was before the status text was drawn.
  EXPECT_EQ(rig.screen.cursorRow(), 3);
  EXPECT_EQ(t.statusText(), " Bye ");

  // Too long for the area: it starts at the area and is cut at the row's end.
  t.showStatusText("a status text far longer than the ten columns");
  EXPECT_EQ(rig.rowText(24, 70), "a status t");
  EXPECT_EQ(rig.rowText(23, 0, 3), "    ");

  // The main screen's area begins past the row: nothing is drawn.
  const ScreenImage before = rig.image();
  t.geometry().statusTextColumn = 80;
  t.showStatusText(" Bye ");
  EXPECT_EQ(rig.image(), before);
  // Column 0 also means that nothing is drawn.
  t.geometry().statusTextColumn = 0;
  t.showStatusText("x");
  EXPECT_EQ(rig.image(), before);

  // Not on row 24 the text ends at column 78.
  t.geometry().statusRow = 10;
  t.geometry().statusTextColumn = 60;
  t.showStatusText("end");
  EXPECT_EQ(rig.rowText(10, 76, 79), "end ");
}

TEST(TextOutput, FunctionBarAndRows) {
  TuiRig rig;
  rig.text.geometry().functionBarTop = 22;
  rig.text.geometry().functionBarBottom = 23;
  rig.screen.gotoCell(21, 0);
  // Four full rows, 21 to 24, so the rows on both sides of the bar show whether clearing goes too
  // far.
  rig.screen.putRun('x', 0x07, 80 * 4);
  rig.text.clearFunctionBar();
  const std::uint8_t bar = rig.colors.attribute(ColorArea::FunctionBar);
  EXPECT_EQ(bar, 0x31);
  EXPECT_EQ(rig.rowText(21, 79, 79), "x");
  EXPECT_EQ(rig.rowText(22), std::string(80, ' '));
  EXPECT_EQ(rig.image().attribute(23, 79), bar);
  EXPECT_EQ(rig.rowText(24, 0, 0), "x");
  rig.text.gotoRowStart(7);
  EXPECT_EQ(rig.screen.cursorRow(), 7);
  EXPECT_EQ(rig.screen.cursorColumn(), 0);
}

}  // namespace
}  // namespace tarvik::tui_test

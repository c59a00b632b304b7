/*
 * Runs LineEdit against scripted keys and checks the text, the key it returned and what the screen
 * showed. Each test builds a WidgetRig, queues the keys, puts the cursor on the cell where the
 * field is to begin and then calls the editor, which reads the queue until an ending key. Keys
 * must therefore be queued before the call, and an empty queue afterwards proves that the editor
 * took them all. Most tests find the cursor by typing a mark and looking at where it landed in the
 * text; others compare pictures, cursor shapes, or nested edits.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tui/widget_rig.h"

namespace tarvik::tui_test {
namespace {

using namespace test::keys;
using namespace widget_keys;

// A stretch of keys: key words and typed text mixed.
struct Keys {
  std::vector<std::uint16_t> words;
  Keys() = default;
  // Flattens the parts in order, so a table row can write {repeat(kRight, 5), kUp} or {"abc",
  // kEnter} and get one plain run of key words.
  Keys(std::initializer_list<Keys> parts) {
    for (const Keys& part : parts) words.insert(words.end(), part.words.begin(), part.words.end());
  }
  // Left implicit, like the constructor for text, because the tables rely on both conversions
  // inside their braces.
  Keys(std::uint16_t word) : words{word} {}
  Keys(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) words.push_back(test::ScriptedKeys::keyWordFor(*c));
  }
};

Keys repeat(std::uint16_t word, int times) {
  Keys keys;
  keys.words.assign(static_cast<std::size_t>(times), word);
  return keys;
}

// Only queues the words. Nothing is edited until LineEdit reads them, so this has to come before
// that call.
void script(WidgetRig& rig, const Keys& keys) {
  for (std::uint16_t word : keys.words) rig.keys.key(word);
}

constexpr std::uint8_t kField = 0x06;

// One row of the key table. The last three members have defaults, so a row that ends with Enter
// and has no further ending keys stops after the expected text. end_keys holds characters and
// end_scans holds scan codes, matching the two arguments of LineEdit.
struct EditCase {
  const char* what;
  std::string text;
  int size;
  Keys keys;
  std::string expected;
  int result = key::kEnter;
  std::string end_keys = {};
  std::string end_scans = {};
};

// The cursor's place shows where a "|" typed in insert mode lands.
TEST(LineEditor, KeyTable) {
  // Positions count from 0. In "ab cd ef" Ctrl-Right from the blank at 2 goes to 6, past "cd", and
  // not to 3; Ctrl-Left from the blank at 5 goes to 3. Typing "x" at 1 into a full "abc" of size 3
  // gives "axb", so the "c" falls off the end. Tab and F3 each appear twice, since they end the
  // edit only when the caller lists them.
  const EditCase cases[] = {
      {"typing", "", 40, {"abc", kEnter}, "abc"},
      {"a leading blank is ignored", "", 40, {" a b", kEnter}, "a b"},
      {"insert at the start", "bc", 40, {"a", kEnter}, "abc"},
      {"overwrite after Ins", "abc", 40, {kIns, "X", kEnter}, "Xbc"},
      {"overwrite past the end grows the text", "ab", 40, {kIns, kEnd, "cd", kEnter}, "abcd"},
      {"Ins twice changes nothing", "abc", 40, {kIns, kIns, "x", kEnter}, "xabc"},
      {"Right", "abcd", 40, {kRight, kRight, "|", kEnter}, "ab|cd"},
      {"Left stops at 0", "abc", 40, {kLeft, "|", kEnter}, "|abc"},
      {"Right stops at the end", "abc", 40, {kEnd, kRight, "|", kEnter}, "abc|"},
      {"Home", "abc", 40, {kEnd, kHome, "|", kEnter}, "|abc"},
      {"Ctrl-Right from inside a word", "ab cd ef", 40, {kRight, kCtrlRight, "|", kEnter}, "ab |cd ef"},
      {"Ctrl-Right from a blank", "ab cd ef", 40, {kRight, kRight, kCtrlRight, "|", kEnter}, "ab cd |ef"},
      {"Ctrl-Right on the last word", "ab cd ef", 40, {kEnd, kLeft, kCtrlRight, "|", kEnter}, "ab cd ef|"},
      {"Ctrl-Left from the end", "ab cd ef", 40, {kEnd, kCtrlLeft, "|", kEnter}, "ab cd |ef"},
      {"Ctrl-Left from a blank", "ab cd ef", 40, {kEnd, kLeft, kLeft, kLeft, kCtrlLeft, "|", kEnter}, "ab |cd ef"},
      {"Ctrl-Left at 0", "ab", 40, {kCtrlLeft, "|", kEnter}, "|ab"},
      {"Ctrl-Home deletes the word left", "ab cd", 40, {kEnd, kCtrlHome, "|", kEnter}, "ab |"},
      {"Ctrl-End deletes the word and its blank", "ab cd", 40, {kCtrlEnd, "|", kEnter}, "|cd"},
      {"Del", "abc", 40, {kRight, kDel, kEnter}, "ac"},
      {"Del at the end", "abc", 40, {kEnd, kDel, kEnter}, "abc"},
      {"Backspace", "abc", 40, {kEnd, kBackspace, "|", kEnter}, "ab|"},
      {"Backspace at 0", "abc", 40, {kBackspace, kEnter}, "abc"},
      {"Ctrl-U empties", "abc", 40, {kEnd, kCtrlU, "|", kEnter}, "|"},
      {"Ctrl-Backspace deletes to the start", "abcdef", 40, {kRight, kRight, kRight, kCtrlBackspace, "|", kEnter},
       "|def"},
      {"past the size", "", 3, {"abcd", kEnter}, "abc"},
      {"insert into a full text drops the last", "abc", 3, {kRight, "x", kEnter}, "axb"},
      {"trailing blanks go", "abc", 40, {kEnd, "   ", kEnter}, "abc"},
      {"a blank later is kept", "", 40, {"a", " ", "b", kEnter}, "a b"},
      {"a text longer than the field is cut", "abcdef", 4, {kEnter}, "abcd"},
      {"Esc keeps the edit", "abc", 40, {"x", kEsc}, "xabc", key::kEsc},
      {"an end key", "abc", 40, {"x", kTab}, "xabc", key::kTab, "\t"},
      {"Tab is text unless it ends", "abc", 40, {kTab, kEnter}, "\tabc"},
      {"an end scan key", "abc", 40, {kF3}, "abc", key::kF3, {}, "\x3D"},
      {"other extended keys are ignored", "abc", 40, {kF3, kF10, "x", kEnter}, "xabc"},
      {"Alt and the keypad type any code", "", 40, {0x000D, 0x001B, 0x0008, kEnter}, "\x0D\x1B\x08"},
      {"code page 437 letters", "", 40, {0x0082, 0x0081, kEnter}, "\x82\x81"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh rig for each row keeps beeps and unread keys of one case out of the next.
    WidgetRig rig;
    script(rig, c.keys);
    rig.screen.gotoCell(5, 10);
    // LineEdit changes the string it is given, so it works on a copy of the table's text.
    std::string text = c.text;
    EXPECT_EQ(rig.editor.LineEdit(text, c.size, kField, c.end_keys, c.end_scans), c.result);
    EXPECT_EQ(text, c.expected);
    // An edit that ended too early would leave keys behind here, even where the text happens to
    // match.
    EXPECT_TRUE(rig.keys.empty());
    // Refusals are silent.
    EXPECT_EQ(rig.beeps, 0);
  }
}

TEST(LineEditor, MovesByScreenRows) {
  struct Case {
    int length;
    Keys keys;
    std::size_t expected;
  };
  // The field starts in column 0, so a row holds 80 characters. Down from 5 gives 85, and Down
  // from 30 in a text of 100 stops at the end, 100, as 110 does not exist. PgDn keeps the column
  // on the text's last row: with 250 characters that row starts at 240, giving 245, and with 1680
  // it starts at 1600, giving 1605.
  const Case cases[] = {
      {1680, {kDown, repeat(kRight, 5), kUp}, 5},
      {1680, {repeat(kRight, 5), kUp}, 5},
      {1680, {repeat(kRight, 5), kDown}, 85},
      {100, {repeat(kRight, 30), kDown}, 100},
      {250, {repeat(kRight, 5), kPgDn}, 245},
      {250, {repeat(kRight, 5), kPgDn, kPgUp}, 5},
      {1680, {repeat(kRight, 5), kPgDn}, 1605},
  };
  for (const Case& c : cases) {
    WidgetRig rig;
    // In the texts of 1680 the mark pushes out the last "a", since the field is full; its own
    // position is not affected.
    script(rig, {c.keys, "|", kEnter});
    rig.screen.gotoCell(1, 0);
    std::string text(static_cast<std::size_t>(c.length), 'a');
    EXPECT_EQ(rig.editor.LineEdit(text, 1680, kField, ""), key::kEnter);
    EXPECT_EQ(text.find('|'), c.expected) << c.length;
  }
}

TEST(LineEditor, BracketsWhereTheFieldFitsItsRow) {
  struct Case {
    int column;
    int size;
    bool brackets;
  };
  // Brackets need a free cell on both sides. At column 69 a field of 10 covers 69 to 78 and "]"
  // fits in 79; at column 70 it would need column 80, and at column 0 there is no cell for "[".
  const Case cases[] = {{5, 10, true}, {0, 10, false}, {70, 10, false}, {69, 10, true}};
  for (const Case& c : cases) {
    WidgetRig rig;
    rig.drawBackground();
    rig.keys.key(kEnter);
    // Seen while the editor waits for Enter.
    rig.screen.gotoCell(3, c.column);
    std::string text = "ab";
    rig.editor.LineEdit(text, c.size, kField, "");
    // The display still holds the picture from the wait for Enter, while rig.image() gives the
    // screen as the editor left it. The brackets are in the first and gone from the second.
    const ScreenImage& shown = rig.display.shown();
    if (c.brackets) {
      EXPECT_EQ(shown.character(3, c.column - 1), '[') << c.column;
      EXPECT_EQ(shown.character(3, c.column + c.size), ']') << c.column;
      // Afterwards blanks, in the attributes that were there.
      EXPECT_EQ(rig.image().character(3, c.column - 1), ' ');
      EXPECT_EQ(rig.image().character(3, c.column + c.size), ' ');
      EXPECT_EQ(rig.image().attribute(3, c.column - 1), rig.colors.attribute(ColorArea::DisplayOfSongs));
    } else {
      for (int col = 0; col < 80; ++col) {
        EXPECT_NE(shown.character(3, col), '[');
        EXPECT_NE(shown.character(3, col), ']');
      }
    }
    // The field: size cells in the field attribute.
    for (int i = 0; i < c.size && c.column + i < 80; ++i) EXPECT_EQ(shown.attribute(3, c.column + i), kField);
  }
}

TEST(LineEditor, SizeZeroReturnsAtOnce) {
  WidgetRig rig;
  rig.drawBackground();
  const ScreenImage before = rig.image();
  std::string text = "abc";
  rig.screen.gotoCell(3, 3);
  // No key is scripted, so the call has to return 0 without reading one, and neither the text nor
  // the screen may change.
  EXPECT_EQ(rig.editor.LineEdit(text, 0, kField, ""), 0);
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(rig.image(), before);
}

TEST(LineEditor, CursorShowsOnlyWhileEditing) {
  WidgetRig rig;
  rig.keys.key(kEnter);
  rig.screen.gotoCell(5, 10);
  std::string text;
  rig.editor.LineEdit(text, 20, kField, "");
  // The display remembers the cursor as it was during the wait, in insert mode. The later checks
  // look at the state after the return, when the cursor is hidden again.
  EXPECT_EQ(rig.display.cursor().look, CursorLook::Bar);
  EXPECT_TRUE(rig.screen.cursorSuppressed());
  EXPECT_EQ(rig.video.cursorView().look, CursorLook::Hidden);
  EXPECT_EQ(rig.screen.cursorRow(), 5);
  EXPECT_EQ(rig.screen.cursorColumn(), 10);
}

// A PLAY string field that runs on into the next row, with something
// typed into its middle: the text after the cursor moves across the row
// end. Insert shows the thin cursor, overwrite the block.
TEST(LineEditor, InsertOverTwoRowsGolden) {
  WidgetRig rig;
  rig.drawBackground();
  // From column 50 the first row holds 30 of the 60 cells. The 26 Rights stop on the blank after
  // "P8"; the three typed characters then push "<" from 27 to 30, which is the first cell on the
  // next row.
  std::string text = "T120 L8 O3 CDEF GAB> C4 P8 <BAG FEDC";
  script(rig, {repeat(kRight, 26), "MS ", kEnter});
  rig.screen.gotoCell(3, 50);
  EXPECT_EQ(rig.editor.LineEdit(text, 60, rig.colors.attribute(ColorArea::InputBoxes), "\t", "\x3D"), key::kEnter);
  EXPECT_EQ(text, "T120 L8 O3 CDEF GAB> C4 P8MS  <BAG FEDC");
  expectScreen(rig.shownDump(), "editor_insert_two_rows");
}

TEST(LineEditor, OverwriteOverTwoRowsGolden) {
  WidgetRig rig;
  rig.drawBackground();
  std::string text = "T120 L8 O3 CDEF GAB> C4 P8 <BAG FEDC";
  // After 27 Rights the cursor is on "<", in column 77. The four characters replace "<BAG" at 27
  // to 30, so the last one is written beyond the row end while "FEDC" stays in place.
  script(rig, {kIns, repeat(kRight, 27), "<AGF", kEnter});
  rig.screen.gotoCell(3, 50);
  EXPECT_EQ(rig.editor.LineEdit(text, 60, rig.colors.attribute(ColorArea::InputBoxes), "\t", "\x3D"), key::kEnter);
  EXPECT_EQ(text, "T120 L8 O3 CDEF GAB> C4 P8 <AGF FEDC");
  expectScreen(rig.shownDump(), "editor_overwrite_two_rows");
}

// A pasted PLAY string is in the key buffer all at once: the editor takes
// it whole without sitting down to wait or sending a frame per key.
TEST(LineEditor, PasteArrivesWhole) {
  for (Output output : {Output::MemoryMapped, Output::Bios}) {
    WidgetRig rig({.output = output});
    std::string pasted;
    // Each group is 11 characters long, so 137 groups make 1507 and the resize cuts them to 1500.
    // The changing digit makes neighbouring groups differ, so a lost or doubled stretch would
    // show.
    for (int i = 0; pasted.size() < 1500; ++i) pasted += "O" + std::to_string(i % 7) + " CDEFGAB ";
    pasted.resize(1500);
    rig.typeAhead(pasted);
    rig.typeAhead({kEnter});
    const int shows_before = rig.display.shows();
    rig.screen.gotoCell(1, 0);
    std::string text;
    EXPECT_EQ(rig.editor.LineEdit(text, 1680, kField, "\t", "\x3D"), key::kEnter);
    // Blanks at the end are dropped by the editor, so the expected text drops them too. At 1500
    // the paste ends in "C" and nothing is cut, but the check would hold for other lengths as
    // well.
    EXPECT_EQ(text, pasted.substr(0, pasted.find_last_not_of(' ') + 1));
    EXPECT_EQ(rig.counting.waits, 0);
    EXPECT_EQ(rig.display.shows(), shows_before);
    // And the screen shows it, row after row.
    for (int i = 0; i < 1500; i += 137) {
      EXPECT_EQ(rig.image().character(1 + i / 80, i % 80), static_cast<std::uint8_t>(pasted[i])) << i;
    }
  }
}

TEST(LineEditor, BiosOutputGivesTheSamePicture) {
  std::vector<ScreenImage> images;
  for (Output output : {Output::MemoryMapped, Output::Bios}) {
    WidgetRig rig({.output = output});
    rig.drawBackground();
    // Ten of the 30 cells are on row 7. The text grows to "L8 O4 CDEFGABT200", 17 characters, and
    // so runs into row 8 before an overwrite and a word deletion change it again.
    script(rig, {"L8 CDEFGAB", kHome, kCtrlRight, "O4 ", kIns, "x", kCtrlEnd, kEnter});
    rig.screen.gotoCell(7, 70);
    std::string text = "T200";
    rig.editor.LineEdit(text, 30, kField, "");
    images.push_back(rig.display.shown());
  }
  EXPECT_EQ(images[0], images[1]);
}

// What runs in the middle of an edit (a break, a Hot Key that saves) asks
// for the text of its own edit: a box opened over it keeps its text apart.
TEST(LineEditor, EachEditKeepsItsOwnTextWhileAnotherRunsOverIt) {
  WidgetRig rig;
  std::optional<std::string> outer_seen;
  std::optional<std::string> inner_seen;
  // A placeholder until the depth is read just before the outer edit starts. The callbacks capture
  // it by reference and so see the later value.
  std::size_t outer_depth = 99;
  LineEditExtras outer;
  // The first F4 opens the inner edit from within the outer one; the second reaches the inner
  // callback, while both edits are open, and records both texts. The two Enters then close the
  // inner edit and the outer one, in that order.
  outer.extraKey = [&](int pressed, std::string_view) {
    if (pressed != key::kF4) return;
    LineEditExtras inner;
    inner.extraKey = [&](int, std::string_view) {
      outer_seen = rig.editor.textBeingEdited(outer_depth);
      inner_seen = rig.editor.textBeingEdited();
    };
    std::string name;
    rig.screen.gotoCell(10, 0);
    rig.editor.LineEdit(name, 20, 0x07, "", {}, inner);
  };
  for (const Keys& k : {Keys{"song", kF4, "name", kF4, kEnter, kEnter}}) {
    for (std::uint16_t word : k.words) rig.keys.key(word);
  }
  outer_depth = rig.editor.editDepth();
  rig.screen.gotoCell(2, 0);
  std::string text;
  EXPECT_EQ(rig.editor.LineEdit(text, 40, 0x06, "", {}, outer), key::kEnter);
  EXPECT_EQ(outer_seen, "song");
  EXPECT_EQ(inner_seen, "name");
  // Once the outer edit has returned, its depth has no text any more.
  EXPECT_EQ(rig.editor.textBeingEdited(outer_depth), std::nullopt);
}

}  // namespace
}  // namespace tarvik::tui_test

/*
 * Drives alert, notice, yes/no and file name boxes with a scripted keyboard and compares their
 * geometry, text, colours and answers with fixed expectations. Keys are scripted before the call,
 * because a box that waits for one does not return until its script has ended it. Two pictures are
 * compared: rig.image() is the screen as it stands now, while rig.display.shown() and
 * rig.shownDump() hold what was last sent to the display, so a box that has already closed can
 * still be measured there. Failed allocations and a throwing hook cover boxes that cannot open or
 * are left halfway.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tui/widget_rig.h"

namespace tarvik::tui_test {
namespace {

using namespace test::keys;

// Turns a character into the 16-bit key word the script takes, so letters can sit in the same key
// lists as kEnter or kEsc.
std::uint16_t letter(char c) { return test::ScriptedKeys::keyWordFor(c); }

// A rectangle found by its top-left corner character on the shown screen.
struct Box {
  // Edges are inclusive screen coordinates, and -1 means not found. An unfound box therefore
  // measures 1 by 1, which no expected size here matches.
  int top = -1, left = -1, bottom = -1, right = -1;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

// Scans row by row for the first top-left corner, then follows the top edge to the right corner
// and the left edge down to the bottom one. The first match wins, so a background containing the
// same corner character higher up would be measured instead.
Box findBox(const ScreenImage& image, std::uint8_t top_left, std::uint8_t top_right, std::uint8_t bottom_left) {
  Box box;
  for (int r = 0; r < 25 && box.top < 0; ++r) {
    for (int c = 0; c < 80; ++c) {
      if (image.character(r, c) == top_left) {
        box.top = r;
        box.left = c;
        // Leaves the column loop only; the row loop ends by itself because box.top is no longer
        // negative.
        break;
      }
    }
  }
  // Without a corner there is no row or column to follow, so the edges stay at -1.
  if (box.top < 0) return box;
  for (int c = box.left + 1; c < 80 && box.right < 0; ++c) {
    if (image.character(box.top, c) == top_right) box.right = c;
  }
  for (int r = box.top + 1; r < 25 && box.bottom < 0; ++r) {
    if (image.character(r, box.left) == bottom_left) box.bottom = r;
  }
  return box;
}

// The two frame styles use different corner codes, so a search for one style passes over a box
// drawn in the other.
Box doubleBox(const ScreenImage& image) { return findBox(image, 201, 187, 200); }
Box singleBox(const ScreenImage& image) { return findBox(image, 218, 191, 192); }

// Both ends are included: from 28 to 51 gives 24 characters. The text is compared byte for byte
// with the screen's character codes.
std::string rowOf(const ScreenImage& image, int row, int from, int to) {
  std::string out;
  for (int c = from; c <= to; ++c) out += static_cast<char>(image.character(row, c));
  return out;
}

TEST(AlertBox, Golden) {
  WidgetRig rig;
  rig.drawBackground();
  const ScreenImage background = rig.image();
  // Keys other than Esc are swallowed without a sound.
  rig.keys.key(letter('x')).key(kEnter).key(kF1).key(kEsc);
  rig.boxes.AlertBox("No songs selected.");
  expectScreen(rig.shownDump(), "boxes_alert");
  // The box is gone from the screen by now, while the dump above still sees it in the last picture
  // sent to the display.
  EXPECT_EQ(rig.image(), background);
  EXPECT_EQ(rig.beeps, 0);
  EXPECT_TRUE(rig.keys.empty());
}

// The width is the longer of the message and the 24-character key line, plus 4. So 18 and 24
// characters both give 28, 25 gives 29 and 46 gives 50. At 90 the message is cut to 76, which
// fills the 80 columns.
TEST(AlertBox, WidthFollowsTheLongerText) {
  struct Case {
    std::string message;
    int width;
  };
  const Case cases[] = {
      {"No songs selected.", 28},
      {std::string(24, 'm'), 28},
      {std::string(25, 'm'), 29},
      {"Error saving color to file.  Colors not saved.", 50},
      // Never wider than the screen.
      {std::string(90, 'm'), 80},
  };
  for (const Case& c : cases) {
    WidgetRig rig;
    rig.keys.key(kEsc);
    rig.boxes.AlertBox(c.message, 12, 40);
    const Box box = doubleBox(rig.display.shown());
    EXPECT_EQ(box.width(), c.width) << c.message;
    // Halves are rounded down: a width of 29 starts at 40 - 14 = 26, and the full width of 80
    // starts at column 0.
    EXPECT_EQ(box.left, 40 - c.width / 2) << c.message;
    EXPECT_EQ(box.top, 10);
    EXPECT_EQ(box.height(), 4);
    // The message is centred by its own length, not from the frame. 76 characters run from column
    // 2 to 77, leaving two columns on either side for frame and margin.
    const int length = std::min<int>(static_cast<int>(c.message.size()), 76);
    EXPECT_EQ(rowOf(rig.display.shown(), 11, 40 - length / 2, 40 - length / 2 + length - 1), c.message.substr(0, 76));
    EXPECT_EQ(rowOf(rig.display.shown(), 12, 28, 51), MessageBoxes::kPressEsc);
  }
}

TEST(AlertBox, ReadsTheKeyboardDirectly) {
  WidgetRig rig;
  int offered = 0;
  // Counts offers and takes nothing. The count must stay at 0 even for Alt-H, which the box
  // swallows like other keys that do not close it.
  rig.hooks.hotKey = [&](int, int) {
    ++offered;
    return false;
  };
  rig.keys.key(widget_keys::kAltH).key(kEsc);
  rig.boxes.AlertBox("Error opening file.");
  EXPECT_EQ(offered, 0);
}

TEST(AlertBox, CtrlBreakStillEndsTheProgram) {
  WidgetRig rig;
  int breaks = 0;
  // This handler returns instead of ending anything, so the box goes on waiting and needs the Esc
  // that follows in the script.
  rig.hooks.breakHandler = [&] { ++breaks; };
  rig.keys.key(kCtrlBreak).key(kEsc);
  rig.boxes.AlertBox("Error opening file.");
  EXPECT_EQ(breaks, 1);
}

TEST(AlertBox, WithoutPortalNothingShowsAndNothingWaits) {
  WidgetRig rig;
  rig.drawBackground();
  const ScreenImage background = rig.image();
  rig.allocation.failAllocation(1);
  // The script is empty: waiting for a key would fail the test.
  rig.boxes.AlertBox("No songs selected.");
  EXPECT_EQ(rig.image(), background);
}

// The width is the longest line plus 4 and the height is the number of lines plus 2, whichever
// line is longer: 25 characters in either place give 29.
TEST(MessagePortal, OneOrTwoLines) {
  struct Case {
    std::string text;
    int width, height;
  };
  const Case cases[] = {
      {"Saving songs...", 19, 3},
      {"Loading songs...", 20, 3},
      {"Move song with arrow keys\nPress Enter when done", 29, 4},
      {"short\nthe second line is longer", 29, 4},
  };
  for (const Case& c : cases) {
    WidgetRig rig;
    rig.drawBackground();
    const ScreenImage background = rig.image();
    const std::uint8_t attribute = rig.colors.attribute(ColorArea::Help);
    PortalHandle box = rig.boxes.ShowMessage(c.text, 12, 40, attribute);
    // Stops the test here on failure, since the lines below need an open box.
    ASSERT_NE(box, nullptr);
    const Box found = doubleBox(rig.image());
    EXPECT_EQ(found.width(), c.width) << c.text;
    EXPECT_EQ(found.height(), c.height) << c.text;
    // The given row is that of the first text line, so the frame starts at 11 for both heights. An
    // alert box is centred instead and starts at 10 when it is 4 rows high.
    EXPECT_EQ(found.top, 11);
    EXPECT_EQ(found.left, 40 - c.width / 2);
    // Without a line feed, find gives npos and substr(0, npos) is the whole text, so one-line
    // cases need no separate branch.
    const std::size_t feed = c.text.find('\n');
    const std::string first = c.text.substr(0, feed);
    EXPECT_EQ(rowOf(rig.image(), 12, found.left + 2, found.left + 1 + static_cast<int>(first.size())), first);
    if (feed != std::string::npos) {
      const std::string second = c.text.substr(feed + 1);
      EXPECT_EQ(rowOf(rig.image(), 13, found.left + 2, found.left + 1 + static_cast<int>(second.size())), second);
    }
    // The frame is drawn with bit 3 of the attribute set, the intensity bit of a text attribute,
    // while the inside keeps the plain colour.
    EXPECT_EQ(rig.image().attribute(found.top, found.left), attribute | 8);
    EXPECT_EQ(rig.image().attribute(12, 40), attribute);
    rig.portals.closePortal(box);
    EXPECT_EQ(rig.image(), background);
  }
}

TEST(MessagePortal, Golden) {
  WidgetRig rig;
  rig.drawBackground();
  PortalHandle box = rig.boxes.ShowMessage("Move song with arrow keys\nPress Enter when done", 12, 40,
                                           rig.colors.attribute(ColorArea::Help));
  expectScreen(rig.dump(), "boxes_message");
  rig.portals.closePortal(box);
}

// A notice stands while work goes on without a key wait, which is when the
// display is otherwise sent the screen.
TEST(MessagePortal, ReachesTheDisplayAtOnce) {
  WidgetRig rig;
  rig.drawBackground();
  PortalHandle box = rig.boxes.ShowMessage("Importing songs...", 12, 40, rig.colors.attribute(ColorArea::Help));
  EXPECT_NE(rig.shownDump().find("Importing songs..."), std::string::npos) << rig.shownDump();
  rig.portals.closePortal(box);
}

TEST(MessagePortal, NoneWithoutMemory) {
  WidgetRig rig;
  rig.allocation.failAllocation(1);
  EXPECT_EQ(rig.boxes.ShowMessage("Saving songs...", 12, 40, 0x17), nullptr);
}

// The default sets only where the bar starts: n in either case starts on No, and other characters,
// x included, start on Yes. Y or N answers at once without Enter, other letters are ignored, and
// Esc cancels whatever the default is.
TEST(AskYesNo, Answers) {
  struct Case {
    char default_answer;
    std::vector<std::uint16_t> keys;
    Answer answer;
  };
  const Case cases[] = {
      {'N', {kEnter}, Answer::No},
      {'n', {kEnter}, Answer::No},
      {'y', {kEnter}, Answer::Yes},
      {'Y', {kEnter}, Answer::Yes},
      {'x', {kEnter}, Answer::Yes},
      {'N', {kEsc}, Answer::Cancelled},
      {'Y', {kEsc}, Answer::Cancelled},
      {'N', {letter('y')}, Answer::Yes},
      {'Y', {letter('N')}, Answer::No},
      {'N', {kDown, kEnter}, Answer::Yes},
      {'Y', {kUp, kEnter}, Answer::No},
      {'Y', {letter('q'), kEnter}, Answer::Yes},
  };
  for (const Case& c : cases) {
    WidgetRig rig;
    rig.drawBackground();
    const ScreenImage background = rig.image();
    for (std::uint16_t word : c.keys) rig.keys.key(word);
    EXPECT_EQ(rig.boxes.AskYesNo(12, 40, true, "Do you want to continue ?", c.default_answer,
                                 rig.colors.attribute(ColorArea::AlertBoxes)),
              c.answer)
        << c.default_answer << " " << c.keys.front();
    EXPECT_EQ(rig.image(), background);
  }
}

TEST(AskYesNo, Golden) {
  WidgetRig rig;
  rig.drawBackground();
  rig.keys.key(kEsc);
  EXPECT_EQ(rig.dialogs.AskYesNo("Are you sure you want to exit ? ", 'N', ColorArea::AlertBoxes), Answer::Cancelled);
  expectScreen(rig.shownDump(), "boxes_yes_no");
}

// The y and Enter are already waiting when the question opens and must be dropped. If either were
// read, the result would be Yes and the scripted Esc would never count.
TEST(AskYesNo, KeysTypedBeforeTheQuestionDoNotAnswerIt) {
  WidgetRig rig;
  rig.typeAhead({letter('y'), kEnter});
  rig.keys.key(kEsc);
  EXPECT_EQ(rig.dialogs.AskYesNo("Delete selected songs ?", 'Y', ColorArea::PullDownMenus, 8, 8, false),
            Answer::Cancelled);
}

TEST(AskYesNo, NotCentred) {
  WidgetRig rig;
  rig.keys.key(kEnter);
  // With the last argument false, 8 and 8 name the top-left corner instead of the centre.
  EXPECT_EQ(rig.dialogs.AskYesNo("Delete selected songs ?", 'Y', ColorArea::PullDownMenus, 8, 8, false), Answer::Yes);
  const Box box = singleBox(rig.display.shown());
  EXPECT_EQ(box.top, 8);
  EXPECT_EQ(box.left, 8);
  EXPECT_EQ(rig.display.shown().attribute(9, 20), rig.colors.attribute(ColorArea::PullDownMenus));
}

// The default is Yes, yet a question that could not be shown must not count as agreed to. No key
// is scripted either, so the call has to return without waiting.
TEST(AskYesNo, WithoutPortalItIsCancelled) {
  WidgetRig rig;
  rig.allocation.failAllocation(1);
  EXPECT_EQ(rig.dialogs.AskYesNo("Do you want to continue ?", 'Y', ColorArea::AlertBoxes), Answer::Cancelled);
}

TEST(InputBox, FileNameGolden) {
  WidgetRig rig;
  rig.drawBackground();
  const ScreenImage background = rig.image();
  // End moves the cursor behind SONGS first, so the typed text is appended to the given name.
  rig.keys.key(kEnd).text(".SNG").key(kEnter);
  std::string name = "SONGS";
  EXPECT_EQ(rig.dialogs.AskFileName(name, "Enter name of song file.", "end name with * to select from list."),
            key::kEnter);
  EXPECT_EQ(name, "SONGS.SNG");
  expectScreen(rig.shownDump(), "boxes_input");
  // 48 wide, two help lines, one key line: 7 rows and 55 columns.
  const Box box = singleBox(rig.display.shown());
  // Two frame rows, two help lines, the field, the separator and the key line make 7. Centred on
  // row 12 and column 40, that gives 12 - 3 = 9 and 40 - 27 = 13.
  EXPECT_EQ(box.height(), 7);
  EXPECT_EQ(box.width(), 55);
  EXPECT_EQ(box.top, 9);
  EXPECT_EQ(box.left, 13);
  EXPECT_EQ(rig.image(), background);
  EXPECT_TRUE(rig.screen.cursorSuppressed());
}

// Esc leaves the caller's string as it was although X had been typed. Enter stores the edited text
// without trailing blanks, and Ctrl-U empties the field first, so only the a remains.
TEST(InputBox, EndingKeys) {
  struct Case {
    std::vector<std::uint16_t> keys;
    int result;
    std::string expected;
  };
  const Case cases[] = {
      {{letter('X'), kEsc}, key::kEsc, "OLD.SNG"},
      {{kEnd, letter(' '), letter(' '), kEnter}, key::kEnter, "OLD.SNG"},
      {{widget_keys::kCtrlU, letter('a'), kEnter}, key::kEnter, "a"},
  };
  for (const Case& c : cases) {
    WidgetRig rig;
    for (std::uint16_t word : c.keys) rig.keys.key(word);
    std::string name = "OLD.SNG";
    EXPECT_EQ(rig.dialogs.AskFileName(name, "Enter new file name.", ""), c.result);
    EXPECT_EQ(name, c.expected);
  }
}

TEST(InputBox, OneHelpLine) {
  WidgetRig rig;
  rig.keys.key(kEnter);
  std::string name;
  rig.dialogs.AskFileName(name, "Enter new file name.", "");
  const Box box = singleBox(rig.display.shown());
  EXPECT_EQ(box.height(), 6);
  EXPECT_EQ(rowOf(rig.display.shown(), box.top + 1, box.left + 3, box.left + 22), "Enter new file name.");
  // Field row, then the separator with its junctions.
  EXPECT_EQ(rig.display.shown().character(box.top + 2, box.left + 3), '[');
  EXPECT_EQ(rig.display.shown().character(box.top + 3, box.left), 195);
  EXPECT_EQ(rig.display.shown().character(box.top + 3, box.right), 180);
}

TEST(InputBox, TitleAndPrompt) {
  WidgetRig rig;
  rig.keys.text("abc").key(kEnter);
  const std::array<std::string_view, 1> help = {"Type a name."};
  std::string text;
  const std::uint8_t attribute = rig.colors.attribute(ColorArea::InputBoxes);
  // The empty key help list leaves out the separator and key line, which is why this box has 5
  // rows.
  EXPECT_EQ(rig.boxes.InputBox(12, 40, "Title", "Name:", help, {}, text, 20, 0x70, attribute, ""), key::kEnter);
  EXPECT_EQ(text, "abc");
  const ScreenImage& shown = rig.display.shown();
  // 5 rows (title, help line, field), 6 + 20 + 2 + 5 = 33 columns.
  const Box box = singleBox(shown);
  EXPECT_EQ(box.top, 10);
  EXPECT_EQ(box.height(), 5);
  EXPECT_EQ(box.left, 24);
  EXPECT_EQ(box.width(), 33);
  EXPECT_EQ(rowOf(shown, 11, 37, 41), "Title");
  EXPECT_EQ(rowOf(shown, 12, 27, 38), "Type a name.");
  EXPECT_EQ(rowOf(shown, 13, 27, 31), "Name:");
  // The field starts right after the prompt: bracket at 32, twenty cells from 33 to 52, closing
  // bracket at 53. Blanks fill the unused cells but are not part of the returned text.
  EXPECT_EQ(rowOf(shown, 13, 32, 36), "[abc ");
  EXPECT_EQ(shown.attribute(13, 33), 0x70);
  EXPECT_EQ(shown.character(13, 53), ']');
}

TEST(InputBox, TooWideForTheScreen) {
  WidgetRig rig;
  rig.keys.key(kEsc);
  const std::array<std::string_view, 1> help = {std::string_view("A help line far too long for any box on the screen, "
                                                                 "longer than 75 characters.")};
  std::string text = "keep";
  // The result 0 is no key code, so callers can tell a refusal from Enter or Esc. An alert box in
  // the double frame appears in place of the input box, and the scripted Esc closes that alert.
  EXPECT_EQ(rig.boxes.InputBox(12, 40, "", "", help, {}, text, 20, 0x70, 0x70, ""), 0);
  EXPECT_EQ(text, "keep");
  const Box box = doubleBox(rig.display.shown());
  EXPECT_EQ(rowOf(rig.display.shown(), 11, 24, 55), MessageBoxes::kWindowTooWide);
  EXPECT_EQ(box.top, 10);
}

// Neither a field width of 81 nor a missing Portal raises the alert used for long help lines. Both
// return 0 without waiting for a key, and the caller's text stays untouched.
TEST(InputBox, RefusedWithoutShowingAnything) {
  WidgetRig rig;
  rig.drawBackground();
  const ScreenImage background = rig.image();
  std::string text = "keep";
  EXPECT_EQ(rig.boxes.InputBox(12, 40, "", "", {}, {}, text, 81, 0x70, 0x70, ""), 0);
  rig.allocation.failAllocation(1);
  EXPECT_EQ(rig.boxes.InputBox(12, 40, "", "", {}, {}, text, 20, 0x70, 0x70, ""), 0);
  EXPECT_EQ(text, "keep");
  EXPECT_EQ(rig.image(), background);
}

TEST(BoxDialogs, MessagesCloseInStackOrder) {
  WidgetRig rig;
  rig.drawBackground();
  const ScreenImage background = rig.image();
  const int first = rig.dialogs.ShowMessage("Saving songs...", ColorArea::DisplayOfSongs);
  const int second = rig.dialogs.ShowMessage("Loading songs...", ColorArea::Help, 16, 40);
  EXPECT_EQ(rig.dialogs.openMessages(), 2);
  rig.dialogs.CloseMessage(second);
  EXPECT_EQ(rig.dialogs.openMessages(), 1);
  // The first notice is 19 wide, so it starts at column 31 and its text at 33. Finding the S there
  // shows that closing the second left the first standing.
  EXPECT_EQ(rig.image().character(12, 40 - 19 / 2 + 2), 'S');
  rig.dialogs.ShowMessage("Loading songs...", ColorArea::Help, 16, 40);
  // Closing the first closes what was opened after it too.
  rig.dialogs.CloseMessage(first);
  EXPECT_EQ(rig.dialogs.openMessages(), 0);
  EXPECT_EQ(rig.image(), background);
  // Closing a number that is already closed must be harmless, since nothing is open at this point.
  rig.dialogs.CloseMessage(first);
  rig.allocation.failAllocation(1);
  EXPECT_EQ(rig.dialogs.ShowMessage("Saving songs...", ColorArea::DisplayOfSongs), -1);
}

// The program ends by throwing through whatever is on the screen; the
// cursor's hide and position stacks and the drawing bracket must come out
// of that as balanced as they went in. The explosion's pauses are where a
// box can be left: the cursor is pushed while it runs.
TEST(AlertBox, AnExceptionWhileItOpensLeavesTheCursorStacksBalanced) {
  // A local type that nothing else can throw, so the expectation below is met only by the delay
  // hook.
  struct Interrupted {};
  WidgetRig rig;
  rig.drawBackground();
  // The hide depth need not be zero before the box opens, so it is compared with its starting
  // value, unlike the position and drawing depths, which must return to 0.
  const int hidden = rig.screen.hideDepth();
  rig.hooks.delay = [](int) { throw Interrupted{}; };
  EXPECT_THROW(rig.boxes.AlertBox("No songs selected."), Interrupted);
  EXPECT_EQ(rig.screen.positionDepth(), 0);
  EXPECT_EQ(rig.screen.hideDepth(), hidden);
  EXPECT_EQ(rig.portals.drawingDepth(), 0);
}

}  // namespace
}  // namespace tarvik::tui_test

/*
 * Draws through a screen driver on an in-memory display and checks the picture and the cursor that
 * result. Each test builds at least one fresh TuiRig, whose constructor starts up the text screen,
 * and reads the outcome back from the driver or from the rig's emulated video. Two cursors matter:
 * the logical one the driver reports, and the hardware one in rig.video, which may part from it
 * while the cursor is hidden. Several tests repeat their steps for memory-mapped and BIOS output,
 * because both must lead to the same picture.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <functional>

#include "support/temp_directory.h"
#include "tui/tui_rig.h"

namespace tarvik::tui_test {
namespace {

// A picture made with every kind of cell operation, including runs and
// texts that continue into the next row.
void drawSampler(ScreenDriver& s) {
  s.gotoCell(3, 70);
  s.putRun('#', 0x1E, 100);
  s.gotoCell(7, 75);
  // Five letters fit in columns 75 to 79; the other ten continue in row 8, columns 0 to 9.
  s.putText("fifteen letters");
  s.gotoCell(0, 0);
  s.putCell('A', 0x4F);
  s.gotoCell(0, 1);
  s.putChar('b');
  s.gotoCell(0, 2);
  s.setCellAttribute(0x2A);
  // Four cells from column 78 cross the row end: (3,78), (3,79), (4,0) and (4,1).
  s.invertCells(3, 78, 4);
  // Copy row 3's end and row 4's start to row 10.
  std::uint8_t cells[40] = {};
  s.gotoCell(3, 70);
  // A cell takes two bytes, character then attribute, so 20 cells fill the 40-byte buffer exactly.
  s.readCells(cells, 20);
  s.gotoCell(10, 5);
  s.writeCells(cells, 20);
  s.gotoCell(12, 12);
}

TEST(ScreenDriver, MemoryMappedAndBiosOutputGiveTheSamePicture) {
  TuiRig mapped({.output = Output::MemoryMapped});
  TuiRig bios({.output = Output::Bios});
  // If both rigs used the same output path, comparing their pictures would prove nothing.
  ASSERT_TRUE(mapped.screen.memoryMapped());
  ASSERT_FALSE(bios.screen.memoryMapped());
  drawSampler(mapped.screen);
  drawSampler(bios.screen);
  EXPECT_EQ(mapped.image(), bios.image());
  EXPECT_EQ(mapped.screen.cursorRow(), bios.screen.cursorRow());
  EXPECT_EQ(mapped.screen.cursorColumn(), bios.screen.cursorColumn());

  // The run of 100 from row 3, column 70: rest of row 3, all of row 4, row 5 to column 9.
  const ScreenImage& img = mapped.image();
  EXPECT_EQ(img.character(3, 69), ' ');
  EXPECT_EQ(img.character(3, 70), '#');
  EXPECT_EQ(img.character(4, 0), '#');
  EXPECT_EQ(img.character(5, 9), '#');
  EXPECT_EQ(img.character(5, 10), ' ');
  EXPECT_EQ(img.attribute(3, 78), invertAttribute(0x1E));
  EXPECT_EQ(img.attribute(4, 1), invertAttribute(0x1E));
  EXPECT_EQ(img.attribute(4, 2), 0x1E);
  EXPECT_EQ(mapped.rowText(7, 75), "fifte");
  EXPECT_EQ(mapped.rowText(8, 0, 9), "en letters");
  EXPECT_EQ(img.character(10, 5), '#');
  // Cell 8 of the copy came from (3,78), the first inverted one, and lands in column 5 + 8 = 13.
  EXPECT_EQ(img.attribute(10, 13), invertAttribute(0x1E));
  EXPECT_EQ(img.attribute(0, 2), 0x2A);
  EXPECT_EQ(img.character(0, 1), 'b');
}

TEST(ScreenDriver, BiosPutTextLeavesTheHardwareCursorOnTheLogicalCursor) {
  TuiRig rig({.output = Output::Bios});
  rig.screen.gotoCell(7, 75);
  rig.screen.putText("fifteen letters");
  EXPECT_EQ(rig.video.cursorRow(), 7);
  EXPECT_EQ(rig.video.cursorColumn(), 75);
  // The hardware cursor ends on the first inverted cell, not past the fifth.
  rig.screen.invertCells(2, 10, 5);
  EXPECT_EQ(rig.video.cursorColumn(), 10);
}

// A start outside the grid drops the whole operation, even where counting on cell by cell would
// reach the grid. Column 80 of row 3 must not turn into row 4, column 0, and 2000 inverted cells
// from row -2 must not reach rows 0 to 22.
TEST(ScreenDriver, WritesOutsideTheGridAreClipped) {
  struct Case {
    const char* what;
    std::function<void(ScreenDriver&)> draw;
  };
  const Case cases[] = {
      {"cell below the grid", [](ScreenDriver& s) { s.gotoCell(25, 0); s.putCell('x', 1); }},
      {"cell right of the grid", [](ScreenDriver& s) { s.gotoCell(3, 80); s.putCell('x', 1); }},
      {"negative position", [](ScreenDriver& s) { s.gotoCell(-1, 5); s.putChar('x'); s.setCellAttribute(1); }},
      {"run from off the grid", [](ScreenDriver& s) { s.gotoCell(30, -3); s.putRun('x', 1, 500); }},
      {"text off the grid", [](ScreenDriver& s) { s.gotoCell(25, 79); s.putText("xyz"); }},
      {"invert off the grid", [](ScreenDriver& s) { s.invertCells(-2, 0, 2000); }},
      {"write cells off the grid", [](ScreenDriver& s) {
         std::uint8_t cells[10] = {'x', 1, 'x', 1, 'x', 1, 'x', 1, 'x', 1};
         s.gotoCell(25, 0);
         s.writeCells(cells, 5);
       }},
  };
  for (Output output : {Output::MemoryMapped, Output::Bios}) {
    for (const Case& c : cases) {
      TuiRig rig({.output = output});
      // This has to be a copy: image() returns a reference to the live video memory, which would
      // equal itself whatever was drawn.
      const ScreenImage before = rig.image();
      c.draw(rig.screen);
      EXPECT_EQ(rig.image(), before) << c.what;
    }
  }
  // Runs, texts and copies stop at the last cell.
  for (Output output : {Output::MemoryMapped, Output::Bios}) {
    TuiRig rig({.output = output});
    rig.screen.gotoCell(24, 78);
    rig.screen.putRun('r', 0x12, 50);
    EXPECT_EQ(rig.rowText(24, 76), "  rr");
    rig.screen.gotoCell(24, 77);
    // Columns 77 to 79 take 't', 'e' and 'x'. The final 't' has no cell left, and the row staying
    // in place shows that nothing scrolled.
    rig.screen.putText("text");
    EXPECT_EQ(rig.rowText(24, 76), " tex");
    std::uint8_t cells[8] = {};
    rig.screen.gotoCell(24, 79);
    // Four cells are asked for but only one is left, so two of the eight bytes are filled and the
    // returned span has the other six.
    const std::span<std::uint8_t> rest = rig.screen.readCells(cells, 4);
    EXPECT_EQ(rest.size(), 6u);
    EXPECT_EQ(cells[0], 'x');
  }
}

// With true the test is destructive: it leaves blanks in attribute 0x07 and the cursor at home, so
// anything on the screen must be drawn again.
TEST(ScreenDriver, ReadBackTestClearsTheScreenAndPlacesTheCursorHome) {
  TuiRig rig;
  rig.screen.gotoCell(5, 5);
  rig.screen.putCell('Q', 0x4E);
  ScreenImage blank;
  blank.fill(' ', 0x07);
  // Without the try flag nothing happens.
  EXPECT_TRUE(rig.screen.testMemoryMapped(false));
  EXPECT_EQ(rig.image().character(5, 5), 'Q');
  EXPECT_TRUE(rig.screen.testMemoryMapped(true));
  EXPECT_EQ(rig.image(), blank);
  EXPECT_EQ(rig.video.cursorRow(), 0);
  EXPECT_EQ(rig.video.cursorColumn(), 0);
  EXPECT_EQ(rig.screen.cursorRow(), 0);

  TuiRig no_try({.output = Output::Bios});
  EXPECT_FALSE(no_try.screen.memoryMapped());
  EXPECT_FALSE(no_try.screen.screenMemoryMapped());
}

// Hides are counted. In this mode gotoCell still moves the logical cursor while hidden, but the
// hardware cursor stays at row 2 and catches up with row 9 only when the depth is back at 0.
TEST(ScreenDriver, HidingNestsAndMemoryMappedOutputStopsTheHardwareCursor) {
  TuiRig rig;
  ScreenDriver& s = rig.screen;
  s.gotoCell(2, 2);
  s.hideCursor();
  s.hideCursor();
  s.gotoCell(9, 9);
  EXPECT_EQ(rig.video.cursorRow(), 2);
  s.showCursor();
  EXPECT_EQ(s.hideDepth(), 1);
  EXPECT_EQ(rig.video.cursorRow(), 2);
  s.forceShowCursor();
  EXPECT_EQ(s.hideDepth(), 0);
  EXPECT_EQ(rig.video.cursorRow(), 9);
  // A show without a matching hide keeps the depth at 0; a negative depth would swallow the next
  // hide.
  s.showCursor();
  EXPECT_EQ(s.hideDepth(), 0);

  // Parking the cursor below the screen before the last show takes the
  // hardware cursor there too.
  s.hideCursor();
  s.gotoCell(25, 0);
  s.showCursor();
  EXPECT_EQ(rig.video.cursorRow(), 25);
  EXPECT_EQ(rig.video.cursorView().look, CursorLook::Hidden);
}

// Here the hardware cursor keeps following gotoCell while hidden, and only its shape makes it
// invisible. Two hides need two shows before the earlier shape returns.
TEST(ScreenDriver, BiosOutputHidesTheCursorByItsShape) {
  TuiRig rig({.output = Output::Bios});
  ScreenDriver& s = rig.screen;
  s.applyCursorShape();
  const CursorLook shown = rig.video.cursorView().look;
  ASSERT_NE(shown, CursorLook::Hidden);
  s.hideCursor();
  s.hideCursor();
  EXPECT_EQ(rig.video.cursorView().look, CursorLook::Hidden);
  s.gotoCell(4, 4);
  EXPECT_EQ(rig.video.cursorRow(), 4);
  s.showCursor();
  EXPECT_EQ(rig.video.cursorView().look, CursorLook::Hidden);
  s.showCursor();
  EXPECT_EQ(rig.video.cursorView().look, shown);
}

// The eleventh push finds the stack full and returns false, yet it still pairs with a pop: the
// first pop fails too and leaves the cursor at row 20. Nested pushes and pops thus stay matched
// past ten levels. The saved positions then come back in reverse, from (9,18) to (0,0).
TEST(ScreenDriver, PositionStackSavesTenLevels) {
  TuiRig rig;
  ScreenDriver& s = rig.screen;
  for (int i = 0; i < 11; ++i) {
    s.gotoCell(i, i * 2);
    EXPECT_EQ(s.pushCursor(), i < 10) << i;
  }
  s.gotoCell(20, 20);
  EXPECT_FALSE(s.popCursor());
  EXPECT_EQ(s.cursorRow(), 20);
  for (int i = 9; i >= 0; --i) {
    EXPECT_TRUE(s.popCursor());
    EXPECT_EQ(s.cursorRow(), i);
    EXPECT_EQ(s.cursorColumn(), i * 2);
  }
  EXPECT_FALSE(s.popCursor());
  EXPECT_EQ(s.hideDepth(), 0);
}

// Suppression overrides the insert state in the look, while the returned flags still report
// insert.
TEST(ScreenDriver, CursorShapeFollowsInsertAndSuppression) {
  struct Case {
    bool colour;
    bool insert;
    bool suppressed;
    CursorLook look;
  };
  const Case cases[] = {
      {true, true, false, CursorLook::Bar},     {true, false, false, CursorLook::Block},
      {false, true, false, CursorLook::Bar},    {false, false, false, CursorLook::Block},
      {true, true, true, CursorLook::Hidden},   {true, false, true, CursorLook::Hidden},
  };
  for (const Case& c : cases) {
    TuiRig rig({.colour = c.colour});
    // Insert starts on; Ins in a text field toggles it.
    if (!c.insert) rig.keyboard.toggleInsert();
    rig.screen.setCursorSuppressed(c.suppressed);
    const std::uint8_t flags = rig.screen.applyCursorShape();
    EXPECT_EQ((flags & kInsertBit) != 0, c.insert);
    EXPECT_EQ(rig.video.cursorView().look, c.look) << c.colour << c.insert << c.suppressed;
  }
  TuiRig rig;
  rig.screen.restoreStartupCursorShape();
  EXPECT_EQ(rig.video.cursorStart(), 6);
  EXPECT_EQ(rig.video.cursorEnd(), 7);
}

// The redirect target is memory, so memoryMapped() turns true even on the BIOS rig until the
// screen target is restored. 'S' and 'O' both go to (1,1), since putCell leaves the cursor in
// place, which shows that the two images are separate.
TEST(ScreenDriver, RedirectedOutputReadsAndWritesTheOffscreenImage) {
  for (Output output : {Output::MemoryMapped, Output::Bios}) {
    TuiRig rig({.output = output});
    ScreenDriver& s = rig.screen;
    s.gotoCell(1, 1);
    s.putCell('S', 0x17);
    s.redirectToOffscreen();
    EXPECT_TRUE(s.memoryMapped());
    s.putCell('O', 0x4F);
    EXPECT_EQ(s.readAttribute(), 0x4F);
    // Scrolling always acts on the real screen.
    s.scrollUp(0, 20, 0, 20, 79, 0x30);
    s.restoreScreenTarget();
    EXPECT_EQ(s.memoryMapped(), output == Output::MemoryMapped);
    EXPECT_EQ(rig.image().character(1, 1), 'S');
    EXPECT_EQ(rig.image().attribute(20, 5), 0x30);
    EXPECT_EQ(s.readAttribute(), 0x17);
    EXPECT_EQ(rig.portals.offscreenImage()->character(1, 1), 'O');
  }
}

// Larger screens such as 132 by 43 pass; one column or row too few gives 1. The monitor kind, 3
// for colour and 7 otherwise, is set even when the size is refused.
TEST(ScreenDriver, StartupCheckWantsAnEightyByTwentyFiveTextScreen) {
  struct Case {
    int columns, rows;
    bool colour;
    int result;
    std::uint8_t kind;
  };
  const Case cases[] = {
      {80, 25, true, 0, 3}, {80, 25, false, 0, 7}, {132, 43, true, 0, 3}, {79, 25, true, 1, 3}, {80, 24, true, 1, 3},
  };
  for (const Case& c : cases) {
    TuiRig rig({.columns = c.columns, .rows = c.rows, .colour = c.colour});
    EXPECT_EQ(rig.startup_result, c.result) << c.columns << "x" << c.rows;
    EXPECT_EQ(rig.screen.monitorKind(), c.kind);
  }
  TuiRig rig;
  std::string directory;
  // The rig's constructor already ran this check but dropped the directory, so it runs again here
  // to obtain it.
  ASSERT_EQ(rig.tui.checkEnvironment(directory), 0);
  char cwd[PATH_MAX];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(directory, cwd);
}

}  // namespace
}  // namespace tarvik::tui_test

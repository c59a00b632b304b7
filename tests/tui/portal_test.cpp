/*
 * Opens, draws, shows and closes pop-up boxes on a simulated 25 by 80 screen and checks that the
 * picture is right and that closing brings back what was underneath. Most tests take a snapshot of
 * a patterned background, open boxes over it, close them innermost first and compare whole
 * screens. The calls have an order: openPortal saves the cells first, the drawing goes between
 * beginPortalDrawing and endPortalDrawing, and showPortal then puts the result on the screen. The
 * rig's pauses serve as the view into the explode animation, either counted afterwards or used as
 * a hook that looks at each stage.
 */
#include <gtest/gtest.h>

#include <string>

#include "tui/tui_rig.h"

namespace tarvik::tui_test {
namespace {

// Something recognisable under the Portals: the main screen's background.
void drawBackground(TuiRig& rig) {
  rig.screen.gotoCell(0, 0);
  // The run covers rows 0 to 23 and stops short of row 24, which gets its own colour as the status
  // line.
  rig.screen.putRun(176, 0x17, 24 * 80);
  rig.text.clearRow(24, 0x05);
  rig.screen.gotoCell(24, 1);
  rig.text.putFormatted("Status line");
  // The labels step to the right, from column 0 on row 0 to column 42 on row 21, so cells restored
  // in the wrong place show up in a comparison.
  for (int row = 0; row < 24; row += 3) {
    rig.screen.gotoCell(row, 2 * row);
    rig.text.putFormatted("row " + TextOutput::formatNumber(row, 2));
  }
}

// A message box the way every pop-up builds one.
PortalHandle openBox(TuiRig& rig, int top, int left, int bottom, int right, std::uint8_t attribute, int mode,
                     const std::string& message) {
  // Opening comes before any drawing because it saves the cells the box will cover. Without memory
  // it gives null, and the box is given up before anything is changed.
  PortalHandle box = rig.portals.openPortal(top, left, bottom, right, true, attribute);
  if (box == nullptr) return box;
  rig.portals.beginPortalDrawing();
  rig.portals.fillRect(top, left, bottom, right, attribute);
  // The low digit of mode is the frame style and the high digit tells showPortal how to show: 0x32
  // is a double frame that explodes, 0x22 the same frame without the animation. The frame takes
  // its colours from the cells already there, so the fill must come first.
  rig.portals.drawFrame(top, left, bottom, right, mode & 0x0F);
  // Adding 8 brightens the foreground, 0x47 becoming 0x4F. This needs an attribute whose low digit
  // is below 8; otherwise the sum would carry into the background colour.
  rig.portals.recolourBorder(top, left, bottom, right, static_cast<std::uint8_t>(attribute + 8));
  rig.screen.gotoCell(top + 1, left + 2);
  // The margin makes a second message line start under the first, and it is set back to 0 so that
  // later text is not indented.
  rig.text.setTextMargin(left + 2);
  rig.text.putFormatted(message);
  rig.text.setTextMargin(0);
  // Row 25 lies just below the screen: the cursor is parked there so that it is out of sight once
  // the bracket ends.
  rig.screen.gotoCell(25, 0);
  rig.portals.endPortalDrawing();
  // Ending the bracket does not copy an offscreen picture to the screen; showPortal does, so it
  // has to come last.
  rig.portals.showPortal(*box, mode);
  return box;
}

TEST(Portals, FramedPortalGolden) {
  TuiRig rig;
  drawBackground(rig);
  PortalHandle box = openBox(rig, 8, 20, 14, 59, 0x47, 0x32, "Press \x18<Esc>\x07 to continue.");
  ASSERT_NE(box, nullptr);
  expectScreen(rig.dump(), "portal_framed");
  // The explode animation ran, paced by the memory-mapped pause.
  EXPECT_EQ(rig.delays, std::vector<int>(4, 192));
}

TEST(Portals, SamePictureThroughEveryOutputPath) {
  struct Path {
    Output output;
    bool offscreen;
  };
  const Path paths[] = {{Output::MemoryMapped, true}, {Output::Bios, true}, {Output::MemoryMapped, false},
                        {Output::Bios, false}};
  // The first path, memory mapped with an offscreen image, is the reference that the other three
  // are compared with.
  std::vector<ScreenImage> opened, closed;
  for (const Path& p : paths) {
    TuiRig rig({.output = p.output, .offscreen = p.offscreen});
    drawBackground(rig);
    const ScreenImage background = rig.image();
    PortalHandle outer = openBox(rig, 3, 5, 20, 70, 0x17, 0x31, "outer");
    // The inner box reaches column 75, past the outer one's edge at 70, so it saves cells of both
    // the outer box and the background. Closing in the other order would bring back pieces of the
    // outer box.
    PortalHandle inner = openBox(rig, 6, 30, 12, 75, 0x70, 0x22, "inner\nsecond line");
    opened.push_back(rig.image());
    rig.portals.closePortal(inner);
    rig.portals.closePortal(outer);
    // closePortal also clears the caller's handle.
    EXPECT_EQ(inner, nullptr);
    EXPECT_EQ(rig.image(), background);
    closed.push_back(rig.image());
    // Only with an OffscreenImage does the explode animation run; BIOS
    // output pauses for less.
    if (p.offscreen) {
      // Nine is the number of pauses for both boxes together; closing them adds none.
      EXPECT_EQ(rig.delays, std::vector<int>(9, p.output == Output::Bios ? 512 : 192));
    } else {
      EXPECT_TRUE(rig.delays.empty());
    }
  }
  for (std::size_t i = 1; i < opened.size(); ++i) {
    EXPECT_EQ(opened[i], opened[0]) << "path " << i;
    EXPECT_EQ(closed[i], closed[0]) << "path " << i;
  }
}

TEST(Portals, NestedPairRestoresTheScreenExactly) {
  TuiRig rig;
  drawBackground(rig);
  rig.screen.gotoCell(5, 7);
  const ScreenImage background = rig.image();
  PortalHandle first = openBox(rig, 2, 10, 12, 50, 0x57, 0x32, "first");
  // This snapshot in between shows that closing the second box gives back the first one whole, not
  // just the background.
  const ScreenImage with_first = rig.image();
  PortalHandle second = openBox(rig, 8, 30, 18, 77, 0x26, 0x21, "second");
  expectScreen(rig.dump(), "portal_nested");
  rig.portals.closePortal(second);
  EXPECT_EQ(rig.image(), with_first);
  rig.portals.closePortal(first);
  EXPECT_EQ(rig.image(), background);
  // The logical cursor came back from every bracket.
  EXPECT_EQ(rig.screen.positionDepth(), 0);
  // A count left above 0 would keep the cursor hidden after the boxes are gone.
  EXPECT_EQ(rig.screen.hideDepth(), 0);
}

// Widths of the frames the explode animation draws, seen at each pause.
std::vector<int> explodeFrames(int top, int left, int bottom, int right, bool explode = true, int mode = 0x31) {
  TuiRig rig;
  rig.portals.setPortalExplode(explode);
  std::vector<int> widths;
  // The hook runs in the middle of showPortal, so it sees the screen as the animation has left it
  // so far.
  rig.hooks.delay = [&](int) {
    int width = 0;
    for (int c = 0; c < 80; ++c) {
      bool used = false;
      // A column counts as soon as one of its cells has the box's attribute, which makes the
      // result independent of how many rows have grown.
      for (int r = 0; r < 25; ++r) used = used || rig.image().attribute(r, c) == 0x4E;
      width += used;
    }
    widths.push_back(width);
  };
  PortalHandle box = rig.portals.openPortal(top, left, bottom, right, true, 0x4E);
  rig.portals.beginPortalDrawing();
  rig.portals.fillRect(top, left, bottom, right, 0x4E);
  rig.portals.endPortalDrawing();
  rig.portals.showPortal(*box, mode);
  rig.portals.closePortal(box);
  return widths;
}

// Each pause comes before its pass is drawn, so a list begins with 0 and the full width is missing
// from it: the box of 10 columns gives 0, 5, 7, 9 and reaches 10 only after the last pause.
TEST(Portals, ExplodeAnimation) {
  // 3 rows, 10 columns: 4 passes, the first widening each side by 2.
  EXPECT_EQ(explodeFrames(5, 10, 7, 19), (std::vector<int>{0, 5, 7, 9}));
  // One column: only the rows grow.
  EXPECT_EQ(explodeFrames(5, 10, 12, 10), (std::vector<int>{0, 1, 1, 1}));
  // 21 rows by 40 columns: 10 passes of 2 columns a side.
  EXPECT_EQ(explodeFrames(2, 20, 22, 59), (std::vector<int>{0, 5, 9, 13, 17, 21, 25, 29, 33, 37}));
  // Two rows, or a show mode without explode, or explode switched off.
  EXPECT_TRUE(explodeFrames(5, 10, 6, 40).empty());
  EXPECT_TRUE(explodeFrames(5, 10, 12, 40, true, 0x22).empty());
  EXPECT_TRUE(explodeFrames(5, 10, 12, 40, false, 0x32).empty());
}

TEST(Portals, ExplodeFramesAreDrawnOnTheScreen) {
  TuiRig rig;
  std::vector<std::string> middle_rows;
  // Columns 8 to 21 take in two cells on either side of the box, so a frame drawn too wide would
  // be seen.
  rig.hooks.delay = [&](int) { middle_rows.push_back(rig.rowText(6, 8, 21)); };
  PortalHandle box = rig.portals.openPortal(5, 10, 7, 19, true, 0x4E);
  rig.portals.beginPortalDrawing();
  // No frame is drawn here, so the sides found below belong to the animation itself; the low digit
  // of 0x31 makes them single lines.
  rig.portals.fillRect(5, 10, 7, 19, 0x4E);
  rig.portals.endPortalDrawing();
  rig.portals.showPortal(*box, 0x31);
  ASSERT_EQ(middle_rows.size(), 4u);
  EXPECT_EQ(middle_rows[0], std::string(14, ' '));
  // The sides stand at columns 12 and 16, a width of 5. The next passes reach 11 to 17 and 10 to
  // 18; column 19 is filled only by the finished box.
  EXPECT_EQ(middle_rows[1], "    \xB3   \xB3     ");
  EXPECT_EQ(middle_rows[2], "   \xB3     \xB3    ");
  EXPECT_EQ(middle_rows[3], "  \xB3       \xB3   ");
}

TEST(Portals, ExplodeDisabledGivesTheSameFinalPicture) {
  TuiRig exploding;
  TuiRig plain;
  plain.portals.setPortalExplode(false);
  drawBackground(exploding);
  drawBackground(plain);
  PortalHandle a = openBox(exploding, 4, 4, 14, 44, 0x47, 0x32, "same");
  // Here the animation is off twice over, by the setting and by the high digit of the mode. Equal
  // pictures mean that the explode frames leave nothing behind.
  PortalHandle b = openBox(plain, 4, 4, 14, 44, 0x47, 0x22, "same");
  EXPECT_EQ(exploding.image(), plain.image());
  EXPECT_TRUE(plain.delays.empty());
}

TEST(Portals, TheDrawingBracketGivesTheCursorBackOnBiosOutput) {
  TuiRig rig({.output = Output::Bios});
  rig.screen.applyCursorShape();
  const std::uint8_t start = rig.video.cursorStart();
  rig.portals.beginPortalDrawing();
  // Brackets nest: the inner end must leave the cursor hidden, and only the outer one gives its
  // shape back.
  rig.portals.beginPortalDrawing();
  EXPECT_EQ(rig.video.cursorView().look, CursorLook::Hidden);
  rig.screen.gotoCell(3, 9);
  rig.portals.endPortalDrawing();
  EXPECT_EQ(rig.video.cursorView().look, CursorLook::Hidden);
  rig.portals.endPortalDrawing();
  EXPECT_EQ(rig.video.cursorStart(), start);
  // BIOS output works at the hardware cursor: it must be on the logical one.
  EXPECT_EQ(rig.video.cursorRow(), 3);
  EXPECT_EQ(rig.video.cursorColumn(), 9);
  EXPECT_EQ(rig.screen.cursorColumn(), 9);
}

TEST(Portals, DirectUpdateDrawsStraightOnTheScreen) {
  TuiRig rig({.offscreen = false});
  drawBackground(rig);
  const ScreenImage background = rig.image();
  PortalHandle box = rig.portals.openPortal(3, 3, 6, 30, true, 0x30);
  rig.portals.beginPortalDrawing();
  rig.portals.fillRect(3, 3, 6, 30, 0x30);
  // Visible while it is drawn: there is nowhere else to draw.
  EXPECT_EQ(rig.image().attribute(4, 4), 0x30);
  rig.portals.endPortalDrawing();
  // The mode asks for an explode, but the box is already on the screen, so there is no animation
  // and no pause.
  rig.portals.showPortal(*box, 0x32);
  EXPECT_TRUE(rig.delays.empty());
  rig.portals.closePortal(box);
  EXPECT_EQ(rig.image(), background);
}

TEST(Portals, OpenedInsideABracketItSavesFromTheOffscreenImage) {
  TuiRig rig;
  drawBackground(rig);
  rig.portals.beginPortalDrawing();
  rig.portals.fillRect(0, 0, 24, 79, 0x60);
  // Drawing is redirected at this point, so the cells saved and given back are the image's 0x60
  // ones. Had they been taken from the real screen, 0x17 would turn up in the image after closing.
  PortalHandle box = rig.portals.openPortal(2, 2, 4, 10, true, 0x70);
  rig.portals.fillRect(2, 2, 4, 10, 0x70);
  rig.portals.closePortal(box);
  EXPECT_EQ(rig.portals.offscreenImage()->attribute(3, 3), 0x60);
  rig.portals.endPortalDrawing();
  // The real screen still has its background, because showPortal was not called.
  EXPECT_EQ(rig.image().attribute(3, 3), 0x17);
}

TEST(Portals, ShortMemoryAndUnmatchedCallsDoNothing) {
  TuiRig rig;
  drawBackground(rig);
  const ScreenImage background = rig.image();
  rig.allocation.failAllocation(1);
  PortalHandle box = rig.portals.openPortal(2, 2, 10, 10, true, 0x70);
  EXPECT_EQ(box, nullptr);
  // Closing a null handle and ending a bracket that was not begun must both be harmless; the depth
  // stays at 0 instead of going negative.
  rig.portals.closePortal(box);
  rig.portals.endPortalDrawing();
  EXPECT_EQ(rig.portals.drawingDepth(), 0);
  EXPECT_EQ(rig.image(), background);
  EXPECT_EQ(rig.screen.hideDepth(), 0);

  // Without memory for the OffscreenImage the program runs as with direct update.
  TuiRig no_image({.offscreen = false});
  // The rig was made without an image, so the request that fails is the one createOffscreenImage
  // makes.
  no_image.allocation.failAllocation(1);
  no_image.portals.createOffscreenImage();
  EXPECT_EQ(no_image.portals.offscreenImage(), nullptr);
  EXPECT_FALSE(no_image.screen.offscreenAvailable());
}

TEST(Portals, RectanglesPartlyOffTheScreenAreClipped) {
  for (Output output : {Output::MemoryMapped, Output::Bios}) {
    TuiRig rig({.output = output});
    drawBackground(rig);
    const ScreenImage background = rig.image();
    // Only rows 20 to 24 and columns 70 to 79 of this box are on the screen.
    PortalHandle box = openBox(rig, 20, 70, 30, 90, 0x47, 0x32, "edge");
    EXPECT_EQ(rig.image().attribute(24, 79), 0x47);
    EXPECT_EQ(rig.image().character(20, 70), 201);
    // The frame's right side and bottom lie outside; nothing wrapped around.
    EXPECT_EQ(rig.image().attribute(21, 0), 0x17);
    rig.portals.recolourRect(-5, -5, 2, 2, 0x0E);
    EXPECT_EQ(rig.image().attribute(0, 0), 0x0E);
    rig.portals.closePortal(box);
    PortalHandle outside = openBox(rig, 30, 100, 40, 120, 0x47, 0x32, "");
    rig.portals.closePortal(outside);
    // Closing the boxes does not undo the recolouring in the corner, so the background's 0x17 is
    // put back by hand before the comparison.
    rig.portals.recolourRect(-5, -5, 2, 2, 0x17);
    EXPECT_EQ(rig.image(), background);
  }
}

TEST(Portals, FrameStyles) {
  struct Case {
    int style;
    std::string top, middle, bottom;
  };
  const Case cases[] = {
      {0, "    ", "    ", "    "},
      {1, "\xDA\xC4\xC4\xBF", "\xB3  \xB3", "\xC0\xC4\xC4\xD9"},
      {2, "\xC9\xCD\xCD\xBB", "\xBA  \xBA", "\xC8\xCD\xCD\xBC"},
      {7, "\xDB\xDF\xDF\xDB", "\xDB  \xDB", "\xDB\xDC\xDC\xDB"},
  };
  for (const Case& c : cases) {
    TuiRig rig;
    rig.portals.fillRect(2, 2, 4, 5, 0x1B);
    rig.screen.gotoCell(2, 3);
    // Only the cell after the top left corner gets 0x22. The top edge takes that colour for its
    // whole length, so column 4 changes from 0x1B to 0x22, while the bottom edge keeps 0x1B.
    rig.screen.setCellAttribute(0x22);
    rig.portals.drawFrame(2, 2, 4, 5, c.style);
    EXPECT_EQ(rig.rowText(2, 2, 5), c.top) << c.style;
    EXPECT_EQ(rig.rowText(3, 2, 5), c.middle) << c.style;
    EXPECT_EQ(rig.rowText(4, 2, 5), c.bottom) << c.style;
    // The frame takes its colours from what lies under it; an edge from
    // the cell after the corner.
    EXPECT_EQ(rig.image().attribute(2, 2), 0x1B);
    EXPECT_EQ(rig.image().attribute(2, 4), 0x22);
    EXPECT_EQ(rig.image().attribute(4, 3), 0x1B);
  }
}

}  // namespace
}  // namespace tarvik::tui_test

/*
 * Checks by tables how a PC text attribute byte becomes a terminal cell style. The terminal's
 * colour count selects a depth, and the depth decides whether the attribute turns into ANSI
 * numbers, palette entries, RGB values or plain video flags. In the byte, bits 0-3 are the
 * foreground, bits 4-6 the background and bit 7 is blink.
 */
#include "platform/terminal/attribute_style.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(AttributeStyle, DepthFromTheTerminal) {
  EXPECT_EQ(colourDepthFor(0, true), ColourDepth::Monochrome);
  EXPECT_EQ(colourDepthFor(2, true), ColourDepth::Monochrome);
  EXPECT_EQ(colourDepthFor(8, true), ColourDepth::Basic8);
  EXPECT_EQ(colourDepthFor(16, true), ColourDepth::Sixteen);
  // A count between two depths falls to the lower one: 88 colours are used as 16.
  EXPECT_EQ(colourDepthFor(88, true), ColourDepth::Sixteen);
  EXPECT_EQ(colourDepthFor(256, true), ColourDepth::Palette256);
  EXPECT_EQ(colourDepthFor(0x1000000, true), ColourDepth::Direct);
  EXPECT_EQ(colourDepthFor(256, false), ColourDepth::Monochrome);  // NO_COLOR
}

// Brown, AA5500, is 170, 85, 0: the nearest cube levels are 175, 95, 0, at 16 + 36*3 + 6*1 + 0 =
// 130. Light grey, 170 in each part, is closer to the grey 168 than to the cube's 175, so it is
// 232 + 16 = 248. No expected entry is below 16.
TEST(AttributeStyle, NearestPaletteEntriesOfTheVgaColours) {
  // Cube levels 0, 95, 135, 175, 215, 255; greys 8 + 10k from entry 232.
  const int expected[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(nearestPaletteEntry(vgaColour(pc)), expected[pc]) << pc;
}

TEST(AttributeStyle, ColourAttributes) {
  struct Case {
    std::uint8_t attribute;
    ColourDepth depth;
    CellStyle style;
  };
  auto colours = [](int fg, int bg, bool bold = false, bool blink = false) {
    CellStyle s;
    s.foreground = fg;
    s.background = bg;
    s.bold = bold;
    s.blink = blink;
    return s;
  };
  // PC and ANSI numbers have the red and blue bits swapped. At eight colours 0x9E has foreground
  // 14, which is bright 6: 6 becomes 3 and the brightness becomes bold. Background 1 becomes 4,
  // and bit 7 gives blink. At sixteen colours the brightness stays in the number: foreground 11 in
  // 0x3B is 8 + 6 = 14.
  const Case cases[] = {
      // Eight colours: PC blue 1 is ANSI 4, red 4 is ANSI 1; bright is bold.
      {0x07, ColourDepth::Basic8, colours(7, 0)},
      {0x1F, ColourDepth::Basic8, colours(7, 4, true)},
      {0x4E, ColourDepth::Basic8, colours(3, 1, true)},
      {0x9E, ColourDepth::Basic8, colours(3, 4, true, true)},
      {0x70, ColourDepth::Basic8, colours(0, 7)},
      // Sixteen: the bright colours are 8-15.
      {0x1F, ColourDepth::Sixteen, colours(15, 4)},
      {0x3B, ColourDepth::Sixteen, colours(14, 6)},
      {0xF1, ColourDepth::Sixteen, colours(4, 7, false, true)},
      // Palette: VGA brown is 130, light grey 248.
      {0x67, ColourDepth::Palette256, colours(248, 130)},
      {0x1E, ColourDepth::Palette256, colours(227, 19)},
      // Direct colour: the VGA values themselves, black as the darkest grey.
      {0x16, ColourDepth::Direct, colours(0xAA5500, 0x0000AA)},
      {0x0F, ColourDepth::Direct, colours(0xFFFFFF, 0x010101)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(styleForAttribute(c.attribute, c.depth), c.style)
        << "attribute " << std::hex << int(c.attribute) << " depth " << int(c.depth);
  }
}

TEST(AttributeStyle, MonochromeAttributes) {
  struct Case {
    std::uint8_t attribute;
    // The case rows fill these flags by position, so a change of order here must be made in every
    // row.
    bool reverse, underline, bold, blink, invisible;
  };
  // Bold follows bit 3 and blink bit 7 whatever the colours are, so 0x08 is both bold and
  // invisible. Underline belongs to foreground 1 or 9 on black: 0x01 and 0x09 have it, 0x17 does
  // not.
  const Case cases[] = {
      {0x07, false, false, false, false, false},
      {0x0F, false, false, true, false, false},
      {0x70, true, false, false, false, false},
      {0x78, true, false, true, false, false},
      {0xF0, true, false, false, true, false},
      {0x01, false, true, false, false, false},
      {0x09, false, true, true, false, false},
      {0x87, false, false, false, true, false},
      {0x00, false, false, false, false, true},
      {0x08, false, false, true, false, true},
      // Colour attributes read sensibly: a light bar is reverse video, light
      // text on a dark ground is not.
      {0x30, true, false, false, false, false},
      {0x1F, false, false, true, false, false},
      {0x17, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    const CellStyle style = styleForAttribute(c.attribute, ColourDepth::Monochrome);
    // At this depth the style carries no foreground colour, which is written as -1; the flags
    // alone tell attributes apart.
    EXPECT_EQ(style.foreground, -1);
    EXPECT_EQ(style.reverse, c.reverse) << std::hex << int(c.attribute);
    EXPECT_EQ(style.underline, c.underline) << std::hex << int(c.attribute);
    EXPECT_EQ(style.bold, c.bold) << std::hex << int(c.attribute);
    EXPECT_EQ(style.blink, c.blink) << std::hex << int(c.attribute);
    EXPECT_EQ(style.invisible, c.invisible) << std::hex << int(c.attribute);
  }
}

}  // namespace
}  // namespace tarvik

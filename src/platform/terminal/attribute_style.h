#pragma once

#include <cstdint>

namespace tarvik {

// How many colours the terminal can show, from least to most.
enum class ColourDepth : std::uint8_t {
  Monochrome,  // no colours, or NO_COLOR: the monochrome adapter's attributes
  Basic8,      // eight colours; bright foregrounds drawn bold
  Sixteen,     // the eight colours and their bright forms
  Palette256,  // the xterm palette: the entries nearest the VGA colours
  Direct,      // 24-bit colour numbers: the VGA colours exactly
};

ColourDepth colourDepthFor(int terminal_colours, bool colour_allowed);

// One PC attribute byte as the terminal draws it. Colours are numbers in the
// terminal's own numbering (ANSI index, palette index or 0xRRGGBB); -1 when
// the depth has no colours.
struct CellStyle {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
  bool invisible = false;  // monochrome 00h and 08h: nothing shows
  bool operator==(const CellStyle&) const = default;
};

CellStyle styleForAttribute(std::uint8_t attribute, ColourDepth depth);

// The sixteen VGA text colours as 0xRRGGBB, in PC order (0 black, 1 blue ...
// 6 brown, 7 light grey, 8 dark grey ... 15 white).
std::uint32_t vgaColour(int pc_colour);

// The entry of the xterm 256-colour palette nearest to a colour, chosen from
// the colour cube and the grey ramp (entries 16-255), which unlike 0-15 do not
// change with the user's theme.
int nearestPaletteEntry(std::uint32_t rgb);

}  // namespace tarvik

/*
 * Turns a PC text attribute byte into the colours and flags a terminal needs to draw the cell. A
 * caller first settles the colour depth with colourDepthFor, then passes it with each attribute to
 * styleForAttribute. Monochrome branches off at once and yields flags only; the other depths split
 * the byte into foreground, background and blink, then number the colours to suit the terminal.
 * The colour table and cube levels are constant, so results depend on the arguments alone.
 */
#include "platform/terminal/attribute_style.h"

#include <array>

namespace tarvik {
namespace {

constexpr std::array<std::uint32_t, 16> kVga = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// PC colour bits are blue 1, green 2, red 4; ANSI numbers them red 1, green 2,
// blue 4.
constexpr int ansiFromPc(int pc) { return (pc & 2) | (pc & 1) << 2 | (pc & 4) >> 2; }

constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

int channel(std::uint32_t rgb, int shift) { return static_cast<int>(rgb >> shift & 0xFF); }

int squaredDistance(int r1, int g1, int b1, int r2, int g2, int b2) {
  return (r1 - r2) * (r1 - r2) + (g1 - g2) * (g1 - g2) + (b1 - b2) * (b1 - b2);
}

// Compares squared differences, so sign doesn't matter; on a tie the lower level stays. 170 is 35
// from 135 and 5 from 175, giving index 3.
int nearestCubeIndex(int value) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    const int d = value - kCubeLevels[i];
    const int best_d = value - kCubeLevels[best];
    if (d * d < best_d * best_d) best = i;
  }
  return best;
}

// Relative brightness of the eight background colours, to decide on a
// monochrome terminal whether a colour attribute reads as reverse video.
int luminance(int pc_colour) {
  const std::uint32_t rgb = kVga[pc_colour & 15];
  // The weights add up to 10000, so white gives 2,550,000, well within int.
  return 2126 * channel(rgb, 16) + 7152 * channel(rgb, 8) + 722 * channel(rgb, 0);
}

// The order of the tests matters: 00h must be caught before the others, and underline is left for
// blue on black. The intensity bit is masked out of the foreground, so 08h is invisible too, and
// brightness is compared between the dim colours.
CellStyle monochromeStyle(std::uint8_t attribute) {
  const int fg = attribute & 7;
  const int bg = attribute >> 4 & 7;
  CellStyle style;
  style.bold = (attribute & 8) != 0;
  style.blink = (attribute & 0x80) != 0;
  if (fg == 0 && bg == 0) {
    style.invisible = true;
  } else if (bg == 7 || (bg != 0 && luminance(bg) > luminance(fg))) {
    // 70h is the adapter's reverse video; colour attributes with a lighter
    // background than foreground (highlight bars) read the same way.
    style.reverse = true;
  } else if (fg == 1 && bg == 0) {
    style.underline = true;
  }
  return style;
}

}  // namespace

// Thresholds run downwards, so in-between counts fall to the depth below: 88 colours gives
// Sixteen. Negative counts end up as Monochrome.
ColourDepth colourDepthFor(int terminal_colours, bool colour_allowed) {
  if (!colour_allowed || terminal_colours < 8) return ColourDepth::Monochrome;
  if (terminal_colours >= 0x1000000) return ColourDepth::Direct;
  if (terminal_colours >= 256) return ColourDepth::Palette256;
  if (terminal_colours >= 16) return ColourDepth::Sixteen;
  return ColourDepth::Basic8;
}

std::uint32_t vgaColour(int pc_colour) { return kVga[pc_colour & 15]; }

int nearestPaletteEntry(std::uint32_t rgb) {
  const int r = channel(rgb, 16);
  const int g = channel(rgb, 8);
  const int b = channel(rgb, 0);
  const int ri = nearestCubeIndex(r);
  const int gi = nearestCubeIndex(g);
  const int bi = nearestCubeIndex(b);
  int best = 16 + 36 * ri + 6 * gi + bi;
  // The cube entry is the one to beat, so a grey that is only equally near loses. For 0x555555 the
  // cube offers 59 at distance 300, but grey 88 (k = 8) is at 27, giving 240.
  int best_distance = squaredDistance(r, g, b, kCubeLevels[ri], kCubeLevels[gi], kCubeLevels[bi]);
  for (int k = 0; k < 24; ++k) {
    const int grey = 8 + 10 * k;
    const int distance = squaredDistance(r, g, b, grey, grey, grey);
    if (distance < best_distance) {
      best_distance = distance;
      best = 232 + k;
    }
  }
  return best;
}

CellStyle styleForAttribute(std::uint8_t attribute, ColourDepth depth) {
  if (depth == ColourDepth::Monochrome) return monochromeStyle(attribute);
  const int fg = attribute & 15;
  // Only three bits, since bit 7 is blink; backgrounds therefore never use the bright half of the
  // table.
  const int bg = attribute >> 4 & 7;
  CellStyle style;
  style.blink = (attribute & 0x80) != 0;
  switch (depth) {
    case ColourDepth::Basic8:
      style.foreground = ansiFromPc(fg & 7);
      style.background = ansiFromPc(bg);
      style.bold = (fg & 8) != 0;
      break;
    case ColourDepth::Sixteen:
      // The intensity bit is worth 8 in both numberings, so PC 9 becomes 4 + 8 = 12.
      style.foreground = ansiFromPc(fg & 7) + (fg & 8);
      style.background = ansiFromPc(bg);
      break;
    case ColourDepth::Palette256:
      style.foreground = nearestPaletteEntry(kVga[fg]);
      style.background = nearestPaletteEntry(kVga[bg]);
      break;
    case ColourDepth::Direct: {
      // Direct-colour terminals read numbers below 8 as the theme's ANSI
      // colours; black is sent as the darkest grey instead.
      auto direct = [](std::uint32_t rgb) { return static_cast<int>(rgb < 8 ? 0x010101 : rgb); };
      style.foreground = direct(kVga[fg]);
      style.background = direct(kVga[bg]);
      break;
    }
    case ColourDepth::Monochrome:
      break;
  }
  return style;
}

}  // namespace tarvik

#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(Cp437, EveryCodeComesBackFromItsGlyph) {
  // Code 0 is left out: it shows as a space, the glyph of 0x20, so the way back could not tell the
  // two apart.
  for (int code = 1; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    const std::optional<std::uint8_t> back = unicodeToCp437(cp437ToUnicode(byte));
    ASSERT_TRUE(back.has_value()) << "code " << code;
    EXPECT_EQ(*back, byte) << "code " << code;
  }
}

TEST(Cp437, GlyphsAreDistinctAndAsciiStaysAscii) {
  // Two codes sharing a glyph would make the reverse lookup ambiguous. Code 0 is skipped here too,
  // as it shares the space.
  for (int a = 1; a < 256; ++a) {
    for (int b = a + 1; b < 256; ++b) {
      ASSERT_NE(cp437ToUnicode(static_cast<std::uint8_t>(a)), cp437ToUnicode(static_cast<std::uint8_t>(b)))
          << a << " and " << b;
    }
  }
  // Stops before 0x7F, which shows as a house (U+2302) and not as its ASCII control character.
  for (int code = 0x20; code < 0x7F; ++code) EXPECT_EQ(cp437ToUnicode(static_cast<std::uint8_t>(code)), char32_t(code));
}

TEST(Cp437, KnownGlyphs) {
  struct Case {
    std::uint8_t code;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x00, U' '},       {0x01, U'\u263A'}, {0x0D, U'\u266A'}, {0x0E, U'\u266B'}, {0x18, U'\u2191'},
      {0x19, U'\u2193'},  {0x1A, U'\u2192'}, {0x1B, U'\u2190'}, {0x7F, U'\u2302'}, {0x80, U'\u00C7'},
      {0x9E, U'\u20A7'},  {0xB0, U'\u2591'}, {0xB1, U'\u2592'}, {0xB2, U'\u2593'}, {0xB3, U'\u2502'},
      {0xC4, U'\u2500'},  {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xDA, U'\u250C'}, {0xDB, U'\u2588'},
      {0xE1, U'\u00DF'},  {0xE6, U'\u00B5'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437ToUnicode(c.code), c.glyph) << int(c.code);
}

TEST(Cp437, TypedCharacters) {
  struct Case {
    char32_t typed;
    std::optional<std::uint8_t> code;
  };
  // Several characters may lead to one code. Greek beta gives 0xE1, whose own glyph is sharp s,
  // and Greek mu gives 0xE6, the micro sign, so typing accepts more than the glyph table alone.
  const Case cases[] = {
      {U'A', 0x41},          {U'\u00E9', 0x82}, {U'\u00FC', 0x81}, {U'\u00A3', 0x9C},
      {U'\u03B2', 0xE1},     {U'\u03BC', 0xE6}, {U'\u2126', 0xEA}, {U'\u00A0', 0xFF},
      {U'\u20AC', std::nullopt},                 // euro sign: not in the code page
      {U'\u00E3', std::nullopt},                 // a with tilde
      {U'\u4E2D', std::nullopt},                 // CJK
      {U'\U0001F600', std::nullopt},             // emoji
      {U'\u0085', std::nullopt},                 // C1 control
  };
  for (const Case& c : cases) EXPECT_EQ(unicodeToCp437(c.typed), c.code) << std::hex << std::uint32_t(c.typed);
}

TEST(Cp437, AsciiStandInsArePrintable) {
  for (int code = 0; code < 256; ++code) {
    const char ch = cp437ToAscii(static_cast<std::uint8_t>(code));
    // Where char is signed, a byte from 0x80 on is negative and fails the first test; where it is
    // unsigned, it fails the second.
    EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << code;
  }
  EXPECT_EQ(cp437ToAscii(0xC4), '-');
  EXPECT_EQ(cp437ToAscii(0xB3), '|');
  EXPECT_EQ(cp437ToAscii(0xDA), '+');
  EXPECT_EQ(cp437ToAscii(0xB0), '#');
  EXPECT_EQ(cp437ToAscii(0x82), 'e');
  EXPECT_EQ(cp437ToAscii('x'), 'x');
}

TEST(Cp437, FileNamesBothWays) {
  struct Case {
    const char* shown;
    const char* disk;
  };
  // One byte on the screen may take two or three on the disk: 0x81 becomes C3 BC, and the box
  // corner 0xC9 becomes E2 95 94.
  const Case cases[] = {
      {"songs/DEMO.SNG", "songs/DEMO.SNG"},
      {"f\x81r.sng", "f\xC3\xBCr.sng"},
      {"\x8E\x99\x9A\xE1", "\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F"},
      {"\xC9\xCD\xBB", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437NameToUtf8(c.shown), c.disk) << c.shown;
    EXPECT_EQ(utf8NameToCp437(c.disk), c.shown) << c.shown;
  }
  // Every code from 128 on comes back from its glyph.
  for (int code = 0x80; code < 0x100; ++code) {
    const std::string shown(1, static_cast<char>(code));
    EXPECT_EQ(utf8NameToCp437(cp437NameToUtf8(shown)), shown) << code;
  }
}

TEST(Cp437, OnDiskCharactersWithoutAFormShowAsAQuestionMark) {
  struct Case {
    const char* disk;
    const char* shown;
  };
  const Case cases[] = {
      {"\xE7\x94\xA8.sng", "?.sng"},          // a CJK character
      {"\xF0\x9F\x8E\xB5", "?"},             // outside the BMP
      {"\xE2\x98\xBA", "?"},                  // the smiling face is code 1, no name's
      {"f\xFCr", "f?r"},                      // Latin-1, not UTF-8
      {"\xC3", "?"},                           // cut short
      {"\xC0\xAF", "??"},                     // overlong "/"
      {"\xCE\xB2", "\xE1"},                   // Greek beta reads as sharp s
  };
  for (const Case& c : cases) EXPECT_EQ(utf8NameToCp437(c.disk), c.shown) << c.disk;
}

TEST(Cp437, LowerCaseFoldsTheAccentedCapitals) {
  EXPECT_EQ(cp437Lower('A'), 'a');
  EXPECT_EQ(cp437Lower('a'), 'a');
  // No fixed distance joins the accented pairs as 0x20 does in ASCII: here it is 0x19, then 0x0A,
  // 0x0E and 1.
  EXPECT_EQ(cp437Lower(0x9A), 0x81);
  EXPECT_EQ(cp437Lower(0x8E), 0x84);
  EXPECT_EQ(cp437Lower(0x90), 0x82);
  EXPECT_EQ(cp437Lower(0xA5), 0xA4);
  EXPECT_EQ(cp437Lower(0x85), 0x85);  // a grave has no capital here
  EXPECT_EQ(cp437Lower('/'), '/');
}

// Upper case is the way back for every letter that has a capital form, and
// leaves everything else alone.
TEST(Cp437, UpperCaseIsLowerCaseTurnedRound) {
  int capitals = 0;
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    const std::uint8_t upper = cp437Upper(c);
    if (upper == c) continue;
    ++capitals;
    EXPECT_EQ(cp437Lower(upper), c) << code;
    EXPECT_EQ(cp437Upper(upper), upper) << code;
  }
  // a-z and ç ü é ä å æ ö ñ σ φ.
  EXPECT_EQ(capitals, 26 + 10);
  EXPECT_EQ(cp437Upper(0x81), 0x9A);
  EXPECT_EQ(cp437Upper(0x85), 0x85);  // a grave has no capital here
  EXPECT_EQ(cp437Upper(0xE1), 0xE1);  // nor sharp s
}

}  // namespace
}  // namespace tarvik

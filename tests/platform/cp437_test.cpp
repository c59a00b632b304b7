#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(Cp437, EveryCodeComesBackFromItsGlyph) {
  for (int code = 1; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    const std::optional<std::uint8_t> back = unicodeToCp437(cp437ToUnicode(byte));
    ASSERT_TRUE(back.has_value()) << "code " << code;
    EXPECT_EQ(*back, byte) << "code " << code;
  }
}

TEST(Cp437, GlyphsAreDistinctAndAsciiStaysAscii) {
  for (int a = 1; a < 256; ++a) {
    for (int b = a + 1; b < 256; ++b) {
      ASSERT_NE(cp437ToUnicode(static_cast<std::uint8_t>(a)), cp437ToUnicode(static_cast<std::uint8_t>(b)))
          << a << " and " << b;
    }
  }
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
    EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << code;
  }
  EXPECT_EQ(cp437ToAscii(0xC4), '-');
  EXPECT_EQ(cp437ToAscii(0xB3), '|');
  EXPECT_EQ(cp437ToAscii(0xDA), '+');
  EXPECT_EQ(cp437ToAscii(0xB0), '#');
  EXPECT_EQ(cp437ToAscii(0x82), 'e');
  EXPECT_EQ(cp437ToAscii('x'), 'x');
}

}  // namespace
}  // namespace tarvik

#pragma once

#include <cstdint>
#include <optional>

namespace tarvik {

// Code page 437, the PC's character set, and Unicode. The screen shows the
// glyph of every one of the 256 codes, control codes included (1 is a smiling
// face, 13 a note); 0 shows as a blank.
char32_t cp437ToUnicode(std::uint8_t code);

// The code a typed character stands for; none when code page 437 has no form
// of it. Besides the exact glyphs a few look-alikes are accepted (Greek beta
// for sharp s, micro sign for mu, the Ohm sign for Omega and so on).
std::optional<std::uint8_t> unicodeToCp437(char32_t ch);

// A plain ASCII stand-in for terminals without UTF-8: box drawing becomes
// '+', '-' and '|', shades and blocks '#', accented letters their base letter.
char cp437ToAscii(std::uint8_t code);

}  // namespace tarvik

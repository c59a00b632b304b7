#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// File names are code page 437 on the screen and UTF-8 on the disk. ASCII
// stands for itself both ways (so "/" and "." keep their meaning); codes
// 128-255 are their glyphs.
std::string cp437NameToUtf8(std::string_view shown);
// An on-disk name as the screen can show it: a character with no form
// among codes 128-255, or a byte that is not UTF-8, becomes "?".
std::string utf8NameToCp437(std::string_view disk);
// The code's lower-case letter, the code page's accented capitals
// included; any other code unchanged.
std::uint8_t cp437Lower(std::uint8_t code);
// The code's capital letter, the accented ones the code page has included
// (for "für", "FÜR"); any other code unchanged.
std::uint8_t cp437Upper(std::uint8_t code);

}  // namespace tarvik

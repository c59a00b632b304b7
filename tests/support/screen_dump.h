#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen_image.h"

namespace tarvik::test {

// A screen as text: an attribute legend (one letter for each attribute byte
// used), the 25 rows of characters each closed with "|", the 25 rows of
// legend letters in the same shape, and the cursor. Text and colour line up,
// and both show in a diff. The letters run a, b, c, ... in attribute order;
// a screen of more than 62 attributes fails the test.
std::string screenDump(const ScreenImage& image, const CursorView& cursor);

// `dump` lettered as `golden` letters the attributes the two share; an
// attribute the golden lacks takes a letter the golden does not use. Without
// a legend in either, `dump` as it is.
std::string withLegendOf(const std::string& dump, const std::string& golden);

// The UTF-8 form of one code page 437 character, as the dump shows it.
std::string glyph(std::uint8_t code);

// True when some row of the screen holds `text` (code page 437 bytes).
bool onScreen(const ScreenImage& image, std::string_view text);

// Compares a dump with tests/screens/<name>.txt. On a difference the test
// fails with a line diff; with TARVIK_UPDATE_GOLDENS=1 set the file is
// rewritten instead, for review. Both keep the file's own legend letters.
void expectScreen(const std::string& dump, const std::string& name);

}  // namespace tarvik::test

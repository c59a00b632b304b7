#pragma once

#include <cstdint>
#include <string>

#include "platform/screen_image.h"

namespace tarvik::tui_test {

// A golden screen: an attribute legend (one letter per attribute byte used),
// the 25 rows of characters in UTF-8 each closed with "|", the 25 rows of
// legend letters in the same shape, and the cursor.
std::string screenDump(const ScreenImage& image, const CursorView& cursor);

// Compares with tests/screens/<name>.txt; a difference fails the test with a
// line diff. TARVIK_UPDATE_GOLDENS=1 rewrites the file instead, for review.
void expectScreen(const std::string& dump, const std::string& name);

// The UTF-8 form of one code page 437 character.
std::string glyph(std::uint8_t code);

}  // namespace tarvik::tui_test

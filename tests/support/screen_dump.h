#pragma once

#include <cstdint>
#include <string>

#include "platform/screen_image.h"

namespace tarvik::test {

// A screen as text: an attribute legend (one letter for each attribute byte
// used), the 25 rows of characters each closed with "|", the 25 rows of
// legend letters in the same shape, and the cursor. Text and colour line up,
// and both show in a diff.
std::string screenDump(const ScreenImage& image, const CursorView& cursor);

// The UTF-8 form of one code page 437 character, as the dump shows it.
std::string glyph(std::uint8_t code);

// Compares a dump with tests/screens/<name>.txt. On a difference the test
// fails with a line diff; with TARVIK_UPDATE_GOLDENS=1 set the file is
// rewritten instead, for review.
void expectScreen(const std::string& dump, const std::string& name);

}  // namespace tarvik::test

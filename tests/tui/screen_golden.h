#pragma once

// The tui tests name the golden-screen helpers of the test support here.
#include "support/screen_dump.h"

namespace tarvik::tui_test {

using test::expectScreen;
using test::glyph;
using test::screenDump;
using test::withLegendOf;

}  // namespace tarvik::tui_test

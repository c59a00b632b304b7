#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/widget_rig.h"

namespace tarvik::tui_test {
namespace {

using namespace test::keys;

constexpr std::uint8_t kField = 0x06;

// Ctrl letters and Alt with the keypad digits.
constexpr std::uint16_t kCtrlA = 0x1E01;
constexpr std::uint16_t kCtrlJ = 0x240A;
constexpr std::uint16_t kCtrlZ = 0x2C1A;
constexpr std::uint16_t kKeypadCarriageReturn = 0x000D;
constexpr std::uint16_t kKeypadLineFeed = 0x000A;
constexpr std::uint16_t kKeypadEndOfFile = 0x001A;
constexpr std::uint16_t kKeypadOne = 0x0001;
constexpr std::uint16_t kKeypadHouse = 0x007F;
constexpr std::uint16_t kKeypadEAcute = 0x0082;

std::uint16_t letter(char c) { return test::ScriptedKeys::keyWordFor(c); }

// A song's texts are lines of a song file: a control code typed into them
// is refused with a beep, while every character a line can hold is typed.
TEST(LineEditorSongText, ControlCodesAreRefusedWithABeep) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> keys;
    std::string expected;
    int beeps;
  };
  const Case cases[] = {
      {"Ctrl letters", {kCtrlA, kCtrlJ, kCtrlZ}, "", 3},
      {"Alt and the keypad: line ends and the end-of-file mark",
       {kKeypadCarriageReturn, kKeypadLineFeed, kKeypadEndOfFile, kKeypadOne},
       "",
       4},
      {"between letters", {letter('a'), kCtrlZ, letter('b')}, "ab", 1},
      {"code page 437 characters above the controls", {kKeypadHouse, kKeypadEAcute}, "\x7F\x82", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WidgetRig rig;
    for (std::uint16_t word : c.keys) rig.keys.key(word);
    rig.keys.key(kEnter);
    rig.screen.gotoCell(2, 0);
    std::string text;
    LineEditExtras extras;
    extras.songText = true;
    EXPECT_EQ(rig.editor.LineEdit(text, 1680, kField, "\t", "\x3D", extras), key::kEnter);
    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(rig.beeps, c.beeps);
    EXPECT_TRUE(rig.keys.empty());
  }
}

// F4 and the like reach the caller with the text as it stands, and editing
// goes on at the same place.
TEST(LineEditorSongText, OtherExtendedKeysReachTheCallerAndEditingGoesOn) {
  WidgetRig rig;
  rig.keys.text("abc").key(kLeft).key(kF4).text("X").key(kEnter);
  rig.screen.gotoCell(2, 0);
  std::string text;
  std::vector<std::string> seen;
  LineEditExtras extras;
  extras.extraKey = [&](int pressed, std::string_view as_it_stands) {
    EXPECT_EQ(pressed, key::kF4);
    seen.emplace_back(as_it_stands);
  };
  EXPECT_EQ(rig.editor.LineEdit(text, 1680, kField, "\t", "\x3D", extras), key::kEnter);
  EXPECT_EQ(seen, std::vector<std::string>{"abc"});
  EXPECT_EQ(text, "abXc");
}

}  // namespace
}  // namespace tarvik::tui_test

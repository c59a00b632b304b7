// Pasted text: typed into the field being edited, dropped everywhere else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/widget_rig.h"

namespace tarvik::tui_test {
namespace {

using namespace test::keys;
using namespace widget_keys;

constexpr std::uint8_t kField = 0x06;

// The keys of a paste, as the terminal's key source hands them over: all at
// once, each marked as pasted.
void paste(WidgetRig& rig, const std::string& text) {
  for (char c : text) rig.keyboard.pushPasted(test::ScriptedKeys::keyWordFor(c));
}

// A script step: typed keys, or a paste arriving when the program waits.
struct Step {
  std::vector<std::uint16_t> keys;
  std::string pasted;
  Step(std::initializer_list<std::uint16_t> words) : keys(words) {}
  Step(const char* text) : pasted(text) {}
};

struct PasteCase {
  const char* what;
  std::string text;
  int size;
  std::vector<Step> steps;
  std::string expected;
  int beeps;
  std::string end_keys = {};
};

TEST(LineEditorPaste, APasteIsTypedAndWhatDoesNotFitIsDroppedWithOneBeep) {
  const PasteCase cases[] = {
      {"at the cursor", "ab", 40, {{kRight}, "XYZ"}, "aXYZb", 0},
      {"a leading blank into an empty text is ignored", "", 40, {" T120 C"}, "T120 C", 0},
      {"past the size", "", 5, {"abcdefgh"}, "abcde", 1},
      {"insert mode keeps the end of a full text", "abc", 5, {{kRight}, "XYZ"}, "aXYbc", 1},
      {"overwrite up to the size", "abcde", 5, {{kIns, kRight}, "XYZW"}, "aXYZW", 0},
      {"overwrite past the size", "abcde", 5, {{kIns, kRight}, "XYZWV"}, "aXYZW", 1},
      {"one beep for each paste with a key between", "", 3, {"abcd", {kBackspace}, "xy"}, "abx", 2},
      {"a character that would end editing is text in a paste", "", 40, {"q"}, "q", 0, "q"},
  };
  for (const PasteCase& c : cases) {
    SCOPED_TRACE(c.what);
    WidgetRig rig;
    for (const Step& step : c.steps) {
      for (std::uint16_t word : step.keys) rig.keys.key(word);
      if (!step.pasted.empty()) rig.keys.then([&rig, &step] { paste(rig, step.pasted); });
    }
    rig.keys.key(kEnter);
    rig.screen.gotoCell(2, 0);
    std::string text = c.text;
    EXPECT_EQ(rig.editor.LineEdit(text, c.size, kField, c.end_keys), key::kEnter);
    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(rig.beeps, c.beeps);
    EXPECT_TRUE(rig.keys.empty());
  }
}

TEST(LineEditorPaste, ALongPasteFillsThePlayField) {
  WidgetRig rig;
  std::string music;
  while (music.size() < 1700) music += "T180 O3 L16 CDEFGAB ";
  rig.keys.then([&] { paste(rig, music); }).key(kEnter);
  rig.screen.gotoCell(2, 0);
  std::string text;
  EXPECT_EQ(rig.editor.LineEdit(text, 1680, kField, "\t", "\x3D"), key::kEnter);
  std::string kept = music.substr(0, 1680);
  kept.erase(kept.find_last_not_of(' ') + 1);
  EXPECT_EQ(text, kept);
  EXPECT_EQ(rig.beeps, 1);
}

// A paste of megabytes: what no field could take is dropped as it
// arrives, and a Ctrl-C pressed during it acts before anything still
// waiting of it is typed.
TEST(LineEditorPaste, AHugePasteIsCutAsItArrivesAndCtrlCActsAtOnce) {
  const std::string huge(4 << 20, 'C');
  struct Case {
    const char* what;
    bool ctrl_c;
  };
  for (const Case c : {Case{"typed to the end", false}, Case{"broken off by Ctrl-C", true}}) {
    SCOPED_TRACE(c.what);
    WidgetRig rig;
    struct Broken {};
    std::size_t typed_at_break = 0;
    rig.hooks.breakHandler = [&] {
      typed_at_break = rig.editor.textBeingEdited()->size();
      throw Broken{};
    };
    rig.keys.then([&] {
      paste(rig, huge);
      if (c.ctrl_c) rig.keyboard.pushKey(0);
    });
    rig.keys.key(kEnter);
    rig.screen.gotoCell(2, 0);
    std::string text;
    if (c.ctrl_c) {
      EXPECT_THROW(rig.editor.LineEdit(text, 1680, kField, ""), Broken);
      EXPECT_EQ(typed_at_break, 0u);
      EXPECT_EQ(rig.beeps, 0);
    } else {
      EXPECT_EQ(rig.editor.LineEdit(text, 1680, kField, ""), key::kEnter);
      EXPECT_EQ(text, std::string(1680, 'C'));
      EXPECT_EQ(rig.beeps, 1);
      // Nothing of the paste is left over for whoever reads keys next.
      EXPECT_FALSE(rig.keyboard.keyAvailable());
    }
  }
}

// A name box takes no control character from a paste either: a pasted Tab
// would go into the file's name. One beep for the paste.
TEST(LineEditorPaste, ANameTakesNoControlCharacterFromAPaste) {
  WidgetRig rig;
  rig.keys.then([&] {
        rig.keyboard.pushPasted(test::ScriptedKeys::keyWordFor('a'));
        rig.keyboard.pushPasted(kTab);
        rig.keyboard.pushPasted(test::ScriptedKeys::keyWordFor('b'));
        rig.keyboard.pushPasted(kTab);
      })
      .key(kEnter);
  rig.screen.gotoCell(12, 20);
  std::string text;
  LineEditExtras extras;
  extras.fileName = true;
  EXPECT_EQ(rig.editor.LineEdit(text, 48, kField, "", {}, extras), key::kEnter);
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(rig.beeps, 1);
}

// Letters choose menu items and a Y answers a question: a paste that is
// not for a field being edited acts on nothing.
TEST(LineEditorPaste, OutsideAFieldAPasteIsDropped) {
  WidgetRig rig;
  paste(rig, "yY");
  rig.keys.key(test::ScriptedKeys::keyWordFor('n'));
  EXPECT_EQ(rig.input.getKey(2), 'n');

  // Left over from an edit that ended before the paste was typed.
  rig.keys.key(kEnter).then([&] { paste(rig, "zz"); }).key(test::ScriptedKeys::keyWordFor('k'));
  rig.screen.gotoCell(2, 0);
  std::string text;
  EXPECT_EQ(rig.editor.LineEdit(text, 40, kField, ""), key::kEnter);
  EXPECT_EQ(rig.input.getKey(2), 'k');
  EXPECT_EQ(text, "");
}

// What a Hot Key opens over the field (a menu, help) is no field either.
TEST(LineEditorPaste, APasteIsNotForWhatAHotKeyOpens) {
  WidgetRig rig;
  int read_by_hot_key = -1;
  rig.hooks.hotKey = [&](int character, int scan) {
    if (character != 0 || scan != (kAltH >> 8)) return false;
    rig.input.readKeyNoWait();
    paste(rig, "ab");
    read_by_hot_key = rig.input.getKey(2);
    return true;
  };
  rig.keys.key(kAltH).key(kEsc).then([&] { paste(rig, "cd"); }).key(kEnter);
  rig.screen.gotoCell(2, 0);
  std::string text;
  EXPECT_EQ(rig.editor.LineEdit(text, 40, kField, ""), key::kEnter);
  EXPECT_EQ(read_by_hot_key, key::kEsc);
  EXPECT_EQ(text, "cd");
}

}  // namespace
}  // namespace tarvik::tui_test

/*
 * Drives FilePicker with scripted keys over real files in a temporary directory. A test makes its
 * files, queues its script and then calls pick, which returns when the picker is done. What the
 * window shows can therefore be read only by an action queued with then, which checks it on the
 * spot or copies it into locals for later. The script has to be complete before pick, since a wait
 * with no keys left throws.
 */
#include "tui/file_picker.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_directory.h"
#include "tui/list_browser.h"
#include "tui/widget_rig.h"

namespace tarvik::tui_test {
namespace {

using test::keys::kDown;
using test::keys::kEnter;
using test::keys::kEsc;

// The window for a title and names shorter than its footer: rows 1..22,
// the list on rows 4..19.
constexpr int kTitleRow = 2;
constexpr int kFirstListRow = 4;
constexpr int kLastListRow = 19;
constexpr std::uint8_t kDoubleVertical = 186;

// Members are built in the order they are declared, so browser has to stay ahead of picker, which
// takes it. The background gives the tests a screen to find again once the window is closed.
struct PickerRig : WidgetRig {
  PickerRig() : browser(screen, portals, input, dialogs, hooks), picker(browser, dialogs, dos, colors, allocation) {
    drawBackground();
  }

  void files(const std::vector<std::string>& names) const {
    for (const std::string& name : names) directory.write(name, "");
  }
  // Has to be called before files() writes a name inside the directory. A failed ASSERT leaves
  // only this function, not the test that called it.
  void subdirectory(const std::string& name) const {
    ASSERT_EQ(::mkdir((directory.path() + "/" + name).c_str(), 0700), 0);
  }

  std::optional<std::string> pick(const std::string& given) {
    // Kept in a member because FilePicker writes the completed pattern back: "*" becomes "*.SNG".
    pattern = given;
    return picker.FilePicker(pattern, ".SNG");
  }

  // The text inside the window's frame on `row`, blanks trimmed.
  std::string framed(int row) const {
    const std::string line = rowText(row);
    const std::size_t left = line.find(static_cast<char>(kDoubleVertical));
    const std::size_t right = line.rfind(static_cast<char>(kDoubleVertical));
    // A single bar makes left and right equal and counts as no frame. The text returned is not
    // empty, so listed() does not stop at it and a missing window shows up as wrong names.
    if (left == std::string::npos || right <= left) return "(no frame)";
    const std::string inside = line.substr(left + 1, right - left - 1);
    const std::size_t first = inside.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return inside.substr(first, inside.find_last_not_of(' ') - first + 1);
  }
  // The names on the list rows, down to the first empty row.
  std::vector<std::string> listed() const {
    std::vector<std::string> names;
    for (int row = kFirstListRow; row <= kLastListRow; ++row) {
      std::string name = framed(row);
      if (name.empty()) break;
      names.push_back(name);
    }
    return names;
  }
  // The name under the cursor bar: its cells carry the inverse attribute.
  std::string underCursor() const {
    for (int row = kFirstListRow; row <= kLastListRow; ++row) {
      // Only column 40 is tested, so the bar has to cover it however short the name is.
      if (image().attribute(row, 40) == colors.inverseAttribute(ColorArea::PullDownMenus)) return framed(row);
    }
    return "(no cursor)";
  }

  test::TempDirectory directory;
  ListBrowser browser;
  FilePickers picker;
  std::string pattern;
};

TEST(FilePicker, DefaultExtensionGoesIntoPatternAndTitle) {
  PickerRig rig;
  rig.files({"HYMNS.SNG", "DEMO.SNG", "Ballads.sng", "notes.txt", ".hidden.sng"});
  rig.subdirectory("old.sng");
  const ScreenImage before = rig.image();
  std::vector<std::string> shown;
  std::string title;
  rig.keys
      .then([&] {
        title = rig.framed(kTitleRow);
        shown = rig.listed();
        EXPECT_EQ(rig.underCursor(), "Ballads.sng");
        expectScreen(rig.dump(), "file_picker_open");
      })
      .key(kEnter);
  EXPECT_EQ(rig.pick("*"), "Ballads.sng");
  EXPECT_EQ(rig.pattern, "*.SNG");
  EXPECT_EQ(title, "*.SNG");
  // Regular files only, no hidden ones, sorted by name, shown as they are held.
  EXPECT_EQ(shown, (std::vector<std::string>{"Ballads.sng", "DEMO.SNG", "HYMNS.SNG"}));
  // The window is closed and the screen beneath it back.
  EXPECT_EQ(rig.image(), before);
}

// Names come in the order a reader looks for them, whatever their case; the
// order is not the user's to change, so Space moves nothing.
TEST(FilePicker, NamesAreSortedWithoutRegardToCaseAndSpaceMovesNothing) {
  PickerRig rig;
  rig.files({"zebra.sng", "Apple.SNG", "banana.sng", "Cherry.sng", "apple.sng"});
  std::vector<std::string> shown;
  std::vector<std::string> after_space;
  rig.keys.then([&] { shown = rig.listed(); })
      .key(test::ScriptedKeys::keyWordFor(' '))
      .key(kDown)
      .then([&] {
        after_space = rig.listed();
        // One Down from the first row reaches the second name, which also shows that Space left
        // the cursor where it was.
        EXPECT_EQ(rig.underCursor(), "apple.sng");
        EXPECT_EQ(rig.dump().find("Move line"), std::string::npos) << rig.dump();
      })
      .key(kEnter);
  EXPECT_EQ(rig.pick("*"), "apple.sng");
  EXPECT_EQ(shown, (std::vector<std::string>{"Apple.SNG", "apple.sng", "banana.sng", "Cherry.sng", "zebra.sng"}));
  EXPECT_EQ(after_space, shown);
}

TEST(FilePicker, OwnExtensionIsKept) {
  PickerRig rig;
  // Only the first two files fit A*.DAT: the others have another extension, another first letter,
  // more after .DAT, or no extension.
  rig.files({"ALPHA.DAT", "apple.dat", "ALPHA.SNG", "BETA.DAT", "AX.DATA", "AY"});
  std::vector<std::string> shown;
  rig.keys.then([&] { shown = rig.listed(); }).key(kDown).key(kEnter);
  EXPECT_EQ(rig.pick("A*.DAT"), "apple.dat");
  EXPECT_EQ(rig.pattern, "A*.DAT");
  EXPECT_EQ(shown, (std::vector<std::string>{"ALPHA.DAT", "apple.dat"}));
}

TEST(FilePicker, ResultKeepsDirectoryAndMarksNoExtension) {
  struct Case {
    std::string pattern;
    int downs;
    std::string pattern_after;
    std::string chosen;
  };
  // A file without an extension comes back with a dot at its end. FOLK is listed before FOLK.SNG,
  // so it takes no Down and FOLK.SNG takes one. In old.songs the added .SNG leaves Rounds out;
  // otherwise it would come first and be chosen.
  const std::vector<Case> cases = {
      {"sub/*.*", 0, "sub/*.*", "sub/FOLK."},
      {"sub/*.*", 1, "sub/*.*", "sub/FOLK.SNG"},
      // A dot in a directory's name is no extension.
      {"old.songs/*", 0, "old.songs/*.SNG", "old.songs/Rounds.sng"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern + " down " + std::to_string(c.downs));
    PickerRig rig;
    rig.subdirectory("sub");
    rig.subdirectory("old.songs");
    rig.files({"sub/FOLK", "sub/FOLK.SNG", "old.songs/Rounds.sng", "old.songs/Rounds"});
    for (int i = 0; i < c.downs; ++i) rig.keys.key(kDown);
    rig.keys.key(kEnter);
    EXPECT_EQ(rig.pick(c.pattern), c.chosen);
    EXPECT_EQ(rig.pattern, c.pattern_after);
  }
}

TEST(FilePicker, NoMatchIsToldAndPicksNothing) {
  struct Case {
    std::string pattern;
    std::string message;
  };
  // The message names the pattern with its extension filled in, and a directory that does not
  // exist is reported just like a pattern without matches.
  const std::vector<Case> cases = {
      {"*.XYZ", "File not found: *.XYZ"},
      {"nowhere/*", "File not found: nowhere/*.SNG"},
      {"Q*", "File not found: Q*.SNG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    PickerRig rig;
    rig.files({"DEMO.SNG", "notes.txt"});
    const ScreenImage before = rig.image();
    bool told = false;
    rig.keys
        .then([&] {
          // Runs only when the picker waits for a key, so a picker that returns without a message
          // leaves told false.
          for (int row = 0; row < 25; ++row) told = told || rig.rowText(row).find(c.message) != std::string::npos;
        })
        .key(kEsc);
    EXPECT_EQ(rig.pick(c.pattern), std::nullopt);
    EXPECT_TRUE(told);
    EXPECT_EQ(rig.image(), before);
    EXPECT_TRUE(rig.keys.empty());
  }
}

TEST(FilePicker, LongListScrollsAndLetterJumps) {
  PickerRig rig;
  std::vector<std::string> names;
  // The leading zero makes name order the same as number order; without it A10 would sort before
  // A2. With the three names added below there are 21 for 16 rows.
  for (int i = 1; i <= 18; ++i) names.push_back("A" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".SNG");
  names.insert(names.end(), {"B1.SNG", "B2.SNG", "C.SNG"});
  rig.files(names);
  std::vector<std::string> first_page;
  std::vector<std::string> after_jump;
  std::vector<std::string> after_down;
  std::string jumped_to;
  rig.keys.then([&] { first_page = rig.listed(); })
      .text("b")
      .then([&] {
        after_jump = rig.listed();
        jumped_to = rig.underCursor();
      })
      .key(kDown)
      .then([&] { after_down = rig.listed(); })
      .key(kEnter);
  EXPECT_EQ(rig.pick("*"), "B2.SNG");
  EXPECT_EQ(first_page, std::vector<std::string>(names.begin(), names.begin() + 16));
  // A later entry comes to the last list row.
  EXPECT_EQ(jumped_to, "B1.SNG");
  // B1.SNG is entry 18 counted from 0. On the last of 16 rows it puts entry 18 - 15 = 3 at the
  // top; Down then goes to entry 19 and scrolls by one.
  EXPECT_EQ(after_jump, std::vector<std::string>(names.begin() + 3, names.begin() + 19));
  EXPECT_EQ(after_down, std::vector<std::string>(names.begin() + 4, names.begin() + 20));
}

TEST(FilePicker, ALongNameIsShortenedInTheListAndWholeInTheResult) {
  PickerRig rig;
  const std::string long_name = std::string(90, 'L') + "-end.sng";
  rig.files({long_name, "SHORT.SNG"});
  std::vector<std::string> shown;
  rig.keys.then([&] { shown = rig.listed(); }).key(kEnter);
  EXPECT_EQ(rig.pick("*"), long_name);
  ASSERT_EQ(shown.size(), 2u);
  // The name has 98 characters and 72 are shown: the first 45, three dots and the last 24.
  EXPECT_EQ(shown[0], std::string(45, 'L') + "..." + std::string(16, 'L') + "-end.sng");
  EXPECT_EQ(shown[1], "SHORT.SNG");
}

TEST(FilePicker, EscPicksNothing) {
  PickerRig rig;
  rig.files({"DEMO.SNG", "HYMNS.SNG"});
  const ScreenImage before = rig.image();
  rig.keys.key(kDown).key(kEsc);
  EXPECT_EQ(rig.pick("*.sng"), std::nullopt);
  EXPECT_EQ(rig.pattern, "*.sng");
  EXPECT_EQ(rig.image(), before);
}

TEST(FilePicker, ShortMemoryLeavesFilesOutOrPicksNothing) {
  {
    SCOPED_TRACE("an entry");
    PickerRig rig;
    rig.files({"DEMO.SNG", "HYMNS.SNG", "XMAS.SNG"});
    std::vector<std::string> shown;
    rig.keys.then([&] { shown = rig.listed(); }).key(kEnter);
    // The second file's entry is the second allocation.
    rig.allocation.failAllocation(2);
    EXPECT_EQ(rig.pick("*"), "DEMO.SNG");
    // A failed entry costs that one file, and those after it are still listed. For HYMNS.SNG to be
    // the one missing, entries have to be allocated in name order, not in the order the directory
    // gives.
    EXPECT_EQ(shown, (std::vector<std::string>{"DEMO.SNG", "XMAS.SNG"}));
  }
  {
    SCOPED_TRACE("the result");
    PickerRig rig;
    rig.files({"DEMO.SNG"});
    // Set when the list is already on the screen, so the allocation that fails is the one for the
    // result and not the entry of DEMO.SNG.
    rig.keys.then([&] { rig.allocation.failAllocation(1); }).key(kEnter);
    EXPECT_EQ(rig.pick("*"), std::nullopt);
  }
}

}  // namespace
}  // namespace tarvik::tui_test

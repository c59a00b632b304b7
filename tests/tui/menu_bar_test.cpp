/*
 * Drives the menu bar and its pull-downs with scripted keys and checks the result code, the two
 * positions and the cells drawn. The simple cases fix where items land, which cells are bright and
 * when the hint appears; the key table runs whole sessions from a starting item and row to the
 * choice. Keys have to be queued before the call, because the menu reads them while it runs and a
 * script that runs dry throws instead of waiting. The item and the row travel in and out through
 * the same two references.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tui/widget_rig.h"

namespace tarvik::tui_test {
namespace {

using namespace test::keys;

std::uint16_t letter(char c) { return test::ScriptedKeys::keyWordFor(c); }

// bar is a 0-based item. pull goes in as 0 for the bar alone, or as the 1-based row to open at,
// and comes back as a 0-based row: in with 3, Enter at once, out with 2.
int runMenuBar(WidgetRig& rig, int& bar, int& pull) {
  return rig.menus.MenuBar(sample_menus::kBar, bar, pull, sample_menus::kPullDowns);
}

TEST(MenuBar, ItemColumns) {
  // Two blanks lead the bar and two part the items, so File starts at 2 + 10 + 2 = 14 and Exit at
  // 14 + 4 + 2 = 20.
  const int expected[] = {2, 14, 20, 26};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Menus::itemColumn(sample_menus::kBar, i), expected[i]);
}

TEST(MenuBar, DrawMenuBar) {
  WidgetRig rig;
  const std::uint8_t bar = rig.colors.attribute(ColorArea::MenuBar);
  const std::uint8_t pull_down = rig.colors.attribute(ColorArea::PullDownMenus);
  rig.screen.gotoCell(7, 9);
  // The result is 0 when no item is open, otherwise the column of the open item, which is 14 for
  // File below.
  EXPECT_EQ(rig.menus.DrawMenuBar(sample_menus::kBar), 0);
  EXPECT_EQ(rig.rowText(0), "  Selections  File  Exit  Help" + std::string(24, ' ') + "Press <Alt>H for Hot Keys ");
  EXPECT_EQ(rig.image().attribute(0, 14), bar | 8);
  EXPECT_EQ(rig.image().attribute(0, 15), bar);
  EXPECT_EQ(rig.image().attribute(0, 79), bar);
  // The cursor stays where it was.
  EXPECT_EQ(rig.screen.cursorRow(), 7);
  EXPECT_EQ(rig.screen.cursorColumn(), 9);

  // With a letter: that item open between two marks, the others plain.
  EXPECT_EQ(rig.menus.DrawMenuBar(sample_menus::kBar, 'F'), 14);
  EXPECT_EQ(rig.rowText(0, 13, 18), "\xB3" "File\xB3");
  EXPECT_EQ(rig.image().attribute(0, 13), pull_down | 8);
  EXPECT_EQ(rig.image().attribute(0, 14), pull_down);
  EXPECT_EQ(rig.image().attribute(0, 18), pull_down | 8);
  EXPECT_EQ(rig.image().attribute(0, 2), bar);

  // No item begins with Z, so nothing opens, and here even the first letters lose their
  // brightness.
  EXPECT_EQ(rig.menus.DrawMenuBar(sample_menus::kBar, 'Z'), 0);
  for (int column = 0; column < 80; ++column) EXPECT_EQ(rig.image().attribute(0, column), bar) << column;
}

TEST(MenuBar, HintOnlyWhereThereIsRoom) {
  // The next item would start at 52 or 53: the hint needs that plus 2 to be
  // at most 54.
  WidgetRig rig;
  // Lengths 19, 15 and 10 put the next item at 2 + 21 + 17 + 12 = 52, and 52 + 2 just meets the
  // limit. One letter more gives 55 and the hint is left out.
  constexpr std::array<std::string_view, 3> kFits = {"Selections and more", "File operations", "Exit right"};
  rig.menus.DrawMenuBar(kFits);
  EXPECT_EQ(rig.rowText(0, 54, 78), Menus::kHotKeysHint);
  constexpr std::array<std::string_view, 3> kTooWide = {"Selections and more", "File operations", "Exit Tarvik"};
  rig.menus.DrawMenuBar(kTooWide);
  EXPECT_EQ(rig.rowText(0, 54, 78), std::string(25, ' '));
}

TEST(MenuBar, KeyTable) {
  // A pull_out of -1 means that the row is not compared, as in the Esc cases.
  struct Case {
    const char* what;
    int bar, pull;
    std::vector<std::uint16_t> keys;
    int result, bar_out, pull_out;
    int beeps = 0;
  };
  // The row carries over from one pull-down to the next and is cut to the shorter one: five Downs
  // reach row 5 of File, and Right then lands on row 1 of Exit.
  const Case cases[] = {
      {"Enter opens the pull-down, Enter chooses", 0, 0, {kEnter, kEnter}, 13, 0, 0},
      {"Down opens it too", 0, 0, {kDown, kDown, kEnter}, 13, 0, 1},
      {"F opens File", 0, 0, {letter('f'), kDown, kDown, kEnter}, 13, 1, 2},
      {"x opens Exit", 0, 0, {letter('x'), kEnter}, 13, 2, 0},
      {"Right along the bar", 0, 0, {kRight, kRight, kEnter, kEnter}, 13, 2, 0},
      {"Left from the first wraps to the last", 0, 0, {kLeft, kEnter, kDown, kEnter}, 13, 3, 1},
      {"Right from the last wraps to the first", 3, 0, {kRight, kEnter, kEnter}, 13, 0, 0},
      {"Home", 2, 0, {kHome, kEnter, kEnter}, 13, 0, 0},
      {"End", 0, 0, {kEnd, kEnter, kEnter}, 13, 3, 0},
      {"Esc on the bar", 1, 0, {kEsc}, 27, 1, -1},
      {"a letter no item begins with", 0, 0, {letter('q'), kEsc}, 27, 0, -1, 1},
      {"an extended key without a meaning", 0, 0, {kPgDn, kEsc}, 27, 0, -1, 1},
      {"reopened at its item", 1, 3, {kEnter}, 13, 1, 2},
      {"Up on the first item goes back to the bar", 1, 1, {kUp, kRight, kEnter, kEnter}, 13, 2, 0},
      {"Up further down moves the bar", 1, 1, {kDown, kDown, kUp, kEnter}, 13, 1, 1},
      {"Right: the next pull-down at the same row", 1, 1, {kDown, kRight, kEnter}, 13, 2, 1},
      {"... or its last row when it is shorter", 1, 1, {kDown, kDown, kDown, kDown, kDown, kRight, kEnter}, 13, 2, 1},
      {"Left: the previous pull-down", 1, 7, {kLeft, kEnter}, 13, 0, 3},
      {"Left and Right wrap", 0, 1, {kLeft, kLeft, kRight, kEnter}, 13, 3, 0},
      {"Esc in a pull-down leaves the whole menu", 1, 1, {kDown, kEsc}, 27, 1, -1},
      {"a hot letter in a pull-down", 1, 1, {letter('n')}, 13, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WidgetRig rig;
    for (std::uint16_t word : c.keys) rig.keys.key(word);
    rig.screen.gotoCell(9, 30);
    int bar = c.bar, pull = c.pull;
    try {
      EXPECT_EQ(runMenuBar(rig, bar, pull), c.result);
    } catch (const test::ScriptExhausted& e) {
      // The menu wanted more keys than the case supplies, so the screen it stopped at is reported
      // and the remaining cases still run.
      ADD_FAILURE() << "waits for a key:\n" << e.screen;
      continue;
    }
    EXPECT_EQ(bar, c.bar_out);
    if (c.pull_out >= 0) {
      EXPECT_EQ(pull, c.pull_out);
    }
    EXPECT_EQ(rig.beeps, c.beeps);
    // A key left over would mean that the menu returned too early.
    EXPECT_TRUE(rig.keys.empty());
    // The cursor goes back where it was, and the bar is drawn plain again.
    EXPECT_EQ(rig.screen.cursorRow(), 9);
    EXPECT_EQ(rig.screen.cursorColumn(), 30);
    EXPECT_EQ(rig.image().attribute(0, 14), rig.colors.attribute(ColorArea::MenuBar) | 8);
  }
}

TEST(MenuBar, PullDownGolden) {
  WidgetRig rig;
  rig.drawBackground();
  rig.menus.DrawMenuBar(sample_menus::kBar);
  const ScreenImage before = rig.image();
  rig.keys.key(letter('f')).key(kDown).key(kDown).key(kEsc);
  int bar = 0, pull = 0;
  EXPECT_EQ(runMenuBar(rig, bar, pull), key::kEsc);
  // The display still holds what it was sent at the last key wait, the open pull-down, while the
  // rig's own image already has the covered cells back.
  expectScreen(rig.shownDump(), "menu_bar_pull_down");
  EXPECT_EQ(rig.image(), before);
}

TEST(MenuBar, BarItemSelectedGolden) {
  WidgetRig rig;
  rig.drawBackground();
  rig.keys.key(kRight).key(kEsc);
  int bar = 0, pull = 0;
  EXPECT_EQ(runMenuBar(rig, bar, pull), key::kEsc);
  expectScreen(rig.shownDump(), "menu_bar_selected");
}

TEST(MenuBar, PullDownThatCannotOpen) {
  WidgetRig rig;
  rig.allocation.failAllocation(1);
  // With pull at 1 the pull-down is opened without a key, so the empty script is not reached
  // before the failure is returned.
  int bar = 1, pull = 1;
  EXPECT_EQ(runMenuBar(rig, bar, pull), -1);
}

}  // namespace
}  // namespace tarvik::tui_test

/*
 * Exercises the pick list, a framed menu whose bar is moved by scripted keys, through its size,
 * key handling, flash, reuse and help key hand-over. PickList takes the starting index in choice,
 * writes the final index back there and returns the code of the key that ended it. A caller that
 * passes a Portal handle keeps the list on the screen and has to close it; without one the list is
 * removed on return. As the display keeps the last picture sent to it, a removed list can still be
 * measured there, while hooks look at the live screen during a call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "colors/colour_lists.h"
#include "library/exchange_lists.h"
#include "music/conductor_lists.h"
#include "tui/widget_rig.h"

namespace tarvik::tui_test {
namespace {

using namespace test::keys;
using namespace widget_keys;

// Read from the rig's colour table, so expectations follow the configured colour instead of a
// fixed number.
std::uint8_t pullDown(const WidgetRig& rig) { return rig.colors.attribute(ColorArea::PullDownMenus); }

// The corners of the framed rectangle on the shown screen, found from the
// top left one.
struct Box {
  // Inclusive coordinates; -1 marks an edge that was not found.
  int top = -1, left = -1, bottom = -1, right = -1;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

// Takes the first top-left corner in reading order, then the nearest matching corners along the
// top and left edges. It can be given the shown screen or live video memory, which matters for
// checks made while a list is open.
Box findBox(const ScreenImage& image) {
  Box box;
  for (int r = 0; r < 25 && box.top < 0; ++r) {
    for (int c = 0; c < 80; ++c) {
      if (image.character(r, c) == 218) {
        box.top = r;
        box.left = c;
        break;
      }
    }
  }
  if (box.top < 0) return box;
  for (int c = box.left + 1; c < 80; ++c) {
    if (image.character(box.top, c) == 191) {
      box.right = c;
      break;
    }
  }
  for (int r = box.top + 1; r < 25; ++r) {
    if (image.character(r, box.left) == 192) {
      box.bottom = r;
      break;
    }
  }
  return box;
}

TEST(PickList, SelectTempoGolden) {
  WidgetRig rig;
  rig.drawBackground();
  rig.keys.key(kDown).key(kDown).key(kEnter);
  // Indexes count from zero, so two Downs from 5 end on 7.
  int choice = 5;
  EXPECT_EQ(rig.pick_lists.PickList(pick_lists::kSelectTempo, choice), key::kEnter);
  EXPECT_EQ(choice, 7);
  expectScreen(rig.shownDump(), "menu_pick_list");
  // Chosen with Enter: no flash.
  EXPECT_TRUE(std::find(rig.delays.begin(), rig.delays.end(), 16) == rig.delays.end());
}

// Items longer than a 30-wide list holds, the longest of 29 characters.
constexpr std::array<std::string_view, 9> kLongItems = {
    "Longest item of all here  F12", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Eta", "Theta", "Iota"};

// The width is the longest text plus 5 but at least 30, so the 29-character item gives 34. The
// height is the number of items plus 6, and one more for a second footer: 11 items give 17 rows,
// and 9 items with that footer give 16.
TEST(PickList, Geometry) {
  struct Case {
    PickListUse use;
    int width, height;
  };
  const Case cases[] = {
      // Items and title shorter than 25: 30 wide; 5 items, title, frame, key help.
      {pick_lists::kSelectPitch, 30, 5 + 4 + 2},
      {pick_lists::kSelectTempo, 30, 11 + 4 + 2},
      // The longest item rules; the second footer adds a row.
      {pick_lists::kSelectArea, 30, 9 + 4 + 2 + 1},
      {{"Long Items", kLongItems, 10, 40, ColorArea::AlertBoxes, end_scans::kNone, {}, false}, 29 + 5, 9 + 4 + 2},
  };
  for (const Case& c : cases) {
    WidgetRig rig;
    rig.keys.key(kEsc);
    int choice = 0;
    PortalHandle kept;
    // Passing the handle keeps the list open even after Esc, so it is closed by hand at the end of
    // the loop.
    EXPECT_EQ(rig.pick_lists.PickList(c.use, choice, &kept), key::kEsc);
    const Box box = findBox(rig.display.shown());
    EXPECT_EQ(box.width(), c.width) << c.use.title;
    EXPECT_EQ(box.height(), c.height) << c.use.title;
    // Centred on the use's row and column.
    EXPECT_EQ(box.top, c.use.row - c.height / 2) << c.use.title;
    EXPECT_EQ(box.left, c.use.column - c.width / 2) << c.use.title;
    rig.portals.closePortal(kept);
  }
}

// One row per rule. The choice is written back on Esc and end keys too, not just on Enter. A start
// past the end is pulled back to the last item, index 10, and the bar stops at both ends instead
// of wrapping.
TEST(PickList, KeyTable) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> keys;
    int start;
    int result;
    int choice;
    int beeps = 0;
    // Scan codes, one per character, of extra keys that may end the list. In the rows below, H
    // lets Up end it, but only from the first item: from index 2 the same key still moves the bar
    // to 1.
    std::string end_scans = {};
  };
  // The J matches no item and beeps; the lower-case k then picks index 9 at once, without Enter.
  const std::uint16_t kJ = test::ScriptedKeys::keyWordFor('J');
  const std::uint16_t kK = test::ScriptedKeys::keyWordFor('k');
  const std::uint16_t kHash = test::ScriptedKeys::keyWordFor('#');
  const Case cases[] = {
      {"Enter takes the bar's item", {kEnter}, 3, key::kEnter, 3},
      {"Esc names the bar's item", {kDown, kEsc}, 3, key::kEsc, 4},
      {"Down", {kDown, kDown, kEnter}, 0, key::kEnter, 2},
      {"Down stops on the last", {kDown, kEnter}, 10, key::kEnter, 10},
      {"Up", {kUp, kEnter}, 4, key::kEnter, 3},
      {"Up on the first item goes nowhere", {kUp, kEnter}, 0, key::kEnter, 0},
      {"Up on the first item ends where the caller asks", {kUp}, 0, key::kUp, 0, 0, "H"},
      {"Up elsewhere moves even then", {kUp, kEnter}, 2, key::kEnter, 1, 0, "H"},
      {"Home", {kHome, kEnter}, 6, key::kEnter, 0},
      {"PgUp", {kPgUp, kEnter}, 6, key::kEnter, 0},
      {"End", {kEnd, kEnter}, 2, key::kEnter, 10},
      {"PgDn", {kPgDn, kEnter}, 2, key::kEnter, 10},
      {"a start beyond the list", {kEnter}, 40, key::kEnter, 10},
      {"no J in the tempo list", {kJ, kK}, 0, key::kEnter, 9, 1},
      {"a lower-case letter", {kK}, 0, key::kEnter, 9},
      {"any other character beeps", {kHash, kEnter}, 1, key::kEnter, 1, 1},
      {"an extended key not asked for beeps", {kLeft, kF3, kEnter}, 1, key::kEnter, 1, 2},
      {"an end scan key", {kDown, kF3}, 1, key::kF3, 2, 0, "\x3D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WidgetRig rig;
    for (std::uint16_t word : c.keys) rig.keys.key(word);
    int choice = c.start;
    EXPECT_EQ(rig.pick_lists.PickList({.title = "Select Tempo",
                                       .items = menu_items::kTempo,
                                       .attribute = pullDown(rig),
                                       .endScanKeys = c.end_scans},
                                      choice),
              c.result);
    EXPECT_EQ(choice, c.choice);
    EXPECT_EQ(rig.beeps, c.beeps);
    // Keys left over would mean the list ended too early, so this checks that it read exactly the
    // scripted ones.
    EXPECT_TRUE(rig.keys.empty());
    // The active flag must be cleared on each way out, because the hot key dispatcher uses it to
    // decide whether help keys are its own.
    EXPECT_FALSE(rig.pick_lists.listActive());
  }
}

TEST(PickList, ChosenItemFlashes) {
  // A list started by choosing reads no key (the script is empty: a wait
  // would fail the test).
  WidgetRig rig;
  rig.drawBackground();
  const ScreenImage background = rig.image();
  int choice = 2;
  EXPECT_EQ(rig.pick_lists.PickList(pick_lists::kSelectPitch, choice, nullptr, PickStart::ChooseAtOnce), key::kEnter);
  EXPECT_EQ(choice, 2);
  // The list has five items, so 40 is clamped to index 4 before it is chosen and flashed.
  choice = 40;
  EXPECT_EQ(rig.pick_lists.PickList(pick_lists::kSelectPitch, choice, nullptr, PickStart::ChooseAtOnce), key::kEnter);
  EXPECT_EQ(choice, 4) << "a choice past the list takes the last item";
  EXPECT_EQ(rig.delays.back(), 16);
  EXPECT_EQ(rig.image(), background);

  // Typing a hot letter flashes too; the flash inverts the chosen row.
  WidgetRig typed;
  typed.keys.text("t");
  choice = 0;
  bool inverted = false;
  // The inverted row exists only during the pause, so it has to be examined from inside the hook.
  // Pauses of other lengths are skipped, as they would overwrite the finding.
  typed.hooks.delay = [&](int length) {
    if (length != 16) return;
    const Box box = findBox(typed.video.memory());
    // The first item lies three rows below the top of the frame, and the expected item has index
    // 3, so its row is top + 6.
    const int tenor_row = box.top + 3 + 3;
    inverted = typed.image().attribute(tenor_row, box.left + 2) == invertAttribute(pullDown(typed));
  };
  EXPECT_EQ(typed.pick_lists.PickList(pick_lists::kSelectPitch, choice), key::kEnter);
  EXPECT_EQ(choice, 3);
  EXPECT_TRUE(inverted);
}

// Two Downs wait before the list opens and Enter is scripted separately. Kept, they move the bar
// from 0 to 2; flushed, the bar is still on 0 when Enter arrives.
TEST(PickList, FlushFlagDropsKeysTypedBefore) {
  for (bool flush : {false, true}) {
    WidgetRig rig;
    rig.typeAhead({kDown, kDown});
    rig.keys.key(kEnter);
    int choice = 0;
    EXPECT_EQ(rig.pick_lists.PickList(
                  {.items = menu_items::kPitch, .attribute = pullDown(rig), .flushKeys = flush}, choice),
              key::kEnter);
    EXPECT_EQ(choice, flush ? 0 : 2) << flush;
  }
}

TEST(PickList, KeptListStaysAndComesBack) {
  WidgetRig rig;
  rig.drawBackground();
  const ScreenImage background = rig.image();
  PortalHandle kept;
  int choice = 0;
  rig.keys.key(kDown).key(kDown).key(kF3);
  EXPECT_EQ(rig.pick_lists.PickList(pick_lists::kConductorFunctions, choice, &kept), key::kF3);
  EXPECT_EQ(choice, 2);
  ASSERT_NE(kept, nullptr);
  expectScreen(rig.dump(), "menu_kept_list");

  // The same Portal again: nothing is drawn anew, the bar comes back where
  // the list was left, and the frame lights up while it has the keyboard.
  const std::uint64_t allocations = rig.allocation.allocationsAsked();
  const Portal* portal = kept.get();
  rig.keys.key(kDown);
  rig.keys.key(kEnter);
  EXPECT_EQ(rig.pick_lists.PickList(pick_lists::kConductorFunctions, choice, &kept), key::kEnter);
  EXPECT_EQ(choice, 3);
  EXPECT_EQ(kept.get(), portal);
  EXPECT_EQ(rig.allocation.allocationsAsked(), allocations);
  // The shown picture dates from the last key wait, when the list had the keyboard and a bright
  // frame. The live screen on the next line already has the plain frame, because the list gave up
  // the keyboard on return.
  EXPECT_EQ(rig.display.shown().attribute(kept->top, kept->left), pullDown(rig) | 8);
  EXPECT_EQ(rig.image().attribute(kept->top, kept->left), pullDown(rig));
  // Only the last choice carries the mark.
  const int mark_column = kept->left + 2;
  // The two caller words hold the first and last item rows of the list. Checking all of them
  // catches a mark left behind on index 2, where the first call ended.
  for (int row = kept->callerWord1; row <= kept->callerWord2; ++row) {
    EXPECT_EQ(rig.image().character(row, mark_column), row == kept->callerWord1 + 3 ? '>' : ' ') << row;
  }
  rig.portals.closePortal(kept);
  EXPECT_EQ(rig.image(), background);
}

TEST(PickList, HelpKeysGoToTheDispatcherWithTheListAside) {
  for (std::uint16_t help_key : {kF1, kAltH}) {
    WidgetRig rig;
    // The dispatcher is offered every waiting key; it leaves F1 and Alt-H
    // alone while a list is active, and takes them when the list hands them
    // over.
    std::vector<std::uint16_t> taken;
    std::vector<bool> active_when_offered;
    bool marked = false, dimmed = false;
    rig.hooks.hotKey = [&](int character, int scan) {
      // Lets Down and Enter pass unrecorded, so the lists below hold offers of the help key alone.
      if (character != 0 || (scan != 59 && scan != 35)) return false;
      active_when_offered.push_back(rig.pick_lists.listActive());
      // Refusing the first offer leaves the key waiting. The list then steps aside and has it
      // offered again, this time with the active flag off.
      if (rig.pick_lists.listActive()) return false;
      const Box box = findBox(rig.video.memory());
      // Down has moved the bar to index 1, so that row must carry the mark while the list is
      // aside, and the frame must have lost its bright bit.
      marked = rig.image().character(box.top + 3 + 1, box.left + 2) == '>';
      dimmed = rig.image().attribute(box.top, box.left) == pullDown(rig);
      // The dispatcher removes the key itself before returning true. Recording what it read shows
      // that it got the help key and left Enter for the list.
      taken.push_back(rig.input.readKeyNoWait());
      return true;
    };
    // Typed ahead together: the dispatcher must take the help key, not the
    // Enter behind it.
    rig.typeAhead({kDown, help_key, kEnter});
    int choice = 0;
    EXPECT_EQ(rig.pick_lists.PickList(pick_lists::kSelectPitch, choice), key::kEnter);
    EXPECT_EQ(choice, 1);
    EXPECT_EQ(taken, std::vector<std::uint16_t>{help_key});
    EXPECT_EQ(active_when_offered, (std::vector<bool>{true, false}));
    EXPECT_TRUE(marked);
    EXPECT_TRUE(dimmed);
  }
}

// An unclaimed F1 must neither beep like other unknown extended keys nor move the bar, so Enter
// still takes index 1.
TEST(PickList, HelpKeyNobodyTakesIsDropped) {
  WidgetRig rig;
  rig.keys.key(kF1).key(kEnter);
  int choice = 1;
  EXPECT_EQ(rig.pick_lists.PickList(pick_lists::kSelectVersion, choice), key::kEnter);
  EXPECT_EQ(choice, 1);
  EXPECT_EQ(rig.beeps, 0);
}

TEST(PickList, NoPortalNoList) {
  WidgetRig rig;
  rig.drawBackground();
  const ScreenImage background = rig.image();
  rig.allocation.failAllocation(1);
  int choice = 0;
  // A result of its own separates a list that could not open from one ended by a key. No key is
  // scripted, so the call must return without waiting.
  EXPECT_EQ(rig.pick_lists.PickList(pick_lists::kSelectPitch, choice), kPickListNoPortal);
  EXPECT_EQ(rig.image(), background);
}

TEST(PickList, PullDownJunctions) {
  WidgetRig rig;
  rig.keys.key(kEsc);
  int choice = 0;
  rig.pick_lists.PickList({.row = 1,
                           .column = 12,
                           .centred = false,
                           .items = sample_menus::kFile,
                           .attribute = pullDown(rig),
                           .pullDown = true,
                           .pullDownWidth = 4,
                           .endScanKeys = "HKM"},
                          choice);
  const ScreenImage& shown = rig.display.shown();
  EXPECT_EQ(shown.character(1, 12), 218);
  // The junctions enclose the pull-down width: with the list at column 12 and a width of 4, they
  // stand at 13 and 18, leaving columns 14 to 17 between them.
  EXPECT_EQ(shown.character(1, 13), 193);
  EXPECT_EQ(shown.character(1, 18), 193);
  EXPECT_EQ(shown.character(1, 14), 196);
  // Not centred: the list starts at the row and column given.
  EXPECT_EQ(findBox(shown).left, 12);
}

}  // namespace
}  // namespace tarvik::tui_test

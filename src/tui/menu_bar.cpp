/*
 * Draws the menu bar on the top screen row and runs the selection on it and in its pull-downs
 * until a choice or Esc. drawBar paints the row for both public calls, and itemColumn repeats its
 * column sums so that marks and pull-downs land on the painted text. MenuBar loops between two
 * states, told apart by pull_index: a bar item selected with no pull-down, read key by key here,
 * and an open pull-down, handed to PickList. The caller's two indexes carry the position in and
 * out.
 */
#include "tui/menu_bar.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/ascii.h"
#include "tui/area_attributes.h"
#include "tui/keyboard_input.h"
#include "tui/pick_list.h"
#include "tui/portal.h"
#include "tui/screen_driver.h"
#include "tui/tui_hooks.h"

namespace tarvik {
namespace {

constexpr int kBarRow = 0;
constexpr int kFirstItemColumn = 2;
// Wide enough for the right mark of one item and the left mark of the next, so marks never
// overwrite item text.
constexpr int kItemGap = 2;
// The hint ends one column short of the right edge.
constexpr int kHintColumn = ScreenDriver::kColumns - 1 - static_cast<int>(Menus::kHotKeysHint.size());
constexpr std::uint8_t kBarMark = 179;

// What a key does while an item of the bar itself is selected.
enum class BarMove { Open, Next, Previous, First, Last, Leave };

struct BarKey {
  int code;
  BarMove move;
};

// Looked up before letters are tried; a key not listed here is either a letter or a beep.
constexpr std::array<BarKey, 7> kBarKeys = {{
    {key::kEnter, BarMove::Open},
    {key::kDown, BarMove::Open},
    {key::kRight, BarMove::Next},
    {key::kLeft, BarMove::Previous},
    {key::kHome, BarMove::First},
    {key::kEnd, BarMove::Last},
    {key::kEsc, BarMove::Leave},
}};

int length(std::string_view text) { return static_cast<int>(text.size()); }

char upperCase(int ch) { return ascii::upper(static_cast<char>(ch)); }

// The first item beginning with `letter`, or -1.
int itemStartingWith(ItemList items, char letter) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].empty() && items[i].front() == letter) return static_cast<int>(i);
  }
  return -1;
}

// The bar item a typed letter opens: the first beginning with it, else the
// first holding it anywhere (x opens Exit), else -1.
int barItemFor(ItemList items, char letter) {
  // Digits, signs and extended characters stop here, so they cannot match inside an item's text.
  if (letter < 'A' || letter > 'Z') return -1;
  const int starting = itemStartingWith(items, letter);
  if (starting >= 0) return starting;
  for (std::size_t i = 0; i < items.size(); ++i) {
    for (char c : items[i]) {
      if (upperCase(static_cast<unsigned char>(c)) == letter) return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace

Menus::Menus(ScreenDriver& screen, Portals& portals, KeyboardInput& input, const AreaAttributes& colors,
             const TuiHooks& hooks, PickLists& pick_lists)
    : screen_(screen), portals_(portals), input_(input), colors_(colors), hooks_(hooks), pick_lists_(pick_lists) {}

// Must advance exactly as drawBar does. For items 4 and 5 long, index 2 gives 2 + 4 + 2 + 5 + 2 =
// 15.
int Menus::itemColumn(ItemList items, int index) {
  int column = kFirstItemColumn;
  for (int i = 0; i < index && i < static_cast<int>(items.size()); ++i) {
    column += length(items[static_cast<std::size_t>(i)]) + kItemGap;
  }
  return column;
}

// Returns the text column of the open item, or 0 when none is open; `open` -1 matches no item.
// `plain` leaves out the bright initials, which show that letters select from the bar.
int Menus::drawBar(ItemList items, int open, bool plain) {
  const std::uint8_t bar = colors_.attribute(ColorArea::MenuBar);
  const std::uint8_t pull_down = colors_.attribute(ColorArea::PullDownMenus);
  const CursorGuard kept_cursor(screen_);
  screen_.gotoCell(kBarRow, 0);
  screen_.putRun(' ', bar, ScreenDriver::kColumns);
  int column = kFirstItemColumn;
  int open_column = 0;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    const std::string_view item = items[static_cast<std::size_t>(i)];
    if (i == open) {
      screen_.gotoCell(kBarRow, column - 1);
      screen_.putCell(kBarMark, pull_down | kBrightBit);
      screen_.gotoCell(kBarRow, column + length(item));
      screen_.putCell(kBarMark, pull_down | kBrightBit);
      screen_.gotoCell(kBarRow, column);
      // The blanks lay down the pull-down attribute, since putText is given none.
      screen_.putRun(' ', pull_down, length(item));
      screen_.putText(item);
      open_column = column;
    } else if (plain || item.empty()) {
      screen_.gotoCell(kBarRow, column);
      screen_.putText(item);
    } else {
      screen_.gotoCell(kBarRow, column);
      screen_.putCell(static_cast<std::uint8_t>(item.front()), bar | kBrightBit);
      screen_.gotoCell(kBarRow, column + 1);
      screen_.putText(item.substr(1));
    }
    column += length(item) + kItemGap;
  }
  // `column` is already one gap past the last item, so the hint appears only with at least four
  // blank columns before it.
  if (column + kItemGap <= kHintColumn) {
    screen_.gotoCell(kBarRow, kHintColumn);
    screen_.putText(kHotKeysHint);
  }
  return open_column;
}

// Letter 0 draws the idle bar; another letter shows its item open and the rest plain, or all plain
// if no item begins with it.
int Menus::DrawMenuBar(ItemList items, char letter) {
  if (letter == 0) return drawBar(items, -1, false);
  return drawBar(items, itemStartingWith(items, letter), true);
}

// On entry pull_index 0 or less starts on the bar, and n above 0 opens the pull-down at entry n -
// 1. After Enter it holds the entry counted from 0, without that shift.
int Menus::MenuBar(ItemList items, int& bar_index, int& pull_index, std::span<const ItemList> pull_downs) {
  const int entry_row = screen_.cursorRow();
  const int entry_column = screen_.cursorColumn();
  const auto leave = [&](int result) {
    screen_.gotoCell(entry_row, entry_column);
    return result;
  };
  // An item without a pull-down is dropped, so bar_index is valid for both lists.
  const int count = std::min({static_cast<int>(items.size()), static_cast<int>(pull_downs.size()), kMaxBarItems});
  if (count == 0) return key::kEsc;
  const ItemList bar_items = items.first(static_cast<std::size_t>(count));
  const std::uint8_t pull_down = colors_.attribute(ColorArea::PullDownMenus);
  bar_index = std::clamp(bar_index, 0, count - 1);
  drawBar(bar_items, -1, false);

  for (;;) {
    if (pull_index <= 0) {
      // The bar item alone is selected, between two marks.
      const std::string_view item = bar_items[static_cast<std::size_t>(bar_index)];
      const int column = itemColumn(bar_items, bar_index);
      const int right = column + length(item);
      std::array<std::uint8_t, 2 * (ScreenDriver::kColumns + 2)> saved{};
      portals_.saveRect(kBarRow, column - 1, kBarRow, right, saved);
      screen_.gotoCell(kBarRow, column - 1);
      screen_.putCell(kBarMark, pull_down | kBrightBit);
      screen_.gotoCell(kBarRow, right);
      screen_.putCell(kBarMark, pull_down | kBrightBit);
      portals_.recolourRect(kBarRow, column, kBarRow, right - 1, pull_down);
      const int code = input_.getKey(2);
      // Taken off before the key acts, so the next selection starts from an unmarked bar.
      portals_.restoreRect(kBarRow, column - 1, kBarRow, right, saved);

      const auto bar_key =
          std::find_if(kBarKeys.begin(), kBarKeys.end(), [code](const BarKey& k) { return k.code == code; });
      if (bar_key == kBarKeys.end()) {
        // Codes from kExtended up are not characters and must not be cut down to a letter.
        const int found = code < key::kExtended ? barItemFor(bar_items, upperCase(code)) : -1;
        if (found < 0) {
          hooks_.Beep();
          continue;
        }
        bar_index = found;
      } else {
        switch (bar_key->move) {
          case BarMove::Open:
            break;
          case BarMove::Next:
            bar_index = (bar_index + 1) % count;
            continue;
          case BarMove::Previous:
            // Adding count - 1 steps back without a negative remainder: with 4 items, 0 goes to 3.
            bar_index = (bar_index + count - 1) % count;
            continue;
          case BarMove::First:
            bar_index = 0;
            continue;
          case BarMove::Last:
            bar_index = count - 1;
            continue;
          case BarMove::Leave:
            return leave(key::kEsc);
        }
      }
    }

    // The pull-down hangs from its bar item, its junctions under the marks.
    if (pull_index > 0) --pull_index;
    // PickList works on a copy, so an ending other than Enter, Up, Left or Right leaves pull_index
    // at the entry the pull-down opened on.
    int choice = pull_index;
    const int column = drawBar(bar_items, bar_index, true);
    const int item_length = length(bar_items[static_cast<std::size_t>(bar_index)]);
    // A single frame with the junctions under the bar's marks.
    const int result = pick_lists_.PickList({.row = kBarRow + 1,
                                             .column = column - 2,
                                             .centred = false,
                                             .items = pull_downs[static_cast<std::size_t>(bar_index)],
                                             .attribute = pull_down,
                                             .pullDown = true,
                                             .pullDownWidth = item_length,
                                             .endScanKeys = end_scans::kPullDownMoves},
                                            choice);
    drawBar(bar_items, -1, false);
    switch (result) {
      case key::kUp:
        pull_index = 0;
        break;
      case key::kRight:
        // Staying above 0 skips the bar state, so the neighbour opens at once on the same entry:
        // choice 2 becomes 3 and is taken back to 2 above.
        pull_index = choice + 1;
        bar_index = (bar_index + 1) % count;
        break;
      case key::kLeft:
        pull_index = choice + 1;
        bar_index = (bar_index + count - 1) % count;
        break;
      case key::kEnter:
        pull_index = choice;
        return leave(key::kEnter);
      default:
        // Esc closes the whole menu; a pull-down that could not be shown
        // ends it too.
        return leave(result);
    }
  }
}

}  // namespace tarvik

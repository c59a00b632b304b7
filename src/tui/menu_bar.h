#pragma once

#include <span>

#include "tui/menu_catalogue.h"

namespace tarvik {

class AreaAttributes;
class KeyboardInput;
class PickLists;
class Portals;
class ScreenDriver;
struct TuiHooks;

// The Menu Bar on screen row 0 and the Pull Down Menus that hang from it.
class Menus {
 public:
  static constexpr int kMaxBarItems = 8;
  static constexpr std::string_view kHotKeysHint = "Press <Alt>H for Hot Keys";

  Menus(ScreenDriver& screen, Portals& portals, KeyboardInput& input, const AreaAttributes& colors,
        const TuiHooks& hooks, PickLists& pick_lists);

  // Draws the bar; with a letter, the first item beginning with it is shown
  // open (its column is the result; 0 when letter is 0 or no item matches).
  int DrawMenuBar(ItemList items, char letter = 0);
  // Runs the bar and its pull-downs (one item list per bar item). Returns 13
  // when a pull-down item was chosen, bar_index and pull_index (from 0)
  // naming it; 27 after Esc; -1 when a pull-down could not be shown. A
  // pull_index above 0 on entry reopens bar_index's pull-down with item
  // pull_index - 1 under the bar; 0 starts on the bar itself.
  int MenuBar(ItemList items, int& bar_index, int& pull_index, std::span<const ItemList> pull_downs);

  // Where bar item `index` starts.
  static int itemColumn(ItemList items, int index);

 private:
  // The bar with item `open` (or none, -1) shown open and the others plain
  // or with bright hot letters; returns the open item's column (0: none).
  int drawBar(ItemList items, int open, bool plain);

  ScreenDriver& screen_;
  Portals& portals_;
  KeyboardInput& input_;
  const AreaAttributes& colors_;
  const TuiHooks& hooks_;
  PickLists& pick_lists_;
};

}  // namespace tarvik

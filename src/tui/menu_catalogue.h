#pragma once

#include <array>
#include <span>
#include <string_view>

#include "tui/color_area.h"
#include "tui/keyboard_input.h"

namespace tarvik {

// A list of fixed texts to choose from. Each item's first character is its
// hot letter, so every item begins with a capital letter or a digit.
using ItemList = std::span<const std::string_view>;

// The lists the text screen itself shows. Every other list stands with the
// layer that acts on it (the Conductor's in music/, the colour areas in
// colors/, import and export in library/, the Hot Keys Menu in shell/), and
// the Menu Bar's items with the commands they run, in the main loop.
namespace menu_items {

inline constexpr std::array<std::string_view, 2> kNoYes = {"NO", "YES"};

}  // namespace menu_items

// Extended keys that end a pick list, as their scan codes.
namespace end_scans {
inline constexpr std::string_view kNone{};
inline constexpr std::string_view kF2 = key::ScanText<key::scan::kF2>::kText;
inline constexpr std::string_view kF3 = key::ScanText<key::scan::kF3>::kText;
inline constexpr std::string_view kF3F4 = key::ScanText<key::scan::kF3, key::scan::kF4>::kText;
// The moves out of a pull-down.
inline constexpr std::string_view kPullDownMoves =
    key::ScanText<key::scan::kUp, key::scan::kLeft, key::scan::kRight>::kText;
}  // namespace end_scans

// How the program shows one of its centred pick lists (single frame).
struct PickListUse {
  std::string_view title;
  ItemList items;
  int row = 12;
  int column = 40;
  ColorArea area = ColorArea::PullDownMenus;
  std::string_view endScanKeys;
  std::string_view footer2;
  // Whether the list stays on the screen between calls (the caller then
  // passes the same Portal each time and closes it at the end).
  bool keptPortal = false;
};

}  // namespace tarvik

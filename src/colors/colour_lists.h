/*
 * Holds the area labels of the colour selection and the menu description that shows them, as
 * compile-time constants; the description refers to the label array itself.
 */
#pragma once

#include <array>
#include <string_view>

#include "tui/menu_catalogue.h"

namespace tarvik {

// The colour selection's list of the screen's areas.
namespace menu_items {
// Entries 0 to 7 are areas; entry 8 is a command.
inline constexpr std::array<std::string_view, 9> kColourAreas = {
    "Menu Bar",    "Pull Down Menus", "Display of Songs", "Alert Boxes",
    "Input Boxes", "Function Bar",    "Status Line",      "Help (Color of)",
    "View Selected Setup   F4"};
}  // namespace menu_items

namespace pick_lists {
inline constexpr PickListUse kSelectArea = {"Select Area",           menu_items::kColourAreas, 12, 20,
                                            ColorArea::PullDownMenus, end_scans::kF3F4,         "F3=Exit and Save",
                                            true};
}  // namespace pick_lists

}  // namespace tarvik

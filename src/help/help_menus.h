#pragma once

#include "tui/menu_catalogue.h"

namespace tarvik::pick_lists {

// The help menus list the help topics, which the help system owns: it fills
// in the items.
inline constexpr PickListUse kMainHelpMenu = {"Main Help Menu",          {}, 10, 20,
                                              ColorArea::PullDownMenus, end_scans::kNone, {}, true};
inline constexpr PickListUse kAdditionalHelpMenu = {"Additional Help Menu",    {}, 14, 40,
                                                    ColorArea::PullDownMenus, end_scans::kF2, "F2=Main Help Menu",
                                                    false};

}  // namespace tarvik::pick_lists

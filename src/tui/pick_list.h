#pragma once

#include <cstdint>
#include <string_view>

#include "tui/menu_catalogue.h"
#include "tui/portal.h"

namespace tarvik {

class AreaAttributes;
class KeyboardInput;
class ScreenDriver;
struct TuiHooks;

// Pick list flags: the low four bits are the frame style (0: no frame).
namespace pick_flags {
inline constexpr int kStyleMask = 0x0F;
// A Pull Down Menu: junctions in its top edge under the Menu Bar's marks.
inline constexpr int kPullDown = 32;
// Keys typed before the list appeared are thrown away.
inline constexpr int kFlushKeys = 64;
}  // namespace pick_flags

// Results besides key::kEnter, key::kEsc and the extended key codes.
inline constexpr int kPickListNoPortal = -1;

// The one routine by which the user chooses among fixed texts: a framed
// Portal with an optional title, one item per row, a separator and the key
// help, in which the user moves a bar or types an item's hot letter.
class PickLists {
 public:
  PickLists(ScreenDriver& screen, Portals& portals, KeyboardInput& input, const AreaAttributes& colors,
            const TuiHooks& hooks);

  // Returns 13 when an item was chosen (`choice` then holds its index), 27
  // for Esc, 256 + scan code for an extended key listed in end_scan_keys
  // (`choice` holds the item under the bar), or -1 when the Portal cannot be
  // opened. On entry `choice` is the item to put the bar on; -1 - n chooses
  // item n at once without reading a key. An empty title, end_scan_keys or
  // footer2 means none; footer2 shows only with end_scan_keys. With
  // kept_portal the list stays on the screen afterwards, dimmed and with ">"
  // on the last choice, and a later call with the same Portal reuses it;
  // its owner closes it. pull_down_width counts only with kPullDown.
  int PickList(int row, int column, bool centred, int& choice, std::string_view title, ItemList items,
               std::uint8_t attribute, int flags, std::string_view end_scan_keys = {},
               std::string_view footer2 = {}, PortalHandle* kept_portal = nullptr, int pull_down_width = 0);
  // One of the program's centred lists with a single frame; a list that is
  // kept needs its Portal.
  int PickList(const PickListUse& use, int& choice, PortalHandle* kept_portal = nullptr);

  // listActive: set while a pick list waits for keys, so that the Hot Keys
  // dispatcher leaves F1 and Alt-H to it.
  bool listActive() const { return list_active_; }

  static constexpr std::string_view kKeyHelp = "Esc=Cancel  Enter=Select";

 private:
  ScreenDriver& screen_;
  Portals& portals_;
  KeyboardInput& input_;
  const AreaAttributes& colors_;
  const TuiHooks& hooks_;
  bool list_active_ = false;
};

}  // namespace tarvik

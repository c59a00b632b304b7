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

// How a pick list begins: with the bar on the choice, reading keys, or
// with the choice taken at once and no key read (a kept list drawn to stand
// behind what comes next, or answered by the program itself).
enum class PickStart { ReadKeys, ChooseAtOnce };

// What a pick list shows and how it ends, filled by name:
//   PickList({.title = "Select Tempo", .items = kTempo, .attribute = a}, choice)
// Every member has an initialiser, so a call names only what it changes.
struct PickListOptions {
  // The list's centre, or its top left corner when not centred.
  int row = 12;
  int column = 40;
  bool centred = true;
  // Empty: none.
  std::string_view title{};
  ItemList items{};
  std::uint8_t attribute = 0x07;
  // Frame style; kFrameBlank for none.
  int frame = kFrameSingle;
  // A Pull Down Menu: junctions in its top edge under the marks of a Menu
  // Bar item `pullDownWidth` long.
  bool pullDown = false;
  int pullDownWidth = 0;
  // Keys typed before the list appeared are thrown away.
  bool flushKeys = false;
  // Scan codes of the extended keys that end the list besides Enter and
  // Esc; empty: none. footer2 shows only with them.
  std::string_view endScanKeys{};
  std::string_view footer2{};
  // With a Portal the list stays on the screen afterwards, dimmed and with
  // ">" on the last choice, and a later call with the same Portal reuses
  // it; its owner closes it.
  PortalHandle* keptPortal = nullptr;
  PickStart start = PickStart::ReadKeys;
};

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
  // for Esc, 256 + scan code for an extended key listed in endScanKeys
  // (`choice` holds the item under the bar), or -1 when the Portal cannot be
  // opened. On entry `choice` is the item to put the bar on, or the item
  // chosen at once.
  int PickList(const PickListOptions& options, int& choice);
  // One of the program's centred lists with a single frame; a list that is
  // kept needs its Portal.
  int PickList(const PickListUse& use, int& choice, PortalHandle* kept_portal = nullptr,
               PickStart start = PickStart::ReadKeys);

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

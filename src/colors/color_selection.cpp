/*
 * Lets the user assign a colour pair to each screen area, see the result and keep or drop it.
 * SelectColors runs the area list over a working copy, ChooseColor edits one pair of that copy,
 * and ViewSelectedSetup lends the copy to the shared ColorScheme just long enough to draw a sample
 * screen. The scheme takes the new colours for good only when the user leaves with F3, and the
 * question about saving them to disk comes after that. The list of pairs is built on first use and
 * kept in colour_list_ for later choices.
 */
#include "colors/color_selection.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "colors/colour_lists.h"
#include "platform/scope_guard.h"
#include "tui/box_characters.h"
#include "tui/help_topics.h"
#include "tui/menu_catalogue.h"
#include "tui/text_screen.h"

namespace tarvik {
namespace {

constexpr std::string_view kCancelQuestion = "Cancel changes to colors ?";
constexpr std::string_view kStoreQuestion = "Store selected colors ?";
constexpr std::string_view kKeyHelp = "Esc=Cancel  Enter=Select";

// "View Selected Setup   F4", the last item of the area list.
constexpr int kViewItem = kColorAreaCount;

constexpr int kListRows = 7;
constexpr int kCentreRow = 12;
constexpr int kCentreColumn = 40;
// Enter chooses, Esc cancels.
constexpr std::string_view kListEndKeys = "\r\x1b";

// What a monochrome display can show, by name and attribute.
struct MonochromePair {
  std::string_view name;
  std::uint8_t attribute;
};
constexpr std::array<MonochromePair, 3> kMonochromePairs = {{{"Normal", 0x07}, {"Inverse", 0x70}, {"Underline", 0x01}}};

// Packs a pair into one text attribute, background in the high four bits: (1, 7) gives 1 * 16 + 7
// = 0x17. ChooseColor unpacks it the same way.
constexpr std::uint8_t attributeOf(std::uint8_t background, std::uint8_t foreground) {
  return static_cast<std::uint8_t>(background * 16 + foreground);
}

// A text drawn on the screen from (row, column), in the colours already there.
void putAt(ScreenDriver& screen, int row, int column, std::string_view text) {
  screen.gotoCell(row, column);
  screen.putText(text);
}

}  // namespace

ColorSelection::ColorSelection(TextScreen& tui, ColorScheme& colors, HelpTopics& topics, MainScreenRedraw& redraw)
    : tui_(tui), colors_(colors), topics_(topics), redraw_(redraw) {}

// Loops until F3 accepts, Esc cancels or the list finds no room. Edits stay in the working copy,
// so the early returns have nothing to undo in the scheme.
CommandResult ColorSelection::SelectColors() {
  ColorSet working = colors_.colours();
  bool changed = false;
  const HelpTopicGuard topic(topics_, help_topic::kColors);
  PortalHandle list_portal;
  // Covers the early returns; it also runs after the explicit closes below, on the same handle.
  const ScopeGuard close_list([&] { tui_.portals.closePortal(list_portal); });
  int choice = 0;
  for (;;) {
    const int key = tui_.pick_lists.PickList(pick_lists::kSelectArea, choice, &list_portal);
    if (key == key::extended(key::scan::kF3)) break;
    if (key == key::kEsc) {
      // Without a change Esc leaves at once. Any answer but Yes goes back to the list with the
      // edits intact.
      if (changed && tui_.dialogs.AskYesNo(kCancelQuestion, 'Y', ColorArea::AlertBoxes) != Answer::Yes) continue;
      return CommandResult::Cancelled;
    }
    // No room for the list: the colours stay as they were.
    if (key == kPickListNoPortal) return CommandResult::Nothing;
    if (key == key::extended(key::scan::kF4) || (key == key::kEnter && choice == kViewItem)) {
      // The preview redraws the whole screen; the list comes back anew.
      tui_.portals.closePortal(list_portal);
      ViewSelectedSetup(working);
      choice = kViewItem;
      continue;
    }
    // Other keys show the list again. The range check keeps choice a valid index into both working
    // and the area names, since the view item lies one past the last area.
    if (key != key::kEnter || choice < 0 || choice >= kColorAreaCount) continue;
    ColorPair chosen = working[static_cast<std::size_t>(choice)];
    if (ChooseColor(menu_items::kColourAreas[static_cast<std::size_t>(choice)], chosen.background,
                    chosen.foreground)) {
      working[static_cast<std::size_t>(choice)] = chosen;
      changed = true;
    }
  }
  // The list goes before the redraw: closed afterwards, it would put back
  // the old colours under it.
  tui_.portals.closePortal(list_portal);
  // setColours alone leaves the attribute bytes stale, so ApplyColorScheme has to run before the
  // redraw that uses them.
  colors_.setColours(working);
  colors_.ApplyColorScheme();
  redraw_.RedrawMainScreen();
  if (changed && tui_.dialogs.AskYesNo(kStoreQuestion, 'Y', ColorArea::PullDownMenus) == Answer::Yes) {
    // A failure is told there; the new colours stay in use.
    colors_.SaveColors(tui_.dialogs);
  }
  return CommandResult::Nothing;
}

// Offers the pairs for one area and writes to background and foreground only when a different pair
// is picked. False covers a cancelled list, the same pair picked again and a list that could not
// be built, so the caller does not count these as changes.
bool ColorSelection::ChooseColor(std::string_view area_name, std::uint8_t& background, std::uint8_t& foreground) {
  const std::uint8_t in_use = attributeOf(background, foreground);
  if (colour_list_.empty() && !buildColourList()) return false;

  // Starts on the entry for the pair in use; a pair that is not in the list, such as one with
  // equal colours, leaves the start at 0.
  int current = 0;
  for (const TextEntry* entry = colour_list_.head(); entry != nullptr; entry = entry->next) {
    if (entry->colour_modifier == in_use) {
      current = entry->number;
      break;
    }
  }
  // An entry beyond the first seven is placed on the bottom row: number 3 gives row 3, number 20
  // gives row 6.
  ListPosition position{.number = current, .row = std::min(current, kListRows - 1)};

  ListLayout layout;
  layout.row = kCentreRow;
  layout.column = kCentreColumn;
  layout.centred = true;
  layout.rows = kListRows;
  layout.ownColours = true;
  // The title shows the colours in use.
  layout.title = area_name;
  layout.titleAttribute = in_use;
  layout.attribute = colors_.attribute(ColorArea::PullDownMenus);
  layout.frame = kFrameDouble;
  layout.endKeys = kListEndKeys;
  layout.footer = kKeyHelp;
  const BrowseResult<TextEntry> chosen = tui_.browser.BrowseList(layout, colour_list_.headPointer(), position);
  if (chosen.entry == nullptr || chosen.entry->colour_modifier == in_use) return false;
  // Splits the attribute again: 0x17 gives foreground 7 and background 1.
  foreground = static_cast<std::uint8_t>(chosen.entry->colour_modifier & 0x0F);
  background = static_cast<std::uint8_t>(chosen.entry->colour_modifier >> 4);
  return true;
}

// Fills the list with three named attributes on a monochrome screen, else with each pair of
// differing colours, 8 * 7 = 56 entries grouped by background. After one failed append, add does
// nothing more.
bool ColorSelection::buildColourList() {
  bool whole = true;
  const auto add = [&](std::string_view text, std::uint8_t attribute) {
    if (whole && colour_list_.append(text, attribute) == nullptr) whole = false;
  };
  if (tui_.screen.monochrome()) {
    for (const MonochromePair& pair : kMonochromePairs) add(pair.name, pair.attribute);
  } else {
    for (std::uint8_t background = 0; background < kColorNames.size(); ++background) {
      for (std::uint8_t foreground = 0; foreground < kColorNames.size(); ++foreground) {
        if (foreground == background) continue;
        add(std::string(kColorNames[foreground]) + " on " + kColorNames[background],
            attributeOf(background, foreground));
      }
    }
  }
  // A list with pairs missing would offer less than the display can show;
  // the next choice tries again.
  if (!whole) colour_list_.clear();
  return whole;
}

// Shows the given colours on a sample screen and puts the scheme back. The inner block matters:
// its guards close the message and then restore the colours before the last redraw, which
// therefore paints the old ones.
void ColorSelection::ViewSelectedSetup(const ColorSet& colours) {
  {
    // A copy, not a reference: setColours below overwrites what colours() refers to.
    const ColorSet current = colors_.colours();
    const ScopeGuard restore([&] {
      colors_.setColours(current);
      colors_.ApplyColorScheme();
    });
    colors_.setColours(colours);
    colors_.ApplyColorScheme();
    redraw_.RedrawMainScreen();
    {
      const HiddenCursor hidden(tui_.screen);
      ScreenDriver& screen = tui_.screen;
      drawExampleBox(1, 2, 8, 32, colors_.attribute(ColorArea::PullDownMenus), "Example Menu");
      putAt(screen, 4, 5, "Pull Down");
      putAt(screen, 5, 5, "Menu Color");
      // Drawn second, so it covers the lower right part of the menu box where the two overlap.
      drawExampleBox(5, 16, 12, 47, colors_.attribute(ColorArea::InputBoxes), "Example Input Box");
      putAt(screen, 8, 19, "Enter color of input box:");
      putAt(screen, 9, 19, "[           ]");
    }
    Dialogs& dialogs = tui_.dialogs;
    const int message = dialogs.ShowMessage("Help displayed in this color.", ColorArea::Help, 9, 60);
    const ScopeGuard close_message([&] { dialogs.CloseMessage(message); });
    dialogs.AlertBox("Example Alert Box.");
  }
  redraw_.RedrawMainScreen();
}

void ColorSelection::drawExampleBox(int top, int left, int bottom, int right, std::uint8_t attribute,
                                    std::string_view title) {
  Portals& portals = tui_.portals;
  ScreenDriver& screen = tui_.screen;
  // The fill comes first because putAt writes in the colours already on the screen.
  portals.fillRect(top, left, bottom, right, attribute);
  portals.drawFrame(top, left, bottom, right, kFrameSingle);
  // Centres the title: between columns 2 and 32, "Example Menu" (12 characters) starts at 17 - 6 =
  // 11.
  putAt(screen, top + 1, (left + right) / 2 - static_cast<int>(title.size()) / 2, title);
  const int separator = bottom - 2;
  screen.gotoCell(separator, left);
  screen.putCell(box::kSingleLeftJunction, attribute);
  screen.gotoCell(separator, left + 1);
  // The run fills only the columns between the two junctions: from 2 to 32 that is 29 cells,
  // columns 3 to 31.
  screen.putRun(box::kHorizontal, attribute, right - left - 1);
  screen.gotoCell(separator, right);
  screen.putCell(box::kSingleRightJunction, attribute);
  putAt(screen, bottom - 1, left + 3, kKeyHelp);
}

}  // namespace tarvik

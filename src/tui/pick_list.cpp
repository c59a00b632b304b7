/*
 * Shows fixed texts one per row in a pop-up window and lets the user pick one with a bar or a hot
 * letter. The positions are worked out first, or taken back from the Portal an earlier call kept;
 * a new window is drawn inside the drawing bracket and then shown. A key loop runs until it has a
 * result code, after which the window is closed or left dimmed for its owner. The bar exists only
 * as inverted cells on the screen, so each inversion has to be undone before the bar moves.
 */
#include "tui/pick_list.h"

#include <algorithm>
#include <array>

#include "platform/ascii.h"
#include "tui/area_attributes.h"
#include "tui/box_characters.h"
#include "tui/keyboard_input.h"
#include "tui/screen_driver.h"
#include "tui/tui_hooks.h"

namespace tarvik {
namespace {

// Leaves room for the key help, which is 24 characters long and takes no part in the width
// calculation.
constexpr int kMinimumWidth = 25;
// The flash of a chosen item lasts a sixteenth note.
constexpr int kFlashLength = 16;

constexpr std::uint8_t kMark = '>';

// What the extended keys do in a list.
enum class Move { ToFirst, ToLast, Up, Down, Help };

struct MoveKey {
  int scan;
  Move move;
};

constexpr std::array<MoveKey, 8> kMoveKeys = {{
    {key::scan::kHome, Move::ToFirst},
    {key::scan::kPgUp, Move::ToFirst},
    {key::scan::kEnd, Move::ToLast},
    {key::scan::kPgDn, Move::ToLast},
    {key::scan::kUp, Move::Up},
    {key::scan::kDown, Move::Down},
    {key::scan::kF1, Move::Help},
    {key::scan::kAltH, Move::Help},
}};

// Null means the key has no meaning of its own in a list; otherwise the pointer leads into the
// constant table and stays valid.
const MoveKey* findMove(int scan) {
  const auto it = std::find_if(kMoveKeys.begin(), kMoveKeys.end(), [scan](const MoveKey& k) { return k.scan == scan; });
  return it == kMoveKeys.end() ? nullptr : &*it;
}

// The cast matters where char is signed: scan code 132 is stored as -124 and would not equal the
// int 132 without it.
bool holdsScan(std::string_view scans, int scan) {
  return std::any_of(scans.begin(), scans.end(), [scan](char c) { return static_cast<std::uint8_t>(c) == scan; });
}

int textLength(std::string_view text) { return static_cast<int>(text.size()); }

// Where everything of a list stands on the screen.
struct ListLayout {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  int width = 0;
  int first_row = 0;
  int last_row = 0;
  int item_column = 0;
  int separator_row = 0;
};

}  // namespace

PickLists::PickLists(ScreenDriver& screen, Portals& portals, KeyboardInput& input, const AreaAttributes& colors,
                     const TuiHooks& hooks)
    : screen_(screen), portals_(portals), input_(input), colors_(colors), hooks_(hooks) {}

// Fills in the options from a catalogue entry and runs the other overload. The colour is looked up
// at each call, and kept_portal is passed on only when the entry asks for a kept list; otherwise
// the list closes at the end even if the caller gave a handle.
int PickLists::PickList(const PickListUse& use, int& choice, PortalHandle* kept_portal, PickStart start) {
  return PickList({.row = use.row,
                   .column = use.column,
                   .title = use.title,
                   .items = use.items,
                   .attribute = colors_.attribute(use.area),
                   .endScanKeys = use.endScanKeys,
                   .footer2 = use.footer2,
                   .keptPortal = use.keptPortal ? kept_portal : nullptr,
                   .start = start},
                  choice);
}

// A call that reuses a kept Portal takes corners and item rows from it, but frame, footer and
// items from the options, so these have to match the call that drew it. The items are not drawn
// again.
int PickLists::PickList(const PickListOptions& options, int& choice) {
  const int row = options.row;
  const int column = options.column;
  const bool centred = options.centred;
  const std::string_view title = options.title;
  const ItemList items = options.items;
  const std::uint8_t attribute = options.attribute;
  const std::string_view end_scan_keys = options.endScanKeys;
  const std::string_view footer2 = options.footer2;
  PortalHandle* const kept_portal = options.keptPortal;
  // Nothing to choose from: as if cancelled, which changes nothing.
  if (items.empty()) return key::kEsc;
  const int count = static_cast<int>(items.size());
  const int style = options.frame;
  const bool framed = style != kFrameBlank;
  // A length of zero stands for no footer from here on, so a footer without end keys takes up
  // neither width nor height.
  const int footer_length = !end_scan_keys.empty() && !footer2.empty() ? textLength(footer2) : 0;
  const std::uint8_t bright = attribute | kBrightBit;

  ListLayout at;
  // Owns a Portal opened by this call until it is closed or handed over at the end; `portal`
  // merely points at it or at the kept one.
  PortalHandle opened;
  Portal* portal = kept_portal != nullptr ? kept_portal->get() : nullptr;
  if (portal != nullptr) {
    at.top = portal->top;
    at.left = portal->left;
    at.bottom = portal->bottom;
    at.right = portal->right;
    at.width = portal->width;
    at.first_row = portal->callerWord1;
    at.last_row = portal->callerWord2;
  } else {
    int width = std::max(kMinimumWidth, footer_length);
    width = std::max(width, textLength(title));
    for (std::string_view item : items) width = std::max(width, textLength(item));
    // Five items in a frame with a title and no footer give 5 + 3 + 1 + 2 = 11 rows. Centred on
    // row 12 the list runs from row 7 to 17, with the title on row 8, the items on rows 10 to 14,
    // the separator on 15 and the key help on 16.
    int height = count;
    if (framed) {
      height += 3;
      // Two edges, a blank column inside each, and the mark column: texts 25 wide make a list 30
      // wide.
      width += 5;
    }
    if (footer_length > 0) ++height;
    ++height;  // the key help
    if (!title.empty()) height += 2;
    at.top = centred ? row - height / 2 : row;
    at.left = centred ? column - width / 2 : column;
    at.bottom = at.top + height - 1;
    at.right = at.left + width - 1;
    at.width = width;
    const int first_inside = framed ? at.top + 1 : at.top;
    at.first_row = title.empty() ? first_inside : first_inside + 2;
    at.last_row = at.first_row + count - 1;
  }
  at.item_column = framed ? at.left + 3 : at.left;
  at.separator_row = (framed ? at.bottom - 2 : at.bottom) - (footer_length > 0 ? 1 : 0);

  if (portal == nullptr) {
    opened = portals_.openPortal(at.top, at.left, at.bottom, at.right, true, attribute);
    // Neither choice nor the active flag has been touched yet, so there is nothing to undo.
    if (opened == nullptr) return kPickListNoPortal;
    portal = opened.get();
    {
      const PortalDrawing drawing(portals_);
      portals_.fillRect(at.top, at.left, at.bottom, at.right, attribute);
      if (framed) portals_.drawFrame(at.top, at.left, at.bottom, at.right, style);
      if (options.pullDown) {
        // For a pullDownWidth of 4 and a left edge at 10 the junctions land in columns 11 and 16,
        // with four columns between them.
        screen_.gotoCell(at.top, at.left + 1);
        screen_.putChar(box::kUpJunction);
        screen_.gotoCell(at.top, at.left + 2 + options.pullDownWidth);
        screen_.putChar(box::kUpJunction);
      }
      if (!title.empty()) {
        screen_.gotoCell(framed ? at.top + 1 : at.top, (at.left + at.right) / 2 - textLength(title) / 2);
        screen_.putText(title);
      }
      for (int i = 0; i < count; ++i) {
        const std::string_view item = items[static_cast<std::size_t>(i)];
        // An empty text leaves its row blank but keeps its index, so rows and choices stay in
        // step.
        if (item.empty()) continue;
        screen_.gotoCell(at.first_row + i, at.item_column);
        screen_.putCell(static_cast<std::uint8_t>(item.front()), bright);
        // putCell does not advance the cursor, so the rest of the text needs its own position.
        screen_.gotoCell(at.first_row + i, at.item_column + 1);
        screen_.putText(item.substr(1));
      }
      int help_row = at.separator_row;
      int help_column = at.left;
      if (framed) {
        const bool single = style == kFrameSingle;
        screen_.gotoCell(at.separator_row, at.left);
        screen_.putChar(single ? box::kSingleLeftJunction : box::kDoubleLeftJunction);
        screen_.gotoCell(at.separator_row, at.left + 1);
        screen_.putRun(box::kHorizontal, attribute, at.width - 2);
        screen_.gotoCell(at.separator_row, at.right);
        screen_.putChar(single ? box::kSingleRightJunction : box::kDoubleRightJunction);
        help_row = at.separator_row + 1;
        help_column = at.left + 3;
      } else {
        screen_.invertCells(at.separator_row, at.left, at.width);
      }
      screen_.gotoCell(help_row, help_column);
      screen_.putText(kKeyHelp);
      if (footer_length > 0) {
        screen_.gotoCell(help_row + 1, help_column);
        screen_.putText(footer2);
      }
      portal->callerWord1 = at.first_row;
      portal->callerWord2 = at.last_row;
    }
    // The mode sits in the high four bits and the frame style in the low four, so the sum holds
    // both: 0x30 + 1 is 0x31.
    portals_.showPortal(*portal, (centred ? kShowExplode : kShowAtOnce) + style);
  }

  // The bright frame and separator tell that this list has the keyboard.
  const auto lightFrame = [&](std::uint8_t frame_attribute) {
    if (!framed) return;
    portals_.recolourBorder(at.top, at.left, at.bottom, at.right, frame_attribute);
    portals_.recolourRect(at.separator_row, at.left + 1, at.separator_row, at.right - 1, frame_attribute);
  };
  // Inside a frame the bar starts at the mark column and stops two columns short of the right
  // edge: with left 10 and width 30 it covers columns 12 to 37 of a list that ends at 39.
  const int bar_width = framed ? at.width - 4 : at.width;
  const int mark_column = at.item_column - 1;
  const auto putMark = [&](int mark_row, std::uint8_t ch) {
    screen_.gotoCell(mark_row, mark_column);
    screen_.putChar(ch);
  };
  // Called while the bar is off, so the row is lit for the delay and then looks as before.
  const auto flash = [&](int flash_row) {
    screen_.invertCells(flash_row, mark_column, bar_width);
    hooks_.Delay(kFlashLength);
    screen_.invertCells(flash_row, mark_column, bar_width);
  };

  lightFrame(bright);
  int result = 0;
  int bar_row = 0;
  if (options.start == PickStart::ChooseAtOnce) {
    // An index out of range is pulled to the nearest item: 9 in a list of five becomes 4.
    choice = std::clamp(choice, 0, at.last_row - at.first_row);
    bar_row = at.first_row + choice;
    result = key::kEnter;
    flash(bar_row);
  } else {
    // Only the bar uses the clamped value; choice keeps what the caller passed until a key ends
    // the list.
    bar_row = at.first_row + std::clamp(choice, 0, at.last_row - at.first_row);
    // A kept list may come back with another choice than it left with.
    if (framed) {
      for (int r = at.first_row; r <= at.last_row; ++r) putMark(r, ' ');
    } else {
      putMark(bar_row, ' ');
    }
    if (options.flushKeys) {
      // A Ctrl-Break typed ahead still counts.
      while (input_.keyAvailable()) {
        const KeyRead waiting = input_.peekKey();
        if (waiting.character == 0 && waiting.scan == 0) break;
        input_.readKeyNoWait();
      }
    }
    list_active_ = true;
    while (result == 0) {
      // Put on for the wait and taken off right after it, so the code below may change bar_row or
      // flash a row without leaving stray inverted cells.
      screen_.invertCells(bar_row, mark_column, bar_width);
      input_.waitKey();
      KeyRead pressed = input_.peekKey();
      const MoveKey* move = pressed.character == 0 ? findMove(pressed.scan) : nullptr;
      const bool help_key = move != nullptr && move->move == Move::Help;
      // F1 and Alt-H stay in the buffer for the dispatcher to take, so it
      // cannot take a key typed after them instead.
      if (!help_key) pressed = input_.readKey();
      screen_.invertCells(bar_row, mark_column, bar_width);

      if (pressed.character != 0) {
        const int ch = pressed.character;
        if (ch == key::kEnter || ch == key::kEsc) {
          result = ch;
          // Esc stores the bar's item too, so a caller that needs its old index after a cancel
          // must have kept it.
          choice = bar_row - at.first_row;
          break;
        }
        const bool letter = ascii::isLetter(ch);
        const bool digit = ascii::isDigit(ch);
        // The typed letter is raised to upper case but the items are not, so 'c' finds an item
        // starting with 'C' and none starting with 'c'. Of several items with the same first
        // character the first one wins.
        const char wanted = ascii::upper(static_cast<char>(ch));
        const auto found = std::find_if(items.begin(), items.end(), [wanted](std::string_view item) {
          return !item.empty() && item.front() == wanted;
        });
        if ((letter || digit) && found != items.end()) {
          choice = static_cast<int>(found - items.begin());
          bar_row = at.first_row + choice;
          result = key::kEnter;
          flash(bar_row);
        } else {
          hooks_.Beep();
        }
        continue;
      }

      const int scan = pressed.scan;
      // Of the keys in the move table only Up on the first item gets in here, so naming Home or
      // Down in end_scan_keys does not make them end the list.
      if (move == nullptr || (move->move == Move::Up && bar_row == at.first_row)) {
        // Up from the first item leaves the list when the caller asked for
        // that (a pull-down goes back to the Menu Bar); there is nowhere to
        // go otherwise, like Down on the last item.
        if (holdsScan(end_scan_keys, scan)) {
          choice = bar_row - at.first_row;
          result = key::extended(scan);
        } else if (move == nullptr) {
          hooks_.Beep();
        }
        continue;
      }
      switch (move->move) {
        case Move::ToFirst:
          bar_row = at.first_row;
          break;
        case Move::ToLast:
          bar_row = at.last_row;
          break;
        case Move::Up:
          // Cannot run off the top, because Up on the first item was dealt with above.
          --bar_row;
          break;
        case Move::Down:
          if (bar_row < at.last_row) ++bar_row;
          break;
        case Move::Help:
          // The list gives up both the look and the flag of having the keyboard, so the dispatcher
          // accepts the key; the mark stands in for the bar meanwhile.
          lightFrame(attribute);
          putMark(bar_row, kMark);
          list_active_ = false;
          // If the dispatcher declines the key it is still in the buffer and has to be removed
          // here, or the loop would peek at it again and again.
          if (!hooks_.HotKey(0, scan)) input_.readKeyNoWait();
          list_active_ = true;
          putMark(bar_row, ' ');
          lightFrame(bright);
          break;
      }
    }
  }

  list_active_ = false;
  // A kept list stays on the screen after Esc as well. A Portal opened by this call passes to the
  // caller's handle, while a reused one is already held there.
  if (kept_portal != nullptr) {
    putMark(bar_row, kMark);
    lightFrame(attribute);
    if (opened != nullptr) *kept_portal = std::move(opened);
  } else {
    portals_.closePortal(opened);
  }
  return result;
}

}  // namespace tarvik

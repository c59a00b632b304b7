/*
 * Works out where a list window goes, draws its parts and builds and frees the entries it shows;
 * the key loop itself is in the templates of the header. prepareWindow comes first, because the
 * drawing helpers take their rows and columns from the Window it fills. The loop then draws rows,
 * shows the cursor bar, reads a key and hides the bar again before anything moves. leave ends the
 * round by closing the window or marking it idle. The counter position and the active flag are the
 * state that lasts between calls, so they are put aside while a hot key runs.
 */
#include "tui/list_browser.h"

#include <algorithm>
#include <new>
#include <string>

#include "platform/allocation_hook.h"
#include "tui/box_characters.h"
#include "tui/color_area.h"
#include "tui/dialogs.h"
#include "tui/screen_driver.h"
#include "tui/tui_hooks.h"

namespace tarvik {
namespace {

constexpr int kLastColumn = ScreenDriver::kColumns - 1;
constexpr int kLastRow = ScreenDriver::kRows - 1;
// A framed window is this much wider than its texts: frame, blank and mark
// column on the left, the mark position and the frame on the right.
constexpr int kFrameColumns = 5;


// Up and down arrows in the message.
constexpr std::string_view kMoveMessageText = "Move line w/\x18 \x19.\nThen press enter.";
// The message box reaches this far either side of its centre column.
constexpr int kMoveMessageReach = 13;
// Its centre, from the window's edge.
constexpr int kMoveMessageGap = 15;
// Its height; its centre row is the second.
constexpr int kMoveMessageRows = 4;

// The text up to a NUL, at most `width` characters.
std::string_view visible(std::string_view text, int width) {
  // Without a NUL, find gives npos and substr keeps the whole text.
  text = text.substr(0, text.find('\0'));
  return text.substr(0, static_cast<std::size_t>(std::max(width, 0)));
}

// The cap of 255 matches the one withWindow puts on the widest entry, and keeps the cast and the
// width sums small.
int length(std::string_view text) { return static_cast<int>(std::min<std::size_t>(text.size(), 255)); }

// Pads with blanks on the left and never cuts: 7 in width 3 gives two blanks and "7", while 1234
// in width 3 stays "1234".
std::string rightAligned(int value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
  return digits;
}

// Links the entry in only after the steps that may run out of memory, so on failure the list is as
// it was. `data` is taken by value and is then destroyed with the call, not handed back.
TextEntry* appendAfter(AllocationHook& allocation, TextEntry*& list, TextEntry* last, std::uint8_t colour_modifier,
                       std::unique_ptr<ListEntryData> data, std::string_view text) {
  std::unique_ptr<TextEntry> entry = allocateWith<TextEntry>(allocation);
  if (entry == nullptr) return nullptr;
  try {
    entry->text.assign(text);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  entry->colour_modifier = colour_modifier;
  entry->data = std::move(data);
  // From here the list owns the entry, and FreeList deletes it.
  TextEntry* added = entry.release();
  list_walk::linkAfter(list, added, last);
  added->number = last != nullptr ? last->number + 1 : 0;
  return added;
}

}  // namespace

// Only references are kept, so all five objects must outlive the browser.
ListBrowser::ListBrowser(ScreenDriver& screen, Portals& portals, KeyboardInput& input, Dialogs& dialogs,
                         const TuiHooks& hooks)
    : screen_(screen), portals_(portals), input_(input), dialogs_(dialogs), hooks_(hooks) {}

bool ListBrowser::prepareWindow(const ListLayout& layout, int text_width, PortalHandle& portal, Window& window) {
  // Building the window moves the cursor about; the caller's stays.
  const CursorGuard kept_cursor(screen_);
  const bool opened = buildWindow(layout, text_width, portal, window);
  return opened;
}

// Takes the geometry from an open portal or computes it and draws a new window. Both ways meet at
// the end, where the text column and separator row are derived from the layout again; a kept
// window therefore needs the same frame and footer settings on each call. On false, `window` is
// still unset.
bool ListBrowser::buildWindow(const ListLayout& layout, int text_width, PortalHandle& portal, Window& window) {
  const bool framed = layout.frame != 0;
  const bool titled = !layout.title.empty();
  const bool footer2_counts = !layout.footer2.empty() && !layout.endScanKeys.empty();
  const int frame_columns = framed ? kFrameColumns : 0;

  if (portal != nullptr) {
    // A kept window: everything but the entries is still on the screen.
    window.top = portal->top;
    window.left = portal->left;
    window.bottom = portal->bottom;
    window.right = portal->right;
    // The portal's width was stored with the frame columns added: 20 text columns in a frame are
    // kept as 25 and come back as 20.
    window.width = std::max(portal->width - frame_columns, 1);
    window.firstRow = portal->callerWord1;
    window.lastRow = std::max(portal->callerWord2, portal->callerWord1);
  } else {
    int width = std::max({text_width, length(layout.footer), length(layout.title),
                          footer2_counts ? length(layout.footer2) : 0, 1});
    const int rows = std::max(layout.rows, 1);
    // The 4 are two border rows, the separator and the footer line, counted even when the footer
    // is empty; the 2 are the title and a blank row. Ten list rows with frame and title make 16:
    // from top 0, the entries take rows 3 to 12, the separator 13, the footer 14 and the border
    // 15.
    const int height = rows + (footer2_counts ? 1 : 0) + (framed ? 4 : 0) + (titled ? 2 : 0);
    // Without a frame the mark column and a blank lie left of the texts;
    // those two columns are kept inside the window whatever the title.
    const int extra_columns = framed && titled ? 0 : 2;
    // Centred on column 40 with 20 text columns and a frame, the left edge is 40 - 25 / 2 = 28.
    const auto left_for = [&](int w) { return layout.centred ? layout.column - (w + frame_columns) / 2 : layout.column; };
    // The left edge is tested only for a centred window, as narrowing the texts moves it there;
    // otherwise it stays at the layout's column whatever the width.
    const auto fits = [&](int w) {
      const int left = left_for(w);
      return left + w + frame_columns - 1 + extra_columns <= kLastColumn && (!layout.centred || left >= 0);
    };
    // Texts too long for the screen are cut at the window's edge.
    width = std::min(width, ScreenDriver::kColumns);
    while (width > 1 && !fits(width)) --width;

    const int top = layout.centred ? layout.row - height / 2 : layout.row;
    const int left = left_for(width);
    const int bottom = top + height - 1;
    const int right = left + width + frame_columns - 1 + extra_columns;
    portal = portals_.openPortal(top, left, bottom, right, true, layout.attribute);
    if (portal == nullptr) return false;

    window.top = top;
    window.left = left;
    window.bottom = bottom;
    window.right = right;
    window.width = width;
    const int first_inside = top + (framed ? 1 : 0);
    window.firstRow = first_inside + (titled ? 2 : 0);
    window.lastRow = window.firstRow + rows - 1;

    {
      // The inner braces end this guard before showPortal, so the window is complete when it is
      // shown.
      const PortalDrawing drawing(portals_);
      portals_.fillRect(top, left, bottom, right, layout.attribute);
      if (framed) portals_.drawFrame(top, left, bottom, right, layout.frame);
      if (titled) {
        const int from = framed ? left + 1 : left;
        const int span = framed ? right - left - 1 : width;
        screen_.gotoCell(first_inside, from);
        screen_.putRun(' ', layout.titleAttribute, span);
        // With edges 28 and 52 a title of 10 starts at 40 - 5 = 35. One too long for the window
        // starts at `from` and is cut at the end of the span.
        const int column = std::max((left + right) / 2 - length(layout.title) / 2, from);
        screen_.gotoCell(first_inside, column);
        screen_.putText(visible(layout.title, from + span - column));
      }
      if (framed && !layout.footer.empty()) {
        // The same sum gives window.separatorRow below; change both together, or showFocus
        // recolours the wrong row.
        const int separator = bottom - (footer2_counts ? 3 : 2);
        const bool single = layout.frame == 1;
        screen_.gotoCell(separator, left);
        screen_.putCell(single ? box::kSingleLeftJunction : box::kDoubleLeftJunction, layout.attribute);
        screen_.gotoCell(separator, left + 1);
        screen_.putRun(box::kHorizontal, layout.attribute, right - left - 1);
        screen_.gotoCell(separator, right);
        screen_.putCell(single ? box::kSingleRightJunction : box::kDoubleRightJunction, layout.attribute);
        screen_.gotoCell(separator + 1, left + 3);
        screen_.putText(visible(layout.footer, width));
        if (footer2_counts) {
          screen_.gotoCell(separator + 2, left + 3);
          screen_.putText(visible(layout.footer2, width));
        }
      }
      // What a later call needs to draw into the kept window.
      portal->width = width + frame_columns;
      portal->callerWord1 = window.firstRow;
      portal->callerWord2 = window.lastRow;
    }
    portals_.showPortal(*portal, (layout.centred ? kShowExplode : kShowAtOnce) + layout.frame);
  }
  // Frame, blank and mark column come before a framed text, blank and mark column before an
  // unframed one.
  window.textColumn = window.left + (framed ? 3 : 2);
  window.separatorRow = framed && !layout.footer.empty() ? window.bottom - (footer2_counts ? 3 : 2) : -1;
  return true;
}

void ListBrowser::drawEntry(const Window& window, const ListLayout& layout, int row, std::string_view text,
                            std::uint8_t colour_modifier) {
  // The modifier flips bits of the layout's attribute, so 0 leaves it as it is: 0x17 with modifier
  // 0x08 gives 0x1F.
  const std::uint8_t attribute =
      layout.ownColours ? colour_modifier : static_cast<std::uint8_t>(layout.attribute ^ colour_modifier);
  const std::string_view shown = visible(text, window.width);
  blankMark(window, layout, row);
  // The first text cell stands for the whole row, which holds because a row's text columns are
  // given one attribute throughout. readAttribute and putRun are relied on to leave the cursor
  // here, since putText follows without another gotoCell.
  screen_.gotoCell(row, window.textColumn);
  // Rows are recoloured only when their colour changes.
  if (screen_.readAttribute() != attribute) screen_.putRun(' ', attribute, window.width);
  screen_.putText(shown);
  const int used = static_cast<int>(shown.size());
  // Wipes what a longer text left behind: after 12 characters in a width of 20, the last 8 columns
  // are blanked.
  if (used < window.width) {
    screen_.gotoCell(row, window.textColumn + used);
    screen_.putRun(' ', attribute, window.width - used);
  }
}

void ListBrowser::drawEmptyRow(const Window& window, const ListLayout& layout, int row) {
  blankMark(window, layout, row);
  screen_.gotoCell(row, window.textColumn);
  screen_.putRun(' ', layout.attribute, window.width);
}

// A kept window keeps the ">" of its last call, which a call that puts the
// cursor on another row must not leave behind.
void ListBrowser::blankMark(const Window& window, const ListLayout& layout, int row) {
  screen_.gotoCell(row, window.markColumn());
  // A cell holds its attribute in the high byte and its character in the low one, so a blank in
  // 0x07 compares as 0x0720.
  if (screen_.readCell() != (layout.attribute << 8 | ' ')) screen_.putCell(' ', layout.attribute);
}

void ListBrowser::drawCounter(int shown_number, int total) {
  const ListCounterPosition& at = counter_position_;
  if (!at.shown()) return;
  // Three columns each, more for longer lists; the counter then grows to
  // the left, so it never runs past where the usual one ends.
  constexpr int kUsualDigits = 3;
  // Both numbers get the width of the larger one, so the text keeps its length while the cursor
  // moves through the list.
  const int digits = std::max(kUsualDigits, static_cast<int>(std::to_string(std::max(total, shown_number)).size()));
  const std::string text = rightAligned(shown_number, digits) + " of " + rightAligned(total, digits);
  const int usual_length = 2 * kUsualDigits + 4;
  // The usual text has 3 + 4 + 3 = 10 characters. A total of 1234 makes it 12, so it starts two
  // columns further left, but not left of column 0.
  const int column = std::max(at.column + usual_length - static_cast<int>(text.size()), 0);
  const CursorGuard kept_cursor(screen_);
  screen_.gotoCell(at.row, column);
  screen_.putText(text);
}

// Must be undone by hideCursorBar on the same row before the entries are drawn or the cursor
// moves.
void ListBrowser::showCursorBar(const Window& window, const ListLayout& layout, int row) {
  const CursorGuard kept_cursor(screen_);
  if (layout.ownColours) {
    const auto bright = static_cast<std::uint8_t>(layout.attribute | kBrightBit);
    screen_.gotoCell(row, window.markColumn());
    screen_.putCell('>', bright);
    screen_.gotoCell(row, window.right - 1);
    screen_.putCell('<', bright);
  } else {
    // The extra column is the mark column, where the bar starts.
    screen_.invertCells(row, window.markColumn(), window.width + 1);
  }
}

// Needs the row given to showCursorBar: inverting another row would leave the old bar and add a
// second one.
void ListBrowser::hideCursorBar(const Window& window, const ListLayout& layout, int row) {
  const CursorGuard kept_cursor(screen_);
  if (layout.ownColours) {
    screen_.gotoCell(row, window.markColumn());
    screen_.putCell(' ', layout.attribute);
    screen_.gotoCell(row, window.right - 1);
    screen_.putCell(' ', layout.attribute);
  } else {
    // Inverting again swaps the halves back.
    screen_.invertCells(row, window.markColumn(), window.width + 1);
  }
}

void ListBrowser::showFocus(const Window& window, const ListLayout& layout, bool focused) {
  if (layout.frame == 0) return;
  const auto attribute = static_cast<std::uint8_t>(focused ? layout.attribute | kBrightBit : layout.attribute);
  portals_.recolourBorder(window.top, window.left, window.bottom, window.right, attribute);
  // The separator's two ends lie on the border, so they are left to recolourBorder.
  if (window.separatorRow >= 0) {
    portals_.recolourRect(window.separatorRow, window.left + 1, window.separatorRow, window.right - 1, attribute);
  }
}

void ListBrowser::putMark(const Window& window, const ListLayout& layout, int row, bool mark) {
  const CursorGuard kept_cursor(screen_);
  screen_.gotoCell(row, window.markColumn());
  screen_.putCell(mark ? '>' : ' ', layout.attribute);
}

KeyRead ListBrowser::nextKey() {
  input_.waitKey();
  return input_.readKey();
}

// Makes the window look idle, runs the hot key and then undoes the steps in reverse. The active
// flag is off meanwhile so that the dispatcher treats F1 and Alt-H as it does outside a list.
void ListBrowser::handOverHotKey(int scan, const Window& window, const ListLayout& layout, int row) {
  showFocus(window, layout, false);
  putMark(window, layout, row, true);
  // Help may browse lists of its own.
  const ListCounterPosition counter = counter_position_;
  list_active_ = false;
  hooks_.HotKey(0, scan);
  list_active_ = true;
  counter_position_ = counter;
  putMark(window, layout, row, false);
  showFocus(window, layout, true);
}

// `home` is the entry's number when the move began, which browseKeys gives to restore on Esc.
// Places are tried in order: right, left, below, above, and last over the list.
void ListBrowser::openMoveMessage(MoveMessage& message, const Window& window, int home) {
  message = MoveMessage{};
  message.active = true;
  message.home = home;
  message.row = window.top + 1;
  // A right edge at 40 puts the centre at 55, with the box reaching column 68.
  if (window.right + kMoveMessageGap + kMoveMessageReach <= kLastColumn) {
    message.column = window.right + kMoveMessageGap;
  } else if (window.left - kMoveMessageGap - kMoveMessageReach >= 0) {
    message.column = window.left - kMoveMessageGap;
  } else {
    // No room beside the list: under it or above it, else over its right
    // end, where texts are shortest.
    message.column = std::clamp((window.left + window.right) / 2, kMoveMessageReach, kLastColumn - kMoveMessageReach);
    // The centre is the box's second row, so a window ending on row 10 gets centre 12 and a box on
    // rows 11 to 14.
    if (window.bottom + kMoveMessageRows <= kLastRow) {
      message.row = window.bottom + 2;
    } else if (window.top - kMoveMessageRows >= 0) {
      // A window starting on row 10 gets centre 7 and a box on rows 6 to 9.
      message.row = window.top - kMoveMessageRows + 1;
    } else {
      message.column = kLastColumn - kMoveMessageReach;
      message.overList = true;
    }
  }
  message.handle = dialogs_.ShowMessage(kMoveMessageText, ColorArea::Help, message.row, message.column);
}

// Keeps the place and the active flag, so move mode goes on and reshowMoveMessage can bring the
// box back. Without an open box it does nothing.
void ListBrowser::hideMoveMessage(MoveMessage& message) {
  if (message.handle >= 0) dialogs_.CloseMessage(message.handle);
  message.handle = -1;
}

// Hide the box first: the old handle is overwritten here.
void ListBrowser::reshowMoveMessage(MoveMessage& message) {
  message.handle = dialogs_.ShowMessage(kMoveMessageText, ColorArea::Help, message.row, message.column);
}

// The reset also ends move mode and clears overList, so a caller that still needs those must read
// them before.
void ListBrowser::closeMoveMessage(MoveMessage& message) {
  hideMoveMessage(message);
  message = MoveMessage{};
}

void ListBrowser::beep() { hooks_.Beep(); }

void ListBrowser::leave(const Window& window, const ListLayout& layout, int row, PortalHandle& portal, bool kept) {
  if (!kept) {
    portals_.closePortal(portal);
    return;
  }
  // The idle window shows where the cursor was, and that it has not got
  // the keyboard.
  putMark(window, layout, row, true);
  showFocus(window, layout, false);
}

// The range is tested before the cast, which would fold an extended key onto a character: 321
// would become 65, 'A'. Zero marks an extended key and never matches.
bool ListBrowser::endsOn(const ListLayout& layout, int character) {
  return character > 0 && character < 256 &&
         layout.endKeys.find(static_cast<char>(character)) != std::string_view::npos;
}

bool ListBrowser::endsOnScan(const ListLayout& layout, int scan) {
  return std::find(layout.endScanKeys.begin(), layout.endScanKeys.end(), scan) != layout.endScanKeys.end();
}

TextEntry* AppendListEntry(AllocationHook& allocation, TextEntry*& list, std::uint8_t colour_modifier,
                           std::unique_ptr<ListEntryData> data, std::string_view text) {
  return appendAfter(allocation, list, list_walk::lastEntry(list), colour_modifier, std::move(data), text);
}

void FreeList(TextEntry*& first) {
  // The entry before must be cut off first, while the links from `first` on still exist.
  list_walk::cutBefore(first);
  // A loop rather than a chain of destructors, however long the list.
  while (first != nullptr) {
    // `first` itself steps along the list, read from the entry before that is deleted, and so ends
    // up null.
    TextEntry* entry = first;
    first = entry->next;
    delete entry;
  }
}

TextEntry* EntryList::append(std::string_view text, std::uint8_t colour_modifier,
                             std::unique_ptr<ListEntryData> data) {
  // Starts from last_ and walks on to the real end, since reordering may have put other entries
  // after it. last_ must still be in the list, which is why clear() nulls it along with the head.
  TextEntry* const last = list_walk::lastEntry(last_ != nullptr ? last_ : head_);
  TextEntry* added = appendAfter(allocation_, head_, last, colour_modifier, std::move(data), text);
  // After a failed append the old last_ still serves as the starting point.
  if (added != nullptr) last_ = added;
  return added;
}

}  // namespace tarvik

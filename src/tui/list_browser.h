#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/pc/key_input.h"
#include "tui/keyboard_input.h"
#include "tui/list_entry.h"
#include "tui/list_walk.h"
#include "tui/portal.h"
#include "tui/screen_driver.h"

namespace tarvik {

class AllocationHook;
class Dialogs;
class Portals;
class ScreenDriver;
struct TuiHooks;

// Where BrowseList writes its "n of N" counter; both -1: no counter.
struct ListCounterPosition {
  int row = -1;
  int column = -1;
  bool shown() const { return row >= 0 && column >= 0; }
};

// How BrowseList shows a list and which keys end browsing.
struct ListLayout {
  // Top left corner of the window, or its centre when `centred` (a centred
  // window also comes up with the explode effect).
  int row = 0;
  int column = 0;
  bool centred = false;
  // List rows: entries visible at once.
  int rows = 1;
  // Each entry's colour modifier is its whole attribute; the cursor is then
  // shown by marks beside the entry instead of a bar.
  bool ownColours = false;
  // Empty: none.
  std::string_view title;
  std::uint8_t titleAttribute = 0x07;
  // The window's and the entries' attribute.
  std::uint8_t attribute = 0x07;
  // Frame style of drawFrame: 0 none, 1 single, 2 double.
  int frame = 0;
  // Ordinary characters that end browsing.
  std::string_view endKeys;
  // Scan codes of extended keys that end browsing.
  std::span<const std::uint8_t> endScanKeys;
  // Shown under a separator at the bottom of a framed window; its length is
  // also the least text width, framed or not. Empty: none.
  std::string_view footer;
  // A second footer line; it counts only when endScanKeys are given.
  std::string_view footer2;
  // Space starts moving the current entry; a list whose order is not the
  // user's (files by name) turns it off.
  bool movable = true;
};

// What ended browsing: the entry under the cursor (none for an empty list,
// after Esc, or when the window could not be opened) and the key, the
// character or 256 + scan code (0 when no key was read).
template <class Entry>
struct BrowseResult {
  Entry* entry = nullptr;
  int key = 0;
};

// The list browser: shows a linked list of one-line texts in a window, moves
// a cursor bar over it, jumps by first letter, lets the user carry an entry
// to a new place (Space, then the cursor keys, then Enter; Esc puts it
// back), hands F1 and Alt-H to the Hot Keys, and returns on one of the
// caller's ending keys with the entry under the cursor.
class ListBrowser {
 public:
  ListBrowser(ScreenDriver& screen, Portals& portals, KeyboardInput& input, Dialogs& dialogs, const TuiHooks& hooks);
  ListBrowser(const ListBrowser&) = delete;
  ListBrowser& operator=(const ListBrowser&) = delete;

  // Browses `list` (its head, rewritten when the user reorders entries)
  // until one of the layout's ending keys.
  //
  // `position` is where the cursor stands, in and out.
  //
  // With `kept_portal`, the window stays open afterwards, stored there, and
  // a later call with that handle still open draws into it without a new
  // frame, title or footer; its owner closes it when the list's layout may
  // change.
  //
  // When the window could not be opened nothing has changed.
  template <BrowsableEntry Entry>
  BrowseResult<Entry> BrowseList(const ListLayout& layout, Entry*& list, ListPosition& position,
                                 PortalHandle* kept_portal = nullptr);

  // Shows `list` as BrowseList would, with the cursor at `position`, and
  // reads no key: the redraw of a list that waits idle. `position` comes
  // back fitted to the list.
  template <BrowsableEntry Entry>
  void DrawList(const ListLayout& layout, Entry* list, ListPosition& position, PortalHandle* kept_portal = nullptr);

  // counterPosition: where the counter goes; the caller sets it before
  // browsing (the main screen's song counter) and clears it afterwards.
  ListCounterPosition& counterPosition() { return counter_position_; }
  // listActive: set while the browser waits for keys. The Hot Keys
  // dispatcher, which sees every waiting key first, then leaves F1 and
  // Alt-H alone; the browser hands them over itself, its state put aside.
  bool listActive() const { return list_active_; }

 private:
  // Where the window's parts are on the screen.
  struct Window {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    // Columns of entry text.
    int width = 0;
    int firstRow = 0;
    int lastRow = 0;
    int textColumn = 0;
    // The footer's separator row; -1 without one.
    int separatorRow = -1;
    int rows() const { return lastRow - firstRow + 1; }
    int markColumn() const { return textColumn - 1; }
  };

  // The move message, open exactly while move mode lasts.
  struct MoveMessage {
    int handle = -1;
    bool active = false;
    // The message found no room off the list and covers part of it, so it
    // is taken down while the entries are drawn.
    bool overList = false;
    int row = 0;
    int column = 0;
    int home = 0;
  };

  enum class KeyOutcome { Continue, End };

  // Opens the window on `list` at `position`, lets `use` have the walk,
  // closes or keeps the window and writes the position back. The entry
  // under the cursor; none for an empty list or when no window opened.
  template <BrowsableEntry Entry, class Use>
  Entry* withWindow(const ListLayout& layout, Entry*& list, ListPosition& position, PortalHandle* kept_portal,
                    Use use);
  template <BrowsableEntry Entry>
  int browseKeys(ListWalk<Entry>& walk, const Window& window, const ListLayout& layout, int total);
  template <BrowsableEntry Entry>
  void drawEntries(const ListWalk<Entry>& walk, const Window& window, const ListLayout& layout);

  // Opens and draws a new window for texts `text_width` wide, or takes the
  // geometry of the kept one. False when no Portal could be had.
  bool prepareWindow(const ListLayout& layout, int text_width, PortalHandle& portal, Window& window);
  bool buildWindow(const ListLayout& layout, int text_width, PortalHandle& portal, Window& window);
  void drawEntry(const Window& window, const ListLayout& layout, int row, std::string_view text,
                 std::uint8_t colour_modifier);
  void drawEmptyRow(const Window& window, const ListLayout& layout, int row);
  void blankMark(const Window& window, const ListLayout& layout, int row);
  // "  n of  N" at the counter position, when there is one; n is the
  // current entry's number + 1, 0 for an empty list.
  void drawCounter(int shown_number, int total);
  void showCursorBar(const Window& window, const ListLayout& layout, int row);
  void hideCursorBar(const Window& window, const ListLayout& layout, int row);
  // The frame and separator of the window that has the keyboard are bright.
  void showFocus(const Window& window, const ListLayout& layout, bool focused);
  void putMark(const Window& window, const ListLayout& layout, int row, bool mark);
  KeyRead nextKey();
  // F1 and Alt-H: the Hot Keys, with this list's state put aside meanwhile.
  void handOverHotKey(int scan, const Window& window, const ListLayout& layout, int row);
  void openMoveMessage(MoveMessage& message, const Window& window, int home);
  void closeMoveMessage(MoveMessage& message);
  void hideMoveMessage(MoveMessage& message);
  void reshowMoveMessage(MoveMessage& message);
  void beep();
  void leave(const Window& window, const ListLayout& layout, int row, PortalHandle& portal, bool kept);
  static bool endsOn(const ListLayout& layout, int character);
  static bool endsOnScan(const ListLayout& layout, int scan);

  ScreenDriver& screen_;
  Portals& portals_;
  KeyboardInput& input_;
  Dialogs& dialogs_;
  const TuiHooks& hooks_;
  ListCounterPosition counter_position_;
  bool list_active_ = false;
};

// A new entry at the end of `list` with a copy of `text`, number the count
// of entries before it, flag 0; none when memory is exhausted (the list is
// then unchanged). Walks the list; EntryList::append does not.
TextEntry* AppendListEntry(AllocationHook& allocation, TextEntry*& list, std::uint8_t colour_modifier,
                           std::unique_ptr<ListEntryData> data, std::string_view text);
// Frees `first` and every entry after it, with their data, and leaves
// `first` null; an entry before `first` then ends the list.
void FreeList(TextEntry*& first);

// Owns a list of TextEntry records (a file list, a colour list) for as long
// as it is browsed. Song lists are owned by the library's SongList instead;
// the browser itself never allocates or frees entries.
class EntryList {
 public:
  explicit EntryList(AllocationHook& allocation) : allocation_(allocation) {}
  ~EntryList() { FreeList(head_); }
  EntryList(const EntryList&) = delete;
  EntryList& operator=(const EntryList&) = delete;

  TextEntry* head() const { return head_; }
  // The head as BrowseList takes it.
  TextEntry*& headPointer() { return head_; }
  bool empty() const { return head_ == nullptr; }
  // AppendListEntry without walking the whole list each time.
  TextEntry* append(std::string_view text, std::uint8_t colour_modifier = 0,
                    std::unique_ptr<ListEntryData> data = nullptr);
  void clear() {
    FreeList(head_);
    last_ = nullptr;
  }

 private:
  AllocationHook& allocation_;
  TextEntry* head_ = nullptr;
  // A recent last entry; the browser may have moved it since, so append
  // walks on from it to the real end.
  TextEntry* last_ = nullptr;
};

template <BrowsableEntry Entry, class Use>
Entry* ListBrowser::withWindow(const ListLayout& layout, Entry*& list, ListPosition& position,
                               PortalHandle* kept_portal, Use use) {
  PortalHandle own_portal;
  PortalHandle& portal = kept_portal != nullptr ? *kept_portal : own_portal;

  // The whole list counts: the counter's total and the starting number must
  // hold for lists of any length. Only a new window needs the widths.
  const int total = list_walk::countEntries(list);
  const std::size_t widest = portal == nullptr ? list_walk::widestText(list) : 0;
  Window window;
  if (!prepareWindow(layout, static_cast<int>(std::min<std::size_t>(widest, 255)), portal, window)) return nullptr;

  ListWalk<Entry> walk(list, window.rows());
  walk.start(std::clamp(position.number, 0, std::max(total - 1, 0)),
             std::clamp(position.row, 0, std::max(total - 1, 0)));
  use(walk, window, total);
  leave(window, layout, window.firstRow + walk.offset(), portal, kept_portal != nullptr);
  position.row = walk.offset();
  position.number = walk.current() != nullptr ? walk.current()->number : 0;
  return walk.current();
}

template <BrowsableEntry Entry>
BrowseResult<Entry> ListBrowser::BrowseList(const ListLayout& layout, Entry*& list, ListPosition& position,
                                            PortalHandle* kept_portal) {
  BrowseResult<Entry> result;
  result.entry = withWindow(layout, list, position, kept_portal,
                            [&](ListWalk<Entry>& walk, const Window& window, int total) {
                              result.key = browseKeys(walk, window, layout, total);
                            });
  if (result.key == key::kEsc) result.entry = nullptr;
  return result;
}

template <BrowsableEntry Entry>
void ListBrowser::DrawList(const ListLayout& layout, Entry* list, ListPosition& position,
                           PortalHandle* kept_portal) {
  withWindow(layout, list, position, kept_portal,
             [&](ListWalk<Entry>& walk, const Window& window, int total) {
               drawEntries(walk, window, layout);
               drawCounter(walk.current() != nullptr ? walk.current()->number + 1 : 0, total);
             });
}

template <BrowsableEntry Entry>
void ListBrowser::drawEntries(const ListWalk<Entry>& walk, const Window& window, const ListLayout& layout) {
  const CursorGuard kept_cursor(screen_);
  const Entry* entry = walk.top();
  for (int row = window.firstRow; row <= window.lastRow; ++row) {
    if (entry != nullptr) {
      drawEntry(window, layout, row, entry->listText(), entry->colour_modifier);
      entry = entry->next;
    } else {
      drawEmptyRow(window, layout, row);
    }
  }
}

template <BrowsableEntry Entry>
int ListBrowser::browseKeys(ListWalk<Entry>& walk, const Window& window, const ListLayout& layout, int total) {
  const bool was_active = list_active_;
  showFocus(window, layout, true);
  putMark(window, layout, window.firstRow + walk.offset(), false);
  list_active_ = true;
  MoveMessage move;
  Entry* pass_entry = nullptr;
  int end_key = 0;
  for (;;) {
    if (move.active) walk.carry(pass_entry);
    if (move.overList) hideMoveMessage(move);
    drawEntries(walk, window, layout);
    drawCounter(walk.current() != nullptr ? walk.current()->number + 1 : 0, total);
    if (move.overList) reshowMoveMessage(move);
    pass_entry = walk.current();
    const int row = window.firstRow + walk.offset();
    showCursorBar(window, layout, row);
    const KeyRead pressed = nextKey();
    hideCursorBar(window, layout, row);

    KeyOutcome outcome = KeyOutcome::Continue;
    if (pressed.character == 0) {
      const bool scroll_lock = (pressed.shiftFlags & kScrollLockBit) != 0;
      switch (pressed.scan) {
        case key::scan::kHome: walk.home(); break;
        case key::scan::kEnd: walk.end(); break;
        case key::scan::kUp: walk.up(); break;
        case key::scan::kDown: walk.down(); break;
        case key::scan::kPgUp: walk.pageUp(scroll_lock); break;
        case key::scan::kPgDn: walk.pageDown(scroll_lock); break;
        case key::scan::kF1:
        case key::scan::kAltH: handOverHotKey(pressed.scan, window, layout, row); break;
        default:
          if (endsOnScan(layout, pressed.scan)) {
            end_key = key::extended(pressed.scan);
            outcome = KeyOutcome::End;
          } else {
            beep();
          }
      }
    } else if (pressed.character == key::kEnter && move.active) {
      closeMoveMessage(move);
    } else if (pressed.character == key::kEsc && move.active) {
      walk.restore(move.home);
      closeMoveMessage(move);
    } else if (pressed.character == key::kSpace && layout.movable) {
      if (!move.active && !walk.empty()) openMoveMessage(move, window, walk.current()->number);
    } else if (pressed.character == key::kEnter || pressed.character == key::kEsc || !walk.jump(pressed.character)) {
      if (endsOn(layout, pressed.character)) {
        end_key = pressed.character;
        outcome = KeyOutcome::End;
      } else {
        beep();
      }
    }
    if (outcome == KeyOutcome::End) break;
  }
  // Ending in move mode leaves the entry where it is now.
  const bool message_covered_list = move.active && move.overList;
  closeMoveMessage(move);
  if (message_covered_list) drawEntries(walk, window, layout);
  list_active_ = was_active;
  return end_key;
}

}  // namespace tarvik

#pragma once

#include <algorithm>
#include <climits>
#include <concepts>
#include <cstddef>
#include <string_view>

#include "platform/ascii.h"
#include "tui/list_entry.h"

namespace tarvik {

// A record linked by its own ListEntry fields.
template <class Entry>
concept LinkedEntry = std::derived_from<Entry, ListEntry<Entry>>;

// The steps every owner of a ListEntry list shares: counting, finding,
// linking and unlinking, numbering. A list is its head pointer, null when
// empty. None of them allocates, frees or draws.
namespace list_walk {

template <LinkedEntry Entry>
int countEntries(const Entry* head) {
  int count = 0;
  for (const Entry* entry = head; entry != nullptr; entry = entry->next) ++count;
  return count;
}

// The last entry of the list `from` is in, walking on from `from`; none
// when `from` is none.
template <LinkedEntry Entry>
Entry* lastEntry(Entry* from) {
  while (from != nullptr && from->next != nullptr) from = from->next;
  return from;
}

// The entry that carries `number`; none when no entry does.
template <LinkedEntry Entry>
Entry* entryNumbered(Entry* head, int number) {
  for (Entry* entry = head; entry != nullptr; entry = entry->next) {
    if (entry->number == number) return entry;
  }
  return nullptr;
}

// The length of the longest entry text.
template <BrowsableEntry Entry>
std::size_t widestText(const Entry* head) {
  std::size_t widest = 0;
  for (const Entry* entry = head; entry != nullptr; entry = entry->next) {
    widest = std::max(widest, std::string_view(entry->listText()).size());
  }
  return widest;
}

// Takes `entry` out of the list; the head moves on when it was first. Its
// own links end null; the numbers of the others stay as they were.
template <LinkedEntry Entry>
void unlinkEntry(Entry*& head, Entry* entry) {
  if (entry->prev != nullptr) {
    entry->prev->next = entry->next;
  } else {
    head = entry->next;
  }
  if (entry->next != nullptr) entry->next->prev = entry->prev;
  entry->next = entry->prev = nullptr;
}

// Links `entry` (in no list) right after `after`, or first when `after` is
// none. Numbers are left alone.
template <LinkedEntry Entry>
void linkAfter(Entry*& head, Entry* entry, Entry* after) {
  entry->prev = after;
  entry->next = after != nullptr ? after->next : head;
  if (entry->next != nullptr) entry->next->prev = entry;
  if (after != nullptr) {
    after->next = entry;
  } else {
    head = entry;
  }
}

// Links `entry` (in no list) right before `before`, which is in the list.
template <LinkedEntry Entry>
void linkBefore(Entry*& head, Entry* entry, Entry* before) {
  linkAfter(head, entry, before->prev);
}

// Moves the whole list `other` behind the last entry of `head`'s list;
// `other` ends empty. Numbers are left alone.
template <LinkedEntry Entry>
void spliceAtEnd(Entry*& head, Entry*& other) {
  if (other == nullptr) return;
  if (Entry* tail = lastEntry(head); tail != nullptr) {
    tail->next = other;
    other->prev = tail;
  } else {
    head = other;
  }
  other = nullptr;
}

// Ends the list before `first`, which then heads a list of its own.
template <LinkedEntry Entry>
void cutBefore(Entry* first) {
  if (first == nullptr || first->prev == nullptr) return;
  first->prev->next = nullptr;
  first->prev = nullptr;
}

// Numbers `first` and the entries after it number, number + 1, ..., up to
// `last_number` or the end of the list.
template <LinkedEntry Entry>
void renumberEntries(Entry* first, int number, int last_number = INT_MAX) {
  for (Entry* entry = first; entry != nullptr && number <= last_number; entry = entry->next) entry->number = number++;
}

}  // namespace list_walk

// The list browser's hold on a list: the current entry, the entry on the
// first list row (the top) and the cursor's row below it, so that current is
// always `offset` entries after top. Cursor keys touch only the entries
// they pass, and a reorder renumbers only the entries between the old place
// and the new, so a key costs the same on ten thousand entries as on ten;
// only the letter search and going to the far end walk the list.
template <BrowsableEntry Entry>
class ListWalk {
 public:
  ListWalk(Entry*& head, int rows) : head_(head), rows_(std::max(rows, 1)) {}

  Entry* current() const { return current_; }
  Entry* top() const { return top_; }
  int offset() const { return offset_; }
  int rows() const { return rows_; }
  bool empty() const { return head_ == nullptr; }

  // Entry number `wanted` becomes current (the last one when no entry has
  // that number), `cursor_row` rows below the top when enough entries
  // precede it.
  void start(int wanted, int cursor_row) {
    current_ = top_ = nullptr;
    offset_ = 0;
    if (head_ == nullptr) return;
    Entry* entry = list_walk::entryNumbered(head_, wanted);
    place(entry != nullptr ? entry : list_walk::lastEntry(head_), cursor_row);
  }

  // Makes `entry` current with the window placed so that it is `cursor_row`
  // rows down, or as far down as the entries above it allow.
  void place(Entry* entry, int cursor_row) {
    current_ = top_ = entry;
    offset_ = 0;
    const int wanted_offset = std::clamp(cursor_row, 0, rows_ - 1);
    while (offset_ < wanted_offset && top_->prev != nullptr) {
      top_ = top_->prev;
      ++offset_;
    }
  }

  void home() {
    if (empty()) return;
    current_ = top_ = head_;
    offset_ = 0;
  }

  // The last entry on the last list row, or as low as a short list allows.
  void end() {
    if (empty()) return;
    place(last(), rows_ - 1);
  }

  void up() {
    if (empty()) return;
    if (offset_ > 0) {
      current_ = current_->prev;
      --offset_;
    } else if (current_->prev != nullptr) {
      current_ = top_ = current_->prev;
    }
  }

  void down() {
    if (empty() || current_->next == nullptr) return;
    if (offset_ < rows_ - 1) {
      ++offset_;
    } else {
      top_ = top_->next;
    }
    current_ = current_->next;
  }

  // With Scroll Lock the window scrolls by one under a cursor that keeps
  // its screen row.
  void pageUp(bool scroll_lock) {
    if (empty()) return;
    if (scroll_lock) {
      if (top_->prev != nullptr) {
        top_ = top_->prev;
        current_ = current_->prev;
      }
    } else if (offset_ == 0) {
      for (int i = 0; i < rows_ && current_->prev != nullptr; ++i) current_ = current_->prev;
      top_ = current_;
    } else {
      current_ = top_;
      offset_ = 0;
    }
  }

  void pageDown(bool scroll_lock) {
    if (empty()) return;
    if (scroll_lock) {
      if (current_->next != nullptr) {
        current_ = current_->next;
        top_ = top_->next;
      }
    } else if (offset_ < rows_ - 1) {
      while (offset_ < rows_ - 1 && current_->next != nullptr) {
        current_ = current_->next;
        ++offset_;
      }
    } else {
      for (int i = 0; i < rows_ && current_->next != nullptr; ++i) {
        current_ = current_->next;
        top_ = top_->next;
      }
    }
  }

  // The next entry whose text starts with `ch` (letters of either case),
  // searching on from the entry after the current one and round to the
  // current one itself. An entry on the first page shows at its own row,
  // any later one on the last list row. False when none matches.
  bool jump(int ch) {
    if (empty()) return false;
    const int wanted = foldCase(ch);
    Entry* found = nullptr;
    for (Entry* entry = current_->next; entry != nullptr && found == nullptr; entry = entry->next) {
      if (startsWith(*entry, wanted)) found = entry;
    }
    for (Entry* entry = head_; found == nullptr; entry = entry->next) {
      if (startsWith(*entry, wanted)) found = entry;
      if (entry == current_) break;
    }
    if (found == nullptr) return false;
    place(found, std::min(found->number, rows_ - 1));
    return true;
  }

  // Move mode: takes `carried` (the entry that was current before the last
  // key) to where the cursor is now, just before or after the entry there,
  // and makes it current on the cursor row.
  void carry(Entry* carried) {
    Entry* const target = current_;
    if (carried == nullptr || target == nullptr || carried == target) return;
    const int from = carried->number;
    const int to = target->number;
    Entry* const old_next = carried->next;
    unlink(carried);
    if (from < to) {
      insertAfter(carried, target);
    } else {
      list_walk::linkBefore(head_, carried, target);
    }
    // Only the entries from the old place to the new one have moved.
    list_walk::renumberEntries(from < to ? old_next : carried, std::min(from, to), std::max(from, to));
    // The window follows the carried entry, which stays on the cursor row.
    place(carried, offset_);
  }

  // Esc in move mode: the carried (current) entry goes back to number
  // `home`, the place it had when moving began. The window stays where it
  // is when that place is on it, otherwise it follows the entry.
  void restore(int home) {
    Entry* const carried = current_;
    if (carried == nullptr) return;
    Entry* target = carried;
    while (target->number > home && target->prev != nullptr) target = target->prev;
    while (target->number < home && target->next != nullptr) target = target->next;
    const int window_start = top_->number;
    if (home >= window_start && home < window_start + rows_) {
      offset_ = home - window_start;
    } else {
      offset_ = std::min(offset_, home);
    }
    current_ = target;
    carry(carried);
  }

 private:
  static int foldCase(int ch) { return ascii::isLower(ch) ? ch - 'a' + 'A' : ch; }
  static bool startsWith(const Entry& entry, int folded) {
    const std::string_view text = entry.listText();
    return !text.empty() && foldCase(static_cast<unsigned char>(text.front())) == folded;
  }

  // Kept from one call to the next and mended by every relink, so End costs
  // one walk per browse at most.
  Entry* last() {
    tail_ = list_walk::lastEntry(tail_ != nullptr ? tail_ : current_ != nullptr ? current_ : head_);
    return tail_;
  }

  void unlink(Entry* entry) {
    if (entry->next == nullptr) tail_ = entry->prev;
    list_walk::unlinkEntry(head_, entry);
  }
  void insertAfter(Entry* entry, Entry* after) {
    list_walk::linkAfter(head_, entry, after);
    if (entry->next == nullptr) tail_ = entry;
  }

  Entry*& head_;
  Entry* tail_ = nullptr;
  Entry* current_ = nullptr;
  Entry* top_ = nullptr;
  int offset_ = 0;
  int rows_;
};

}  // namespace tarvik

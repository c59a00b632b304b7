#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tarvik {

// The fields every browsable record begins with. `Self` is the record type
// itself, so the links of a list lead to records of that type: a song
// list's links are SongRecord pointers, and code that walks the list needs
// no casts.
//
// A list is held as a pointer to its first entry (null when empty); the
// numbers run 0, 1, 2, ... along the next links, and the list browser both
// relies on that and keeps it so when it reorders entries.
template <class Self>
struct ListEntry {
  Self* next = nullptr;
  Self* prev = nullptr;
  // Position in its list, from 0.
  int number = 0;
  // XORed into the list attribute when the entry is drawn (8, the bright
  // bit, marks an entry); in a list of own colours, the entry's attribute.
  std::uint8_t colour_modifier = 0;
};

// Where a list browser stands on a list: the number of the entry under the
// cursor and the cursor's row below the window's first list row.
struct ListPosition {
  int number = 0;
  int row = 0;
  bool operator==(const ListPosition&) const = default;
};

// A record the list browser can show: the fields above, and the line it
// shows for the record.
template <class Entry>
concept BrowsableEntry = std::derived_from<Entry, ListEntry<Entry>> && requires(const Entry& entry) {
  { entry.listText() } -> std::convertible_to<std::string_view>;
};

// What a caller hangs on a TextEntry; owned by the entry and freed with it.
struct ListEntryData {
  virtual ~ListEntryData() = default;
};

// The plain browsable record: one line of text and, optionally, the caller's
// data. AppendListEntry makes them and FreeList frees them (file lists,
// colour lists); song lists use the library's own records instead.
struct TextEntry : ListEntry<TextEntry> {
  // Not used by the browser; 0 when made by AppendListEntry.
  std::uint8_t flag = 0;
  std::unique_ptr<ListEntryData> data;
  std::string text;

  std::string_view listText() const { return text; }
};

}  // namespace tarvik

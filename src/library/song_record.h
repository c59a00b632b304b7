#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tui/list_entry.h"

namespace tarvik {

inline constexpr std::size_t kMaxTitleLength = 76;
inline constexpr std::size_t kMaxPlayLength = 1680;
inline constexpr std::size_t kMaxDisplayTitleLength = 34;
inline constexpr std::size_t kDisplayTitleSize = kMaxDisplayTitleLength + 1;

// The characters of a title shown in lists: those before the first "|"
// (the left part of the playing title line), at most 34.
std::size_t TitleDisplayLength(std::string_view title);

// One song's text: the title, a NUL, the PLAY string right after it, a NUL,
// held in just the room it needs, so a song costs its own length and not
// the longest a song may be. The SongText never moves while its song lives,
// so a Selected Songs entry can find its song by the SongText's address,
// and the editor rewrites it in place.
class SongText {
 public:
  std::string_view title() const { return std::string_view(bytes_.c_str()); }
  std::string_view play() const { return std::string_view(bytes_.c_str() + title().size() + 1); }
  // Stores both; each is cut at a NUL it holds and at its limit. Returns
  // whether anything had to be cut off.
  bool set(std::string_view title, std::string_view play);
  // The block itself (title, NUL, PLAY string, NUL); it moves when set()
  // stores a new text.
  const char* block() const { return bytes_.c_str(); }

 private:
  // Title, NUL, PLAY string; the string's own terminator is the last NUL.
  std::string bytes_ = std::string(1, '\0');
};

// One song, or one entry of the Selected Songs list. It begins with the
// fields of a browsable list entry (next, prev, number, colour_modifier), so
// that the list browser walks song lists as they are. The colour modifier
// is 8 (bright) while the song is selected.
struct SongRecord : ListEntry<SongRecord> {
  // The song has an entry in the Selected Songs list (0 or 1).
  std::uint8_t selected = 0;
  // A song's own block; a selection entry points at its song's block.
  SongText* text = nullptr;
  // The title as lists show it, NUL-terminated, at most 34 characters.
  char display_title[kDisplayTitleSize] = {};

  // Set for songs only: the block `text` points at belongs to this record.
  // Selection entries leave it empty, so freeing an entry never frees the
  // text it shares.
  std::unique_ptr<SongText> owned_text;

  std::string_view displayTitle() const { return std::string_view(display_title); }
  // What the list browser shows.
  std::string_view listText() const { return displayTitle(); }
  // The first TitleDisplayLength(title) characters of `title`.
  void setDisplayTitle(std::string_view title);
};
static_assert(BrowsableEntry<SongRecord>);

}  // namespace tarvik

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

// The bytes of a loaded song file, rewritten in place into the blocks of
// its songs' texts: a song of a file costs the file's own bytes and no
// copy of them. Kept while any text refers to them.
struct SharedSongBytes {
  std::string bytes;
  std::size_t refs = 0;
};

// One song's text: the title, a NUL, the PLAY string right after it, a NUL,
// held in just the room it needs, so a song costs its own length and not
// the longest a song may be: its own block, or one in the shared bytes of
// the song file it was loaded from. The SongText never moves while its
// song lives, so a Selected Songs entry can find its song by the
// SongText's address, and the editor rewrites it in place.
class SongText {
 public:
  SongText() = default;
  ~SongText() { release(); }
  SongText(const SongText&) = delete;
  SongText& operator=(const SongText&) = delete;

  std::string_view title() const { return std::string_view(data_); }
  std::string_view play() const { return std::string_view(data_ + title().size() + 1); }
  // Stores both; each is cut at a NUL it holds and at its limit. Returns
  // whether anything had to be cut off.
  bool set(std::string_view title, std::string_view play);
  // Refers to a whole block (title, NUL, PLAY string, NUL) that lies in
  // `shared`'s bytes, within the limits, instead of a block of its own.
  void refer(SharedSongBytes& shared, const char* block);
  // The block itself (title, NUL, PLAY string, NUL); it moves when set()
  // stores a new text.
  const char* block() const { return data_; }

 private:
  void release();

  static constexpr char kEmpty[2] = {'\0', '\0'};
  const char* data_ = kEmpty;
  // None: the block is our own (or the empty one).
  SharedSongBytes* shared_ = nullptr;
};

struct SongRecord : ListEntry<SongRecord> {
  // The song has an entry in the Selected Songs list (0 or 1).
  std::uint8_t selected = 0;
  // The title as lists show it, NUL-terminated, at most 34 characters.
  // (Beside `selected`, so that a record of a big song file takes no
  // padding: 88 bytes.)
  char display_title[kDisplayTitleSize] = {};
  // A song's own text; a selection entry points at its song's text.
  SongText* text = nullptr;

  // A song's text lives in its record, `text` pointing here. Selection
  // entries leave theirs empty, so freeing an entry never frees the text
  // it shares.
  SongText own_text;
  bool ownsText() const { return text == &own_text; }

  std::string_view displayTitle() const { return std::string_view(display_title); }
  // What the list browser shows.
  std::string_view listText() const { return displayTitle(); }
  // The first TitleDisplayLength(title) characters of `title`.
  void setDisplayTitle(std::string_view title);
};
static_assert(BrowsableEntry<SongRecord>);

}  // namespace tarvik

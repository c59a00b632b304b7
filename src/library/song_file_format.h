#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "library/song_record.h"
#include "platform/file_system.h"

namespace tarvik {

// A song file is two lines per song, title then PLAY string, each ended by
// CR LF, in code page 437 bytes. Reading also takes a bare LF, and a Ctrl-Z
// ends the file as in any DOS text file.

// What of a song file the reader can use, so that no more is held in
// memory: each line only as far as the longest PLAY string with a CR after
// it and one character more (which tells that it was cut), and nothing
// after a Ctrl-Z.
inline constexpr ReadLimits kSongFileLimits{
    .max_bytes = SIZE_MAX, .max_line_bytes = kMaxPlayLength + 2, .end_byte = 0x1A};

// One song as read: views into the file's bytes, already cut to the limits.
struct SongFileEntry {
  std::string_view title;
  std::string_view play;
  // A line was longer than its limit; the rest of it was dropped.
  bool shortened = false;
};

// Reads songs one by one out of a whole song file held in memory.
class SongFileReader {
 public:
  explicit SongFileReader(std::string_view bytes);
  // The next song; false at the end. A title line without a PLAY line after
  // it is ignored. A title line's leading "$" is not part of the title.
  bool next(SongFileEntry& entry);
  // Where the bytes not yet read begin; null at the end.
  const char* unread() const { return rest_.empty() ? nullptr : rest_.data(); }

 private:
  bool readLine(std::string_view& line);
  std::string_view rest_;
};

// Appends one song's two lines. A title that itself begins with "$" gets a
// second one in front, since reading drops the first: it reads back as it
// was.
void AppendSongLines(std::string& out, std::string_view title, std::string_view play);

// A NUL byte ends a string in memory, so a file that holds one would lose
// everything after it; the NULs go alone instead. True when there were any.
bool DropNulBytes(std::string& bytes);
// What the user is told once after reading a file that held NULs.
inline constexpr std::string_view kNulDroppedNotice = "The file held NUL characters; they have been removed.";

// The name rules: upper case, and ".SNG" appended when there is no "."
// anywhere in the name (a "." in a directory part counts).
std::string SongFileName(std::string_view typed);

}  // namespace tarvik

/*
 * Splits a song file's bytes into title and PLAY views without copying them, and builds the same
 * two-line form for writing; the bytes must outlive the reader and its entries.
 */
#include "library/song_file_format.h"

#include "library/song_record.h"
#include "platform/ascii.h"

namespace tarvik {
namespace {

constexpr char kCtrlZ = 0x1A;
constexpr char kTitleMark = '$';

}  // namespace

SongFileReader::SongFileReader(std::string_view bytes) : rest_(bytes.substr(0, bytes.find(kCtrlZ))) {}

bool SongFileReader::readLine(std::string_view& line) {
  if (rest_.empty()) return false;
  const std::size_t end = rest_.find('\n');
  line = rest_.substr(0, end);
  // Without the test, npos + 1 would wrap to 0 and a last line with no LF would be read again and
  // again.
  rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

bool SongFileReader::next(SongFileEntry& entry) {
  std::string_view title;
  std::string_view play;
  if (!readLine(title) || !readLine(play)) return false;
  if (!title.empty() && title.front() == kTitleMark) title.remove_prefix(1);
  // Measured after the "$" is gone, so the mark does not count against the title's limit, and
  // before the cuts below, which would hide the excess.
  entry.shortened = title.size() > kMaxTitleLength || play.size() > kMaxPlayLength;
  entry.title = title.substr(0, kMaxTitleLength);
  entry.play = play.substr(0, kMaxPlayLength);
  return true;
}

void AppendSongLines(std::string& out, std::string_view title, std::string_view play) {
  if (!title.empty() && title.front() == kTitleMark) out += kTitleMark;
  out += title;
  out += "\r\n";
  out += play;
  out += "\r\n";
}

bool DropNulBytes(std::string& bytes) {
  const std::size_t before = bytes.size();
  std::erase(bytes, '\0');
  return bytes.size() != before;
}

std::string SongFileName(std::string_view typed) {
  std::string name(typed);
  for (char& c : name) c = ascii::upper(c);
  if (name.find('.') == std::string::npos) name += ".SNG";
  return name;
}

}  // namespace tarvik

#include "library/song_import.h"

#include <memory>
#include <utility>

#include "library/song_file_format.h"
#include "library/song_record.h"

namespace tarvik {
namespace {

constexpr char kCtrlZ = 0x1A;
constexpr char kTitleMark = '$';
constexpr char kQuote = '"';
constexpr char kApostrophe = '\'';
constexpr std::string_view kPlayWord = "PLAY";
// A REM statement, and the rest of a line after an apostrophe outside a
// string, are comments.
constexpr std::string_view kRemWord = "REM";
constexpr std::string_view kThen = "THEN";
constexpr std::string_view kElse = "ELSE";

constexpr std::string_view kOpenFailure = "Error opening import file.  No songs imported.";
constexpr std::string_view kNoSongs = "No songs found in file.";
constexpr std::string_view kLowMemory = "WARNING - Low memory; not all songs were imported.";
constexpr std::string_view kLowMemoryOne = "WARNING - Low memory; song not imported.";
constexpr std::string_view kShortened = "Some titles or songs were too long and have been shortened.";
constexpr std::string_view kProgress = "Importing songs...";

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `word` (in capitals) stands at `at` as a keyword: what comes
// before it is no letter (a blank, ":", the line number) or is THEN or
// ELSE, which condensed listings run together with the next statement.
// So "DISPLAY" holds no PLAY.
bool keywordAt(std::string_view line, std::size_t at, std::string_view word) {
  if (line.substr(at, word.size()) != word) return false;
  if (at == 0 || !isLetter(line[at - 1])) return true;
  const std::string_view before = line.substr(0, at);
  return before.ends_with(kThen) || before.ends_with(kElse);
}

}  // namespace

ImportLineReader::ImportLineReader(std::string_view bytes) : rest_(bytes.substr(0, bytes.find(kCtrlZ))) {}

int ImportLineReader::ReadTextLine(std::string_view& line) {
  while (!rest_.empty()) {
    // Only as far as a piece can reach: a line end further on belongs to a
    // later piece, and looking for it each time would make a long line cost
    // the square of its length.
    const std::size_t end = rest_.substr(0, kPieceLength + 1).find('\n');
    std::string_view piece = rest_.substr(0, end);
    if (piece.size() > kPieceLength) {
      // The rest of a long line is the next piece.
      piece = piece.substr(0, kPieceLength);
      rest_.remove_prefix(kPieceLength);
    } else {
      rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
      if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    }
    std::size_t start = 0;
    while (start < piece.size() && isBlank(piece[start])) ++start;
    piece.remove_prefix(start);
    if (piece.empty()) continue;
    line = piece;
    return 1;
  }
  line = {};
  return 0;
}

int ImportLineReader::ReadPlayStrings(std::vector<std::string_view>& strings) {
  std::string_view line;
  while (ReadTextLine(line) == 1) {
    strings = PlayStringsOfLine(line);
    if (!strings.empty()) return 1;
  }
  strings.clear();
  return 0;
}

std::vector<std::string_view> PlayStringsOfLine(std::string_view line) {
  std::vector<std::string_view> strings;
  // A PLAY statement has been met and waits for its string.
  bool awaiting_string = false;
  std::size_t at = 0;
  while (at < line.size()) {
    const char c = line[at];
    if (c == kQuote) {
      const std::size_t close = line.find(kQuote, at + 1);
      const std::string_view text =
          line.substr(at + 1, close == std::string_view::npos ? std::string_view::npos : close - at - 1);
      if (awaiting_string && !text.empty()) strings.push_back(text);
      awaiting_string = false;
      if (close == std::string_view::npos) break;
      at = close + 1;
      continue;
    }
    if (c == kApostrophe) break;
    if (keywordAt(line, at, kRemWord)) break;
    if (keywordAt(line, at, kPlayWord)) {
      const std::size_t after = at + kPlayWord.size();
      // "PLAYER$" holds no music.
      if (after == line.size() || !(isLetter(line[after]) || isDigit(line[after]))) awaiting_string = true;
      at = after;
      continue;
    }
    ++at;
  }
  return strings;
}

AsciiSongReader::AsciiSongReader(std::string_view bytes) : lines_(bytes) {}

bool AsciiSongReader::next(ImportedSong& song) {
  std::string_view line;
  if (at_start_) {
    at_start_ = false;
    while (lines_.ReadTextLine(line) == 1) {
      if (line.front() == kTitleMark) {
        title_line_ = line;
        have_title_line_ = true;
        break;
      }
    }
  }
  if (!have_title_line_) return false;
  song.title.assign(title_line_.substr(1));
  song.play.clear();
  song.shortened = false;
  have_title_line_ = false;
  while (lines_.ReadTextLine(line) == 1) {
    if (line.front() == kTitleMark) {
      title_line_ = line;
      have_title_line_ = true;
      break;
    }
    if (song.play.size() + line.size() > kMaxPlayLength) {
      song.shortened = true;
      continue;
    }
    song.play += line;
  }
  return true;
}

std::string JoinBasicPlayStrings(std::string_view bytes, bool* shortened) {
  ImportLineReader lines(bytes);
  std::string play;
  bool cut = false;
  std::vector<std::string_view> strings;
  while (lines.ReadPlayStrings(strings) == 1) {
    for (std::string_view text : strings) {
      if (play.size() + text.size() > kMaxPlayLength) {
        cut = true;
        continue;
      }
      play += text;
    }
  }
  if (shortened != nullptr) *shortened = cut;
  return play;
}

// The progress message over the reading of an import file, which can be
// long; it goes before any Alert Box so that the box stands alone.
class SongImport::Progress {
 public:
  explicit Progress(Dialogs& dialogs)
      : dialogs_(dialogs), handle_(dialogs.ShowMessage(kProgress, ColorArea::DisplayOfSongs)) {}
  ~Progress() { close(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void close() {
    if (handle_ >= 0) dialogs_.CloseMessage(handle_);
    handle_ = -1;
  }

 private:
  Dialogs& dialogs_;
  int handle_;
};

SongImport::SongImport(SongLibrary& library, Dialogs& dialogs, DosServices& dos, FileSystem& files)
    : library_(library), dialogs_(dialogs), dos_(dos), files_(files) {}

bool SongImport::readImportFile(const std::string& name, std::string& bytes, Progress& progress) {
  const std::string path = name.empty() ? name : dos_.resolveName(name);
  if (path.empty() || files_.kind(path) != FileSystem::Kind::RegularFile || files_.readFile(path, bytes)) {
    progress.close();
    dialogs_.AlertBox(kOpenFailure, 12, 40);
    return false;
  }
  had_nul_ = DropNulBytes(bytes);
  return true;
}

int SongImport::ImportAscii(const std::string& name, bool keep_songs) {
  SongList& songs = library_.songs();
  if (!keep_songs && !songs.empty()) {
    // The selection goes first: its entries would point at deleted songs.
    library_.EmptySelection();
    library_.deletedSongs().prependList(songs);
    // The song list no longer matches the song file, whatever the import
    // brings.
    library_.setChanged(true);
    library_.currentSongNumber() = 0;
    library_.currentRow() = 0;
  }

  Progress progress(dialogs_);
  std::string bytes;
  if (!readImportFile(name, bytes, progress)) return 0;
  AsciiSongReader reader(bytes);
  ImportedSong song;
  if (!reader.next(song)) {
    progress.close();
    dialogs_.AlertBox(kNoSongs, 12, 40);
    return 0;
  }

  SongRecord* last = songs.last();
  bool low_memory = false;
  bool shortened = false;
  do {
    bool cut = false;
    std::unique_ptr<SongRecord> record = library_.NewSong(song.title, song.play, &cut);
    if (record == nullptr) {
      low_memory = true;
      break;
    }
    shortened = shortened || cut || song.shortened;
    last = songs.insertAfter(last, std::move(record));
    library_.setChanged(true);
  } while (reader.next(song));

  library_.currentSongNumber() = 0;
  library_.currentRow() = 0;
  progress.close();
  if (low_memory) {
    dialogs_.AlertBox(kLowMemory, 12, 40);
  } else if (shortened) {
    dialogs_.AlertBox(kShortened, 12, 40);
  }
  if (had_nul_) dialogs_.AlertBox(kNulDroppedNotice, 12, 40);
  return 1;
}

int SongImport::ImportBasic(const std::string& name, std::string_view title) {
  Progress progress(dialogs_);
  std::string bytes;
  if (!readImportFile(name, bytes, progress)) return 0;
  bool shortened = false;
  const std::string play = JoinBasicPlayStrings(bytes, &shortened);
  bool cut = false;
  std::unique_ptr<SongRecord> record = library_.NewSong(title.empty() ? std::string_view(name) : title, play, &cut);
  progress.close();
  if (record == nullptr) {
    dialogs_.AlertBox(kLowMemoryOne, 12, 40);
    return 1;
  }
  SongList& songs = library_.songs();
  songs.insertAfter(songs.last(), std::move(record));
  library_.setChanged(true);
  if (shortened || cut) dialogs_.AlertBox(kShortened, 12, 40);
  if (had_nul_) dialogs_.AlertBox(kNulDroppedNotice, 12, 40);
  return 1;
}

}  // namespace tarvik

/*
 * Brings songs from titled text files, BASIC programs and MIDI files into the song list. Text
 * flows block by block from a FileReader through ImportLineReader, which hands out trimmed pieces;
 * AsciiSongReader gathers these into songs and BasicMusicReader picks PLAY strings out of them.
 * MIDI bytes are read whole instead and pass through the hooks given to setMidiHooks. SongImport
 * turns the results into records, appends them to the library's list and marks the library as
 * changed. A progress message covers the reading and is closed before a box appears.
 */
#include "library/song_import.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "library/song_file_format.h"
#include "library/song_record.h"

namespace tarvik {
namespace {

constexpr char kCtrlZ = 0x1A;
// How much of an import file is read at a time.
constexpr std::size_t kReadAhead = 64 * 1024;
constexpr char kTitleMark = '$';
constexpr std::string_view kOpenFailure = "Error opening import file.  No songs imported.";
constexpr std::string_view kNoSongs = "No songs found in file.";
constexpr std::string_view kLowMemory = "WARNING - Low memory; not all songs were imported.";
constexpr std::string_view kLowMemoryOne = "WARNING - Low memory; song not imported.";
constexpr std::string_view kShortened = "Some titles or songs were too long and have been shortened.";
constexpr std::string_view kProgress = "Importing songs...";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

constexpr std::string_view kMidiNotReadable = "This is not a MIDI file Tarvik can read.";

}  // namespace

ImportLineReader::ImportLineReader(std::string_view bytes) : rest_(bytes.substr(0, bytes.find(kCtrlZ))) {}

ImportLineReader::ImportLineReader(FileReader& file) : file_(&file), ended_(false) {}

// Appends the next block to the unread rest; false once the input has ended. Moving the buffer
// invalidates views into it, so a line from ReadTextLine holds only until the next call.
bool ImportLineReader::fill() {
  if (ended_) return false;
  // What is left moves to the front; the view stays at the buffer's end.
  buffer_.erase(0, buffer_.size() - rest_.size());
  const std::size_t before = buffer_.size();
  // A truthy result and a read that adds nothing both end the input. This call still returns true,
  // so that bytes which did arrive are used; the next one returns false.
  if (file_->read(buffer_, kReadAhead) || buffer_.size() == before) ended_ = true;
  // Bytes before `before` were searched when they came in. The cut comes ahead of the NUL removal,
  // so NULs behind the mark do not set had_nul_.
  const std::size_t mark = buffer_.find(kCtrlZ, before);
  if (mark != std::string::npos) {
    buffer_.resize(mark);
    ended_ = true;
  }
  // A block of nothing but NULs leaves the buffer as it was, yet does not end the input: the size
  // was compared before they were removed.
  const auto nul = std::remove(buffer_.begin() + static_cast<std::ptrdiff_t>(before), buffer_.end(), '\0');
  had_nul_ = had_nul_ || nul != buffer_.end();
  buffer_.erase(nul, buffer_.end());
  rest_ = buffer_;
  return true;
}

// Gives 1 with the next non-blank piece, 0 at the end. A line longer than kPieceLength comes as
// several pieces that the caller cannot tell from lines: were the length 4, "ABCDEF" would arrive
// as "ABCD" and then "EF".
int ImportLineReader::ReadTextLine(std::string_view& line) {
  for (;;) {
    // A piece, and the line end after it (CR LF), must be in view.
    while (rest_.size() < kPieceLength + 2 && fill()) {
    }
    if (rest_.empty()) break;
    // Only as far as a piece can reach: a line end further on belongs to a
    // later piece, and looking for it each time would make a long line cost
    // the square of its length.
    const std::size_t end = rest_.substr(0, kPieceLength + 1).find_first_of("\r\n");
    // With no line end in reach, `end` is npos and the piece is the whole rest, so a size above
    // kPieceLength means that the line goes on. A line of exactly kPieceLength still ends here, as
    // the search covers one character more.
    std::string_view piece = rest_.substr(0, end);
    if (piece.size() > kPieceLength) {
      // The rest of a long line is the next piece.
      piece = piece.substr(0, kPieceLength);
      rest_.remove_prefix(kPieceLength);
    } else if (end == std::string_view::npos) {
      // Only a last line without a line end gets here: had more input followed, the rest would
      // hold at least kPieceLength + 2 characters.
      rest_ = {};
    } else {
      // CR LF, LF, or a CR alone, as some machines wrote their lines.
      const bool crlf = rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n';
      rest_.remove_prefix(end + (crlf ? 2 : 1));
    }
    std::size_t start = 0;
    while (start < piece.size() && isBlank(piece[start])) ++start;
    piece.remove_prefix(start);
    // Callers rely on this when they look at line.front() without testing for an empty line.
    if (piece.empty()) continue;
    line = piece;
    return 1;
  }
  line = {};
  return 0;
}

BasicMusicReader::BasicMusicReader(std::string_view bytes) : lines_(bytes) {}
BasicMusicReader::BasicMusicReader(FileReader& file) : lines_(file) {}

// Reads on until a line yields at least one string. A 0 means either the end or a stop by the
// watch, so the watch itself must record which it was. variables_ lives across calls and sees the
// lines in file order.
int BasicMusicReader::ReadPlayStrings(std::vector<std::string>& strings) {
  strings.clear();
  std::string_view line;
  while (lines_.ReadTextLine(line) == 1) {
    // The count runs on across calls, so the watch is asked at every watch_every_-th line of the
    // program, however the lines fall into calls.
    if (line_watch_ && ++lines_read_ % watch_every_ == 0 && !line_watch_()) return 0;
    variables_.ReadLine(line, strings);
    if (!strings.empty()) return 1;
  }
  return 0;
}

AsciiSongReader::AsciiSongReader(std::string_view bytes) : lines_(bytes) {}
AsciiSongReader::AsciiSongReader(FileReader& file) : lines_(file) {}

// A song ends only where the next title line is met, so that line is kept in title_line_ for the
// following call. From "$A", "CDE", "FG", "$B" come A with "CDEFG", then B with an empty play
// string, then false. Text ahead of the first "$" is skipped.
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
    // A line goes in whole or not at all. With room for 5 characters left, a line of 8 is passed
    // over and a following one of 3 is still added.
    if (song.play.size() + line.size() > kMaxPlayLength) {
      song.shortened = true;
      continue;
    }
    song.play += line;
  }
  return true;
}

std::string JoinBasicPlayStrings(std::string_view bytes, bool* shortened, const std::function<bool()>& stop,
                                 bool* stopped) {
  BasicMusicReader reader(bytes);
  return JoinBasicPlayStrings(reader, shortened, stop, stopped);
}

// Joins the strings in program order, leaving out whole any that no longer fits. After a stop the
// result is what was gathered so far, so check `stopped` before using it. The watch refers to this
// call's parameters: set a new one before reading further from the same reader.
std::string JoinBasicPlayStrings(BasicMusicReader& reader, bool* shortened, const std::function<bool()>& stop,
                                 bool* stopped) {
  std::string play;
  bool cut = false;
  std::vector<std::string> strings;
  if (stopped != nullptr) *stopped = false;
  // Asked between lines, so that a program of many lines answers at once.
  reader.setLineWatch(kLinesBetweenStopChecks, [&] {
    if (!stop || !stop()) return true;
    if (stopped != nullptr) *stopped = true;
    return false;
  });
  while (reader.ReadPlayStrings(strings) == 1) {
    for (const std::string& text : strings) {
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

  // May be called early and again by the destructor; the -1 keeps the message from being closed
  // twice.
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

// Ends in one of three ways: songs, `cancelled`, or a reason to show the user. The choice is
// offered only when there are several lines and a hook to ask with; otherwise the default line is
// taken. An index outside the list counts as cancelling.
MidiImportSongs MidiSongsOfFile(std::string_view bytes, std::string_view file_title, const ReadMidiHook& read,
                                const PlayNoteTimer& timer, const ChooseMidiLineHook& choose) {
  MidiImportSongs result;
  MidiFileEvents events;
  if (!read || !timer) {
    result.reason = kMidiNotReadable;
    return result;
  }
  if (!read(bytes, events, result.reason)) {
    if (result.reason.empty()) result.reason = kMidiNotReadable;
    return result;
  }
  const MidiLineList lines = ListMidiLines(events);
  if (lines.lines.empty()) {
    result.reason = kNoMidiNotes;
    return result;
  }
  int chosen = lines.default_line;
  if (lines.lines.size() > 1 && choose) {
    chosen = choose(lines);
    if (chosen < 0 || chosen >= static_cast<int>(lines.lines.size())) {
      result.cancelled = true;
      return result;
    }
  }
  const MidiLine& line = lines.lines[static_cast<std::size_t>(chosen)];
  result.songs = MidiLineToSongs(events, line, line.named ? std::string_view(line.name) : file_title, timer);
  return result;
}

void SongImport::setMidiHooks(ReadMidiHook read, PlayNoteTimer timer) {
  read_midi_ = std::move(read);
  note_timer_ = std::move(timer);
}

SongImport::MidiOutcome SongImport::ImportMidi(const std::string& name, std::string_view title,
                                               const ChooseMidiLineHook& choose) {
  Progress progress(dialogs_);
  std::string bytes;
  const std::string path = name.empty() ? name : dos_.resolveName(name);
  // The size is asked first, so that a file over the limit is never loaded into memory.
  if (!path.empty() && files_.identify(path).size_bytes > static_cast<std::int64_t>(kLargestMidiFile)) {
    progress.close();
    dialogs_.AlertBox(kMidiTooLarge);
    return MidiOutcome::Failed;
  }
  // False for `text`: a zero byte is ordinary data in a MIDI file and must stay.
  if (!readImportFile(name, bytes, progress, false)) return MidiOutcome::Failed;
  // The list of lines stands alone, and the conversion follows it.
  progress.close();
  MidiImportSongs read = MidiSongsOfFile(bytes, title.empty() ? std::string_view(name) : title, read_midi_,
                                         note_timer_, choose);
  if (read.cancelled) return MidiOutcome::Cancelled;
  if (read.songs.empty()) {
    dialogs_.AlertBox(read.reason);
    return MidiOutcome::Failed;
  }
  SongList& songs = library_.songs();
  SongRecord* last = songs.last();
  for (const MidiSong& song : read.songs) {
    std::unique_ptr<SongRecord> record = library_.NewSong(song.title, song.play);
    if (record == nullptr) {
      dialogs_.AlertBox(kLowMemory);
      break;
    }
    // Moving `last` along keeps the songs in the order they were made. If memory runs out, those
    // already added stay.
    last = songs.insertAfter(last, std::move(record));
    library_.setChanged(true);
  }
  return MidiOutcome::Imported;
}

std::unique_ptr<FileReader> SongImport::openImportFile(const std::string& name, Progress& progress) {
  const std::string path = name.empty() ? name : dos_.resolveName(name);
  std::unique_ptr<FileReader> reader;
  // Tested left to right: only a regular file is opened, and a truthy result from openReader
  // counts as failure.
  if (path.empty() || files_.kind(path) != FileSystem::Kind::RegularFile || files_.openReader(path, reader)) {
    progress.close();
    dialogs_.AlertBox(kOpenFailure);
    return nullptr;
  }
  return reader;
}

bool SongImport::readImportFile(const std::string& name, std::string& bytes, Progress& progress, bool text) {
  const std::string path = name.empty() ? name : dos_.resolveName(name);
  if (path.empty() || files_.kind(path) != FileSystem::Kind::RegularFile || files_.readFile(path, bytes)) {
    progress.close();
    dialogs_.AlertBox(kOpenFailure);
    return false;
  }
  had_nul_ = text && DropNulBytes(bytes);
  return true;
}

// Reads one song ahead, so that a file without any is reported before the adding starts. With
// keep_songs false the old songs move to the deleted ones before the file is even opened, so they
// are off the list also when the import fails.
SongImport::ImportResult SongImport::ImportAscii(const std::string& name, bool keep_songs) {
  SongList& songs = library_.songs();
  if (!keep_songs && !songs.empty()) {
    // The selection goes first: its entries would point at deleted songs.
    library_.EmptySelection();
    library_.deletedSongs().prependList(songs);
    // The song list no longer matches the song file, whatever the import
    // brings.
    library_.setChanged(true);
    library_.setSongsPosition({});
  }

  Progress progress(dialogs_);
  const std::unique_ptr<FileReader> file = openImportFile(name, progress);
  if (file == nullptr) return ImportResult::NotImported;
  AsciiSongReader reader(*file);
  ImportedSong song;
  if (!reader.next(song)) {
    progress.close();
    dialogs_.AlertBox(kNoSongs);
    return ImportResult::NotImported;
  }

  SongRecord* last = songs.last();
  SongRecord* const before = last;
  // Taken after the old songs were moved out, which sets the mark: a stop then restores the list
  // to empty but still leaves it changed.
  const bool changed_before = library_.changed();
  bool low_memory = false;
  bool shortened = false;
  int read = 0;
  do {
    if (stop_ && ++read % kLinesBetweenStopChecks == 0 && stop_()) {
      // Stopped: nothing of this file is added.
      while (songs.last() != before) songs.unlink(songs.last());
      songs.renumber();
      library_.setChanged(changed_before);
      return ImportResult::NotImported;
    }
    bool cut = false;
    std::unique_ptr<SongRecord> record = library_.NewSong(song.title, song.play, &cut);
    if (record == nullptr) {
      low_memory = true;
      break;
    }
    // Two separate losses: `cut` comes from NewSong, song.shortened from lines the reader left
    // out.
    shortened = shortened || cut || song.shortened;
    last = songs.insertAfter(last, std::move(record));
    library_.setChanged(true);
  } while (reader.next(song));

  library_.setSongsPosition({});
  progress.close();
  if (low_memory) {
    dialogs_.AlertBox(kLowMemory);
  } else if (shortened) {
    dialogs_.AlertBox(kShortened);
  }
  if (reader.hadNul()) dialogs_.AlertBox(kNulDroppedNotice);
  return ImportResult::Imported;
}

// Makes one song of the whole program, with the file name as title when none is given. The reader
// is created here rather than inside the join, so that hadNul() can be asked afterwards.
SongImport::ImportResult SongImport::ImportBasic(const std::string& name, std::string_view title) {
  Progress progress(dialogs_);
  const std::unique_ptr<FileReader> file = openImportFile(name, progress);
  if (file == nullptr) return ImportResult::NotImported;
  BasicMusicReader reader(*file);
  bool shortened = false;
  bool stopped = false;
  const std::string play = JoinBasicPlayStrings(reader, &shortened, stop_, &stopped);
  // Leaves before a record is made, so the library is untouched; the destructor of `progress`
  // takes the message down.
  if (stopped) return ImportResult::NotImported;
  bool cut = false;
  std::unique_ptr<SongRecord> record = library_.NewSong(title.empty() ? std::string_view(name) : title, play, &cut);
  progress.close();
  if (record == nullptr) {
    dialogs_.AlertBox(kLowMemoryOne);
    return ImportResult::Imported;
  }
  SongList& songs = library_.songs();
  songs.insertAfter(songs.last(), std::move(record));
  library_.setChanged(true);
  if (shortened || cut) dialogs_.AlertBox(kShortened);
  if (reader.hadNul()) dialogs_.AlertBox(kNulDroppedNotice);
  return ImportResult::Imported;
}

}  // namespace tarvik

#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/basic_strings.h"
#include "library/midi_import.h"
#include "library/song_library.h"
#include "platform/pc/dos_services.h"
#include "platform/file_system.h"
#include "tui/dialogs.h"

namespace tarvik {

// The lines of an import file (ASCII songs or a BASIC program) held in
// memory, read the way both importers take them: a Ctrl-Z ends the file,
// CR LF, a bare LF or a bare CR ends a line, leading blanks (and tabs) are removed and
// lines of nothing but blanks are passed over. A line longer than 254
// characters comes as several pieces, each read as a line of its own.
class ImportLineReader {
 public:
  static constexpr std::size_t kPieceLength = 254;

  explicit ImportLineReader(std::string_view bytes);
  // Reads the file as lines are asked for: no more of it is held than a
  // piece of a line and what is read ahead. NUL bytes are dropped.
  explicit ImportLineReader(FileReader& file);

  // 1 with the next line in `line` (a view that holds until the next
  // call); 0 at the end, `line` then empty.
  int ReadTextLine(std::string_view& line);
  // The file held NUL bytes (read from a file only).
  bool hadNul() const { return had_nul_; }

 private:
  // More of the file after what is left; false at its end.
  bool fill();

  std::string buffer_;
  // What is left to read: the end of `buffer_`, or of the bytes given.
  std::string_view rest_;
  FileReader* file_ = nullptr;
  bool ended_ = true;
  bool had_nul_ = false;
};

// The music of a BASIC program's PLAY statements, line by line from the
// top. A PLAY statement's first voice is a string expression: string
// literals, string variables holding what was last assigned to them above
// it, "+" and the "X" command with VARPTR$; a part that only the running
// program knows plays nothing (see BasicStrings).
class BasicMusicReader {
 public:
  explicit BasicMusicReader(std::string_view bytes);
  explicit BasicMusicReader(FileReader& file);
  bool hadNul() const { return lines_.hadNul(); }
  // 1 with the non-empty PLAY strings of the next line that has any, in
  // their order; 0 at the end.
  int ReadPlayStrings(std::vector<std::string>& strings);
  std::size_t partsLookedAt() const { return variables_.partsLookedAt(); }
  // Called every `every` lines; false ends the reading (as the end of the
  // file does).
  void setLineWatch(int every, std::function<bool()> watch) {
    watch_every_ = every > 0 ? every : 1;
    line_watch_ = std::move(watch);
  }

 private:
  ImportLineReader lines_;
  std::function<bool()> line_watch_;
  int watch_every_ = 1;
  long long lines_read_ = 0;
  BasicStrings variables_;
};

// One song of an ASCII file as read.
struct ImportedSong {
  std::string title;
  std::string play;
  // A PLAY line was left out because the string would have grown past its
  // limit.
  bool shortened = false;
};

// The songs of an ASCII file, one by one. Lines before the first "$" line
// are comments. A "$" line starts a song; the rest of it is the title, and
// the lines up to the next "$" line are joined, without anything between
// them, into the PLAY string. A line that would make it longer than 1680
// characters is left out; shorter lines after it still count.
class AsciiSongReader {
 public:
  explicit AsciiSongReader(std::string_view bytes);
  explicit AsciiSongReader(FileReader& file);
  bool hadNul() const { return lines_.hadNul(); }
  // False when there are no more songs.
  bool next(ImportedSong& song);

 private:
  ImportLineReader lines_;
  std::string title_line_;
  bool have_title_line_ = false;
  bool at_start_ = true;
};

// The PLAY strings of a whole BASIC program joined into one, in order; a
// string that would make it longer than 1680 characters is left out
// (`shortened` then set). A program whose PLAY statements hold only string
// literals gives the text between the quote after each PLAY and the next.
// `stop` is asked now and then while the program is read (every
// kLinesBetweenStopChecks lines); when it says so, reading ends at once
// and `stopped` is set.
std::string JoinBasicPlayStrings(std::string_view bytes, bool* shortened = nullptr,
                                 const std::function<bool()>& stop = {}, bool* stopped = nullptr);
std::string JoinBasicPlayStrings(BasicMusicReader& reader, bool* shortened = nullptr,
                                 const std::function<bool()>& stop = {}, bool* stopped = nullptr);
inline constexpr int kLinesBetweenStopChecks = 256;

// The MIDI reader of the layer that holds libsmf: false with the reason
// the user is told when the bytes are not a MIDI file it can read.
using ReadMidiHook = std::function<bool(std::string_view bytes, MidiFileEvents& events, std::string& reason)>;
// Which line of a file with several to import: an index into the list, or
// -1 when the user cancelled.
using ChooseMidiLineHook = std::function<int(const MidiLineList& lines)>;

// The songs of a MIDI file's chosen line, titled with the track's name or
// else `file_title`. None, with `reason` set, for a file that cannot be
// read or holds no notes.
struct MidiImportSongs {
  std::vector<MidiSong> songs;
  std::string reason;
  bool cancelled = false;
};
MidiImportSongs MidiSongsOfFile(std::string_view bytes, std::string_view file_title, const ReadMidiHook& read,
                                const PlayNoteTimer& timer, const ChooseMidiLineHook& choose = {});

inline constexpr std::string_view kNoMidiNotes = "No notes found in the MIDI file.  No songs imported.";

// Adding the songs of import files to a SongLibrary. While a file is read
// the progress message "Importing songs..." stands in the middle of the
// screen.
class SongImport {
 public:
  enum class ImportResult { Imported, NotImported };

  SongImport(SongLibrary& library, Dialogs& dialogs, DosServices& dos, FileSystem& files);

  // The songs of the ASCII file `name` (matched without regard to case),
  // added after the last song. Without `keep_songs` the song list is first
  // moved, as it is, in front of the deleted list, where Undelete finds it;
  // that happens even when the file then cannot be read. NotImported when
  // no song was added (the user has been told why).
  ImportResult ImportAscii(const std::string& name, bool keep_songs);
  // One song, titled `title`, holding all PLAY strings of the BASIC program
  // `name`; a program without any gives a song with an empty PLAY string.
  // Imported when the file was read, also when there was then no memory
  // for the song; NotImported when it could not be opened or the user
  // stopped the import (nothing is added then).
  ImportResult ImportBasic(const std::string& name, std::string_view title);
  // What tells a long import that the user wants it stopped (Esc); the
  // shell's also ends the program on Ctrl-C. None: imports run to the end.
  void setStopCheck(std::function<bool()> stop) { stop_ = std::move(stop); }
  // The songs of one line of the MIDI file `name`, added after the last
  // song; `choose` asks which line when there are several.
  enum class MidiOutcome { Imported, Failed, Cancelled };
  MidiOutcome ImportMidi(const std::string& name, std::string_view title, const ChooseMidiLineHook& choose);
  // What reads MIDI files and how PLAY times its notes; without them a
  // MIDI file cannot be imported.
  void setMidiHooks(ReadMidiHook read, PlayNoteTimer timer);

 private:
  class Progress;

  // The file opened for reading; none, once the user has been told, when
  // it cannot be read.
  std::unique_ptr<FileReader> openImportFile(const std::string& name, Progress& progress);
  // False, once the user has been told, when the file cannot be read.
  // A text file loses its NUL bytes (had_nul_ tells); a binary one is kept
  // as it is.
  bool readImportFile(const std::string& name, std::string& bytes, Progress& progress, bool text = true);

  SongLibrary& library_;
  Dialogs& dialogs_;
  DosServices& dos_;
  FileSystem& files_;
  std::function<bool()> stop_;
  ReadMidiHook read_midi_;
  PlayNoteTimer note_timer_;
  // The file last read held NUL bytes, which were dropped.
  bool had_nul_ = false;
};

}  // namespace tarvik

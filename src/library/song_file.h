#pragma once

#include <string>
#include <string_view>

#include "library/song_library.h"
#include "platform/pc/dos_services.h"
#include "platform/file_system.h"
#include "tui/dialogs.h"

namespace tarvik {

// The batch modes of loading: instead of keeping the songs, each one is
// handed over as it is read (played, or written to the export file) and
// then dropped. The shell passes one to the start-up load when "/P" or
// "/X" was given.
class SongLoadMode {
 public:
  virtual ~SongLoadMode() = default;
  // The progress notice: "Playing songs..." or "Exporting songs...".
  virtual std::string_view ProgressText() const = 0;
  // Before the first song (the export file is opened here); false abandons
  // the load, having told the user why.
  virtual bool BeginLoad() = 0;
  // One song, just read; it is meanwhile the only song of the song list
  // (number 0). False stops reading (Esc during play-only).
  virtual bool TakeSong(SongRecord& song) = 0;
  // After the last song, also when reading stopped early.
  virtual void EndLoad() = 0;
};

// What a command that wrote songs tells: "17 songs saved to MINE.SNG."
// (`thing` is "song" or "title", `done` "saved to" or "exported to"); the
// file by its own name, without its folders, so that the line fits on the
// Status Line.
std::string WrittenNotice(std::size_t count, std::string_view thing, std::string_view done,
                          std::string_view file_name);

// Opening, creating, reading and saving the current song file of a
// SongLibrary. Name buffers are in and out: the name is upper-cased and may
// get ".SNG"; pass the library's currentFileName() where the name is to
// stay current.
class SongFiles {
 public:
  enum class OpenResult { Opened, NotOpened };
  enum class LoadResult { Loaded, NotLoaded };
  enum class SaveResult {
    Saved,
    // An empty answer to the name question: the user wants no file.
    NotWanted,
    // Esc, or a failure the user has been told of.
    NotSaved,
  };

  SongFiles(SongLibrary& library, Dialogs& dialogs, DosServices& dos, FileSystem& files);

  // Opens an existing song file (matching its name without regard to
  // case), or offers to create it. Opened: it is then the open song file;
  // NotOpened: `name` is cleared and the song file open before stays.
  // A file that may be read but not written is opened for browsing and
  // playing; the load tells the user that changes cannot be saved.
  OpenResult OpenSongFile(std::string& name);
  // What becomes of an existing file the user agrees to overwrite.
  enum class Overwrite {
    // Emptied at once, by a safe replacement.
    Empty,
    // Left as it is until the next WriteSongFile replaces it whole, so
    // that a failed write loses nothing.
    ByNextWrite,
  };
  // Makes a new empty song file, asking before it replaces an existing one
  // (and before touching it). A file that may not be replaced is not
  // offered. Opened: the new file is the open song file; NotOpened as for
  // OpenSongFile.
  OpenResult CreateSongFile(std::string& name, Overwrite overwrite = Overwrite::Empty);
  // Reads every song of the open song file, replacing the song list or
  // appending to it; with a mode, hands each song to it instead.
  LoadResult LoadSongFile(bool replace, SongLoadMode* mode = nullptr);
  // Writes the whole song list to the open song file, replacing it safely.
  // False, after telling the user, when it could not be saved; the old file
  // is then untouched.
  bool WriteSongFile();
  // What an empty answer to the name question means.
  enum class EmptyName {
    // The user does not want the songs saved.
    NotWanted,
    // The user has just said YES to saving: an empty name is no answer, and
    // the command that asked must not go on as if the songs were safe.
    Cancels,
  };
  // Without a current file the user is asked for a name first; an empty
  // answer gives NotWanted or, with EmptyName::Cancels, NotSaved.
  SaveResult SaveSongs(std::string& name, EmptyName empty_name = EmptyName::NotWanted);
  // No song file is open afterwards.
  void CloseSongFile();

 private:
  // Where a file of this name is created: its directories matched without
  // regard to case, the file's own name as shown.
  std::string creationPath(const std::string& name) const;
  void openHandle(const std::string& path, bool writable);
  void noSongFile(std::string& name);
  // A write in place of the open file that was cut off: the user is told
  // and may put the file back as it was.
  void offerUnfinishedSave();

  SongLibrary& library_;
  Dialogs& dialogs_;
  DosServices& dos_;
  FileSystem& files_;
};

}  // namespace tarvik

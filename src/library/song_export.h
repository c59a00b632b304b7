#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/song_file.h"
#include "library/song_library.h"
#include "platform/pc/dos_services.h"
#include "platform/file_system.h"
#include "platform/audio/sound_file_output.h"
#include "tui/dialogs.h"

namespace tarvik {

class PickLists;

// The ASCII song format (".DAT"), one song after another:
//   "$" and the title
//   the PLAY string, wrapped into lines of at most 76 characters
//   a line holding one blank
// Lines end with CR LF; the bytes are code page 437 as everywhere else.
inline constexpr std::size_t kWrapWidth = 76;
inline constexpr std::string_view kLineEnd = "\r\n";

// The lines WriteWrapped writes, as views into `play`. A line is cut before
// the last letter in reach (so a command stays together with its numbers)
// or the last run of blanks; the blanks at a cut are dropped, so no line
// ends in one, and the reader joins the lines without anything between.
// No line begins with a blank, a tab or a "$" (the reader would drop the
// first two and take a "$" line for the next title): those are dropped at
// the start of a line as well. A cut is only taken where the dropped
// characters separate nothing, so the joined lines play as the string
// did: "C 8" is never cut into "C" and "8", which would join as "C8".
std::vector<std::string_view> WrapPlayString(std::string_view play, std::size_t width = kWrapWidth);
// Appends the wrapped PLAY string, each line ended by CR LF.
void WriteWrapped(std::string& out, std::string_view play, std::size_t width = kWrapWidth);
// One song in the ASCII format.
void AppendAsciiSong(std::string& out, std::string_view title, std::string_view play);
// "Titles only" writes a plain list: each title on a line of its own.
void AppendTitleLine(std::string& out, std::string_view title);

// A BASIC program that plays the songs, numbered in steps of 10:
//   10 REM title
//   20 PLAY "..."        (the PLAY string cut by the wrapping rule into
//   30 PLAY "..."         pieces of at most 64 characters)
// so that every line fits an 80-column screen. A BASIC string cannot hold a
// double quote, so the PLAY comments (quote to quote) are left out; they
// hold nothing that plays. Importing the program gives the PLAY strings of
// its songs joined into one.
class BasicExport {
 public:
  static constexpr std::size_t kPieceWidth = 64;
  static constexpr int kStep = 10;

  // The numbering goes on after the highest line number already in the
  // file that is appended to (10 for a new file).
  explicit BasicExport(std::string_view existing = {});
  void AppendSong(std::string& out, std::string_view title, std::string_view play);
  int nextLineNumber() const { return next_line_; }

 private:
  void appendLine(std::string& out, std::string_view statement, std::string_view text);
  int next_line_ = kStep;
};

// A PLAY string without its comments.
std::string WithoutPlayComments(std::string_view play);

// An export file while it is written. The text is gathered here and put on
// the disk whole by CloseExportFile, through a safe replacement: a failed
// write (a full disk) leaves a file that was there as it was.
class ExportFile {
 public:
  enum class Mode { Create, Overwrite, Append };

  ExportFile(std::string path, Mode mode, std::string kept, std::string kept_tail = {});

  // Where it goes on the disk.
  const std::string& path() const { return path_; }
  Mode mode() const { return mode_; }
  // When appending: what the file held up to a Ctrl-Z (all of it when it
  // holds none), which is written again in front.
  std::string_view kept() const { return kept_; }
  // When appending: what the file held from a Ctrl-Z on, which is written
  // again behind the new text.
  std::string_view keptTail() const { return kept_tail_; }
  // What this export writes.
  std::string& text() { return text_; }
  const std::string& text() const { return text_; }

 private:
  std::string path_;
  Mode mode_;
  std::string kept_;
  std::string kept_tail_;
  std::string text_;
};

// Opening and closing export files, with their questions and messages.
class SongExport {
 public:
  SongExport(Dialogs& dialogs, PickLists& pick_lists, DosServices& dos, FileSystem& files);

  // The file named `name` (matched without regard to case; a new file is
  // created with the name as given). When it exists the user chooses to
  // overwrite it, append to it or cancel. None when cancelled, or when it
  // cannot be opened (the user has been told).
  std::optional<ExportFile> OpenExportFile(const std::string& name);
  // The same for a sound file, which is made whole each time: "File
  // exists." offers only to overwrite it or cancel, and a new file is not
  // created until CloseExportFile, so a cancelled export leaves nothing.
  std::optional<ExportFile> OpenSoundFile(const std::string& name);
  // Writes the file out. False, after telling the user, when that failed.
  bool CloseExportFile(ExportFile& file);
  // A sound file is streamed as it is rendered: its replacement from the
  // file service, or none after telling the user why not.
  std::unique_ptr<FileReplacement> StartSoundFile(const ExportFile& file);
  // Tells the user that the sound file could not be written.
  void SoundFileFailed(const FileError& error);
  // The last OpenExportFile gave none because the user chose so at "File
  // exists.", not because of a failure.
  bool cancelled() const { return cancelled_; }

 private:
  std::optional<ExportFile> openFailed();

  Dialogs& dialogs_;
  PickLists& pick_lists_;
  DosServices& dos_;
  FileSystem& files_;
  bool cancelled_ = false;
};

// Songs played into a sound file (WAV, FLAC, MIDI) by a layer above: the
// play run of F5 over all songs or of F4 over the selected ones.
struct SoundRenderRequest {
  SoundFormat format = SoundFormat::Wave;
  bool selected_only = false;
  // Where the sound is streamed to, put in place when the run is done;
  // none renders into memory (the result's bytes).
  std::unique_ptr<FileReplacement> file;
  // Told the title of each song as its turn comes.
  std::function<void(std::string_view title)> progress;
};
struct SoundRenderResult {
  enum class Outcome { Done, Cancelled, Failed };
  Outcome outcome = Outcome::Failed;
  // Why it failed, when the file could not be written.
  FileError error;
  std::string bytes;
};
using RenderSongsHook = std::function<SoundRenderResult(SoundRenderRequest&)>;

// The export file of "/X": the song file's name cut at the first "." of its
// file name, with ".DAT" ("SONGS/DEMO.SNG" gives "SONGS/DEMO.DAT"); with
// another extension, the name the Export command offers. Empty for no name.
std::string ExportFileName(std::string_view song_file_name, std::string_view extension = ".DAT");

// "/X": every song of the song file is written to its export file in the
// ASCII format as it is read; the library keeps nothing.
class ExportMode final : public SongLoadMode {
 public:
  ExportMode(SongLibrary& library, SongExport& exporter);

  std::string_view ProgressText() const override { return "Exporting songs..."; }
  bool BeginLoad() override;
  bool TakeSong(SongRecord& song) override;
  void EndLoad() override;

  // The export file was written whole.
  bool exported() const { return exported_; }
  int songsWritten() const { return songs_written_; }

 private:
  SongLibrary& library_;
  SongExport& exporter_;
  std::optional<ExportFile> file_;
  bool exported_ = false;
  int songs_written_ = 0;
};

}  // namespace tarvik

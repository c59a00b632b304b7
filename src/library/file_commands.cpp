/*
 * Carries out the File menu's commands by tying the dialogs, the file service and the song library
 * together. Load and append share one path: a name is asked for, unsaved changes are offered for
 * saving, the file is opened, and only then does the library change. Copy and New likewise get
 * their file opened or created before they touch the library. The library's current name and
 * changed flag are the state the commands share, and the save question depends on that flag being
 * right.
 */
#include "library/file_commands.h"

#include <utility>

#include "tui/keyboard_input.h"

namespace tarvik {
namespace {

constexpr std::string_view kWildcardHelp = "end name with * to select from list.";

// The two commands that read a file differ only in these.
struct LoadTexts {
  std::string_view help;
  std::string_view question;
};
// The help ends in a comma because kWildcardHelp carries the sentence on.
constexpr LoadTexts kLoadTexts = {"Enter name of file to load,", "Save changes before loading song file ?"};
constexpr LoadTexts kAppendTexts = {"Enter name of file to append,", "Save changes before appending song file ?"};

}  // namespace

// The library, song files and dialogs are kept as references, so they must outlive this object.
FileCommands::FileCommands(SongLibrary& library, SongFiles& song_files, Dialogs& dialogs,
                           PickFileNameHook pick_file_name)
    : library_(library), song_files_(song_files), dialogs_(dialogs), pick_file_name_(std::move(pick_file_name)) {}

void FileCommands::setPickFileName(PickFileNameHook pick_file_name) { pick_file_name_ = std::move(pick_file_name); }

// Without a picker a name with "*" is refused, and loadSongs then asks again with the text still
// in its buffer.
bool FileCommands::PickFileName(std::string& buffer, std::string_view default_extension) {
  if (pick_file_name_) return pick_file_name_(buffer, default_extension);
  return buffer.find('*') == std::string::npos;
}

Answer FileCommands::AskSaveChanges(std::string_view question) {
  // No is passed on as it is, so the caller goes ahead without saving.
  const Answer answer = dialogs_.AskYesNo(question, 'Y', ColorArea::AlertBoxes);
  if (answer != Answer::Yes) return answer;
  const SongFiles::SaveResult saved = song_files_.SaveSongs(library_.currentFileName(), SongFiles::EmptyName::Cancels);
  if (saved != SongFiles::SaveResult::Saved) return Answer::Cancelled;
  library_.setChanged(false);
  return Answer::Yes;
}

CommandResult FileCommands::SaveCommand() {
  const int message = dialogs_.ShowMessage("Saving songs...", ColorArea::DisplayOfSongs);
  const SongFiles::SaveResult saved = song_files_.SaveSongs(library_.currentFileName());
  // A negative number means there is no box to close.
  if (message >= 0) dialogs_.CloseMessage(message);
  if (saved != SongFiles::SaveResult::NotSaved) library_.setChanged(false);
  return CommandResult::Nothing;
}

CommandResult FileCommands::LoadCommand() { return loadSongs(false); }

CommandResult FileCommands::AppendCommand() { return loadSongs(true); }

CommandResult FileCommands::loadSongs(bool append) {
  const LoadTexts& texts = append ? kAppendTexts : kLoadTexts;
  std::string buffer;
  for (;;) {
    if (dialogs_.AskFileName(buffer, texts.help, kWildcardHelp) != key::kEnter) return CommandResult::Cancelled;
    // The file already current, named as the program shows it, is not
    // read again.
    if (buffer.empty() || buffer == library_.currentFileName()) return CommandResult::Nothing;
    if (PickFileName(buffer, ".SNG")) break;
  }
  // After a save went through, the result is Redraw even when the new file then cannot be opened.
  CommandResult unopened = CommandResult::Nothing;
  if (library_.changed()) {
    const Answer answer = AskSaveChanges(texts.question);
    if (answer == Answer::Cancelled) return CommandResult::Cancelled;
    if (answer == Answer::Yes) unopened = CommandResult::Redraw;
  }
  // A file that does not open ends the command here, with the songs, the current name and the flag
  // as they were.
  if (song_files_.OpenSongFile(buffer) != SongFiles::OpenResult::Opened) return unopened;
  library_.deletedSongs().FreeList();
  if (song_files_.LoadSongFile(!append) == SongFiles::LoadResult::Loaded) {
    library_.currentFileName() = buffer;
    // After an append the library holds the old songs as well, while the file whose name it now
    // bears holds only its own, so the songs count as changed. After a load the two agree.
    library_.setChanged(append);
  }
  // Songs read in place of the old ones are browsed from the first; an
  // append leaves the cursor where it was.
  if (!append) toFirstSong();
  return CommandResult::Redraw;
}

CommandResult FileCommands::CopyCommand() {
  const bool changed = library_.changed();
  std::string buffer;
  if (dialogs_.AskFileName(buffer, "Enter new file name to copy songs.", {}) != key::kEnter) {
    return CommandResult::Cancelled;
  }
  if (buffer.empty() || buffer == library_.currentFileName()) return CommandResult::Nothing;
  // The songs are written whole into the file: an existing one is replaced
  // only by them, never emptied first.
  if (song_files_.CreateSongFile(buffer, SongFiles::Overwrite::ByNextWrite) != SongFiles::OpenResult::Opened) {
    return CommandResult::Nothing;
  }
  const bool saved = song_files_.SaveSongs(buffer) == SongFiles::SaveResult::Saved;
  // The new name is taken even when the write failed. The flag then tells the truth: with no
  // earlier changes and a failed save it is false || true, so the songs count as unsaved.
  library_.currentFileName() = buffer;
  // A copy that could not be written leaves songs the file does not hold.
  library_.setChanged(changed || !saved);
  return CommandResult::Redraw;
}

CommandResult FileCommands::NewCommand() {
  std::string buffer;
  if (dialogs_.AskFileName(buffer, "Enter new file name.", {}) != key::kEnter) return CommandResult::Cancelled;
  // The question comes only when there are changes, and only Cancelled stops the command; No gives
  // the changes up.
  if (library_.changed() && AskSaveChanges("Save changes before creating new and empty file ?") == Answer::Cancelled) {
    return CommandResult::Cancelled;
  }
  // An empty name is allowed here: no file is made and the library starts without a name.
  // Otherwise the file must exist before the lists below are freed, so a failed create loses no
  // songs.
  if (!buffer.empty() && song_files_.CreateSongFile(buffer) != SongFiles::OpenResult::Opened) {
    return CommandResult::Nothing;
  }
  library_.currentFileName() = buffer;
  library_.EmptySelection();
  library_.songs().FreeList();
  library_.deletedSongs().FreeList();
  library_.setChanged(false);
  toFirstSong();
  return CommandResult::Redraw;
}

void FileCommands::toFirstSong() {
  library_.setSongsPosition({});
}

}  // namespace tarvik

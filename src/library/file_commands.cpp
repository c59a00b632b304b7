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
constexpr LoadTexts kLoadTexts = {"Enter name of file to load,", "Save changes before loading song file ?"};
constexpr LoadTexts kAppendTexts = {"Enter name of file to append,", "Save changes before appending song file ?"};

}  // namespace

FileCommands::FileCommands(SongLibrary& library, SongFiles& song_files, Dialogs& dialogs,
                           PickFileNameHook pick_file_name)
    : library_(library), song_files_(song_files), dialogs_(dialogs), pick_file_name_(std::move(pick_file_name)) {}

void FileCommands::setPickFileName(PickFileNameHook pick_file_name) { pick_file_name_ = std::move(pick_file_name); }

bool FileCommands::PickFileName(std::string& buffer, std::string_view default_extension) {
  if (pick_file_name_) return pick_file_name_(buffer, default_extension);
  return buffer.find('*') == std::string::npos;
}

int FileCommands::AskSaveChanges(std::string_view question) {
  const int answer = dialogs_.AskYesNo(question, 'Y', ColorArea::AlertBoxes);
  if (answer != 1) return answer;
  if (song_files_.SaveSongs(library_.currentFileName(), SongFiles::EmptyName::Cancels) != 1) return -1;
  library_.setChanged(false);
  return 1;
}

CommandResult FileCommands::SaveCommand() {
  const int message = dialogs_.ShowMessage("Saving songs...", ColorArea::DisplayOfSongs);
  const int saved = song_files_.SaveSongs(library_.currentFileName());
  if (message >= 0) dialogs_.CloseMessage(message);
  if (saved == 1) library_.setChanged(false);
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
  CommandResult unopened = CommandResult::Nothing;
  if (library_.changed()) {
    const int answer = AskSaveChanges(texts.question);
    if (answer < 0) return CommandResult::Cancelled;
    if (answer == 1) unopened = CommandResult::Redraw;
  }
  if (song_files_.OpenSongFile(buffer) != 1) return unopened;
  library_.deletedSongs().FreeList();
  if (song_files_.LoadSongFile(!append) == 1) {
    library_.currentFileName() = buffer;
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
  if (song_files_.CreateSongFile(buffer, SongFiles::Overwrite::ByNextWrite) != 1) return CommandResult::Nothing;
  const bool saved = song_files_.SaveSongs(buffer) == 1;
  library_.currentFileName() = buffer;
  // A copy that could not be written leaves songs the file does not hold.
  library_.setChanged(changed || !saved);
  return CommandResult::Redraw;
}

CommandResult FileCommands::NewCommand() {
  std::string buffer;
  if (dialogs_.AskFileName(buffer, "Enter new file name.", {}) != key::kEnter) return CommandResult::Cancelled;
  if (library_.changed() && AskSaveChanges("Save changes before creating new and empty file ?") < 0) {
    return CommandResult::Cancelled;
  }
  if (!buffer.empty() && song_files_.CreateSongFile(buffer) != 1) return CommandResult::Nothing;
  library_.currentFileName() = buffer;
  library_.EmptySelection();
  library_.songs().FreeList();
  library_.deletedSongs().FreeList();
  library_.setChanged(false);
  toFirstSong();
  return CommandResult::Redraw;
}

void FileCommands::toFirstSong() {
  library_.currentSongNumber() = 0;
  library_.currentRow() = 0;
}

}  // namespace tarvik

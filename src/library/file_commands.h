#pragma once

#include <string>
#include <string_view>

#include "library/import_export_commands.h"
#include "library/song_file.h"
#include "library/song_library.h"
#include "tui/command_result.h"
#include "tui/dialogs.h"

namespace tarvik {

// The File pull-down's "Save", "Load", "Append", "Copy" and "New", on the
// current song file of the library, and the dialogs they share with
// start-up. Every write goes through SongFiles, which replaces a file
// safely or leaves it as it was.
class FileCommands {
 public:
  FileCommands(SongLibrary& library, SongFiles& song_files, Dialogs& dialogs, PickFileNameHook pick_file_name = {});

  void setPickFileName(PickFileNameHook pick_file_name);

  // Nothing to redraw; the changed flag is cleared when the songs were saved.
  CommandResult SaveCommand();
  // Redraw once a file was opened, Nothing when nothing happened, Cancelled
  // after Esc.
  CommandResult LoadCommand();
  CommandResult AppendCommand();
  CommandResult CopyCommand();
  CommandResult NewCommand();

  // A name without "*" is used as typed; with "*" the file picker's choice
  // replaces it. True when `buffer` holds a name to use.
  bool PickFileName(std::string& buffer, std::string_view default_extension);
  // Yes when the songs were saved first. A save that was cancelled or
  // failed answers Cancelled, as Esc does: the changes must not be thrown
  // away unsaved.
  Answer AskSaveChanges(std::string_view question);

 private:
  CommandResult loadSongs(bool append);
  void toFirstSong();

  SongLibrary& library_;
  SongFiles& song_files_;
  Dialogs& dialogs_;
  PickFileNameHook pick_file_name_;
};

}  // namespace tarvik

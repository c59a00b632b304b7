#pragma once

#include <optional>
#include <string>

#include "library/song_editor.h"
#include "library/song_library.h"
#include "platform/file_system.h"
#include "tui/dialogs.h"

namespace tarvik {

class PickLists;

// Unsaved work kept across an end the user did not choose: when Ctrl-C or
// a signal (a closed terminal among them) ends the program with unsaved
// changes, the songs as they stand go to a file of their own in the user's
// state folder, private to the user; the next start on the same song file
// offers them back. The song file itself is never written on that path.
class SongRecovery {
 public:
  SongRecovery(SongLibrary& library, Dialogs& dialogs, PickLists& pick_lists, FileSystem& files);

  // Where the songs of the current song file are kept: in the state
  // folder, named after the song file (its name and a mark of its whole
  // path, so that two folders' SONGS.SNG do not meet). Empty without a
  // state folder.
  std::string RecoveryPath() const;
  // Writes the song list, with the editor's page in place of the song it
  // edits, when anything is unsaved; nothing otherwise. Asks nothing and
  // draws nothing: it runs on the way out. True when the songs were kept.
  bool KeepUnsavedSongs(const std::optional<EditorPage>& page);
  // At start-up, once the song file is loaded: when songs were kept for it,
  // says so and offers to load them (as changed songs), to keep them for
  // later, or to delete them.
  void OfferRecoveredSongs();

 private:
  void loadRecovered(const std::string& bytes);

  SongLibrary& library_;
  Dialogs& dialogs_;
  PickLists& pick_lists_;
  FileSystem& files_;
};

}  // namespace tarvik

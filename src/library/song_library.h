#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "library/song_list.h"
#include "library/song_record.h"
#include "platform/allocation_hook.h"
#include "platform/file_system.h"
#include "tui/command_result.h"
#include "tui/dialogs.h"
#include "tui/help_topics.h"
#include "tui/list_entry.h"

namespace tarvik {

// What the library needs of the screen, installed by the shell once the
// list browser is up. Until then nothing is drawn.
class LibraryScreen {
 public:
  virtual ~LibraryScreen() = default;
  // Redraw the "Selected Songs" window in place without taking keys; the
  // library has already put `selectedCurrent` into its redraw-only form.
  virtual void ShowSelectedSongsWindow() {}
  // Close the kept "Selected Songs" Portal if it is open.
  virtual void CloseSelectedSongsPortal() {}
};

// The current song file: where it is on disk and whether a save may
// replace it. It is "open" from a successful open or create until the
// next one or the end of the run; the file itself is read and written
// whole, so no descriptor is held.
struct SongFileHandle {
  // Absolute path of the file as the directory holds it.
  std::string path;
  // The file and its directory were writable when it was opened.
  bool writable = false;
  // The user has been told that changes cannot be saved to it.
  bool read_only_told = false;
  // The file as it was last read or written here: a save that finds
  // another in its place asks before overwriting it.
  FileIdentity identity;

  bool isOpen() const { return !path.empty(); }
  void close() { *this = SongFileHandle{}; }
};

// All songs in memory: the song list in file order (the Display of Songs),
// the songs deleted since the file was read (most recently deleted first),
// and the Selected Songs list, whose entries share their songs' texts.
//
// Kept true by every operation here:
// - the songs are numbered 0, 1, 2, ... in list order;
// - a song's selected flag is set exactly when the Selected Songs list
//   holds an entry with its text pointer, and its colour modifier is then 8;
// - every text block belongs to exactly one song, in the song list or the
//   deleted list.
// Whether a change of the selection shows the "Selected Songs" window again.
enum class SelectedWindow { Keep, Redraw };

class SongLibrary {
 public:
  static constexpr std::uint8_t kSelectedColourModifier = 8;
  // Play numbers below this name no song (FindSongText).
  static constexpr int kFirstSongPlayNumber = 10;

  SongLibrary(Dialogs& dialogs, AllocationHook& allocation, HelpTopics& topics);
  SongLibrary(const SongLibrary&) = delete;
  SongLibrary& operator=(const SongLibrary&) = delete;

  // Installs the screen hooks; none (the default) draws nothing.
  void setScreen(LibraryScreen* screen);

  SongList& songs() { return songs_; }
  const SongList& songs() const { return songs_; }
  SongList& deletedSongs() { return deleted_; }
  const SongList& deletedSongs() const { return deleted_; }
  // Entries come and go only through the selection operations below.
  const SongList& selectedSongs() const { return selected_; }
  // The head as the list browser takes it: the user may carry an entry to
  // another place in the "Selected Songs" window.
  SongRecord*& selectedHeadForBrowsing() { return selected_.headPointer(); }

  // Where the list browsers stand: the Display of Songs and the "Selected
  // Songs" window. The browsers hand their positions back when they end.
  ListPosition songsPosition() const { return songs_position_; }
  void setSongsPosition(ListPosition position) { songs_position_ = position; }
  int currentSongNumber() const { return songs_position_.number; }
  ListPosition selectedPosition() const { return selected_position_; }
  void setSelectedPosition(ListPosition position) { selected_position_ = position; }

  // Set when the songs differ from the song file.
  bool changed() const { return changed_; }
  void setChanged(bool changed) { changed_ = changed; }

  // Upper case, with its extension; empty when no song file is current.
  std::string& currentFileName() { return current_file_name_; }
  const std::string& currentFileName() const { return current_file_name_; }
  SongFileHandle& songFile() { return song_file_; }
  const SongFileHandle& songFile() const { return song_file_; }

  // A new song record with its own text block, not in any list; none when
  // memory is exhausted. Over-long parts are cut, and `shortened`, when
  // given, tells whether that happened.
  std::unique_ptr<SongRecord> NewSong(std::string_view title, std::string_view play, bool* shortened = nullptr);

  // The text of song number play_number - 10; none for play numbers below
  // 10 or past the last song.
  const SongText* FindSongText(int play_number) const;

  // The selection is changed only here, so that a song's selected flag,
  // its colour modifier and its Selected Songs entry always go together.
  //
  // Select gives the song its flag, colour modifier 8 and an entry at the
  // end of the Selected Songs list, which becomes the window's current
  // entry; false when there was no memory for the entry (nothing changes).
  // Unselect takes all three away. With SelectedWindow::Redraw the window
  // is shown again afterwards.
  bool Select(SongRecord& song, SelectedWindow window);
  void Unselect(SongRecord& song, SelectedWindow window);
  // Hands the selection of `from` to `to` (a copy just made of it): the
  // entry keeps its place and number and now stands for `to`.
  void MoveSelection(SongRecord& from, SongRecord& to);
  // A song's title as lists show it, in the song list and in its Selected
  // Songs entry.
  void SetDisplayTitle(SongRecord& song, std::string_view title);
  // Redraws the "Selected Songs" window without taking keys; with a number,
  // that entry is current.
  void ShowSelectedSongs();
  void ShowSelectedSongs(int current_entry);
  // Moves one song to the front of the deleted list (no renumbering).
  void DeleteSong(SongRecord& song);
  // The Del command: the selected songs, or the current one when none is
  // selected, after a question. Redraw when the screen must be redrawn.
  CommandResult DeleteSelectedSongs(int current_song_number);
  // The F8 command.
  void ClearSelections();
  // Redraw when done, Nothing when declined, Cancelled when there was
  // nothing to undelete or after Esc.
  CommandResult UndeleteSongs();
  // Redraw when done, Nothing when declined, Cancelled when there was
  // nothing to purge or after Esc.
  CommandResult PurgeDeletedSongs();
  // The answer to "Do you want to cancel your changes ?".
  Answer AskCancelChanges();

  // Drops the whole selection (before a load, and for New): the entries go,
  // the songs' selected flags and colour modifiers are cleared, and the
  // "Selected Songs" Portal is closed.
  void EmptySelection();

  Dialogs& dialogs() { return dialogs_; }
  AllocationHook& allocation() { return allocation_; }
  // The installed screen hooks, or ones that draw nothing.
  LibraryScreen& screen() { return screen_ != nullptr ? *screen_ : no_screen_; }

 private:
  Dialogs& dialogs_;
  AllocationHook& allocation_;
  HelpTopics& topics_;
  LibraryScreen no_screen_;
  LibraryScreen* screen_ = nullptr;

  // Brings the Selected Songs list in line with the song's selected flag,
  // just set or cleared.
  void UpdateSelection(SongRecord& song, SelectedWindow window);

  SongList songs_;
  SongList deleted_;
  SongList selected_;
  ListPosition songs_position_;
  ListPosition selected_position_;
  bool changed_ = false;
  std::string current_file_name_;
  SongFileHandle song_file_;
};

}  // namespace tarvik

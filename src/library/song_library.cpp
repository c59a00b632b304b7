/*
 * Carries out the operations on songs that must touch several lists at once: selecting, deleting,
 * undeleting and purging. A selection entry is a separate record whose text pointer equals its
 * song's, so that address is the key by which one is found from the other. Select and Unselect set
 * the flag, then leave it to UpdateSelection to bring the entry, the colour and the window in
 * line. Songs leave the selection before they enter the deleted list, and numbers are restored
 * afterwards by renumber(). Questions go through Dialogs and drawing through the installed
 * LibraryScreen.
 */
#include "library/song_library.h"

#include <algorithm>
#include <unordered_map>

namespace tarvik {
namespace {

// Entry 3 is shown on row 3, but entry 25 on row 10, with the list scrolled behind it.
constexpr int kSelectedSongsLastRow = 10;

}  // namespace

SongLibrary::SongLibrary(Dialogs& dialogs, AllocationHook& allocation, HelpTopics& topics)
    : dialogs_(dialogs), allocation_(allocation), topics_(topics) {}

// The pointer is not owned, so the screen must stay alive while installed; null goes back to
// drawing nothing.
void SongLibrary::setScreen(LibraryScreen* screen) { screen_ = screen; }

// Two allocations are asked for, the record and then its text; when the second is refused the
// record frees itself on return. The display title is taken from the stored title, so it never
// shows characters that were cut.
std::unique_ptr<SongRecord> SongLibrary::NewSong(std::string_view title, std::string_view play, bool* shortened) {
  std::unique_ptr<SongRecord> record = allocateWith<SongRecord>(allocation_);
  if (record == nullptr) return nullptr;
  // The text lies in the record now, its block in the heap or in a loaded
  // file's bytes; running out of memory for it is still its own failure.
  if (!allocation_.mayAllocate()) return nullptr;
  record->text = &record->own_text;
  const bool cut = record->text->set(title, play);
  if (shortened != nullptr) *shortened = cut;
  record->setDisplayTitle(record->text->title());
  return record;
}

// Play number 12 looks up song number 2. The lookup goes by the numbers in the records, so it is
// right only after renumber() has followed a change of the list.
const SongText* SongLibrary::FindSongText(int play_number) const {
  if (play_number < kFirstSongPlayNumber) return nullptr;
  const SongRecord* song = songs_.findNumber(play_number - kFirstSongPlayNumber);
  return song != nullptr ? song->text : nullptr;
}

bool SongLibrary::Select(SongRecord& song, SelectedWindow window) {
  song.selected = 1;
  song.colour_modifier = kSelectedColourModifier;
  UpdateSelection(song, window);
  // UpdateSelection clears the flag again when no entry could be made, so the flag itself is the
  // result.
  return song.selected != 0;
}

void SongLibrary::Unselect(SongRecord& song, SelectedWindow window) {
  song.selected = 0;
  UpdateSelection(song, window);
}

// The entry must be looked up before its text pointer is changed, since that pointer is what finds
// it. Without an entry `to` stays unselected, which keeps flag and entry in step.
void SongLibrary::MoveSelection(SongRecord& from, SongRecord& to) {
  SongRecord* entry = selected_.findText(from.text);
  from.selected = 0;
  from.colour_modifier = 0;
  if (entry == nullptr) return;
  entry->text = to.text;
  entry->setDisplayTitle(to.displayTitle());
  to.selected = 1;
  to.colour_modifier = kSelectedColourModifier;
}

void SongLibrary::SetDisplayTitle(SongRecord& song, std::string_view title) {
  song.setDisplayTitle(title);
  if (song.selected == 0) return;
  if (SongRecord* entry = selected_.findText(song.text); entry != nullptr) entry->setDisplayTitle(title);
}

// The flag says what is wanted and the list what is there; this adds or removes an entry to make
// them agree. It is harmless to call for a song that already agrees.
void SongLibrary::UpdateSelection(SongRecord& song, SelectedWindow window) {
  if (song.selected != 0 && selected_.findText(song.text) != nullptr) {
    // Already selected: one entry per song.
    song.colour_modifier = kSelectedColourModifier;
  } else if (song.selected != 0) {
    std::unique_ptr<SongRecord> entry = allocateWith<SongRecord>(allocation_);
    if (entry == nullptr) {
      // Without an entry the song cannot count as selected: a bright song
      // that Del and F6 then pass over would mislead.
      song.selected = 0;
      song.colour_modifier = 0;
      return;
    }
    entry->selected = song.selected;
    // Only the pointer is shared: the entry's own_text stays empty, so freeing the entry leaves
    // the song's text alone.
    entry->text = song.text;
    entry->setDisplayTitle(song.displayTitle());
    entry->colour_modifier = 0;
    const SongRecord* added = selected_.append(std::move(entry));
    selected_position_.number = added->number;
  } else {
    song.colour_modifier = 0;
    if (SongRecord* entry = selected_.findText(song.text); entry != nullptr) {
      const int number = entry->number;
      selected_.unlink(entry);
      // The window's browser finds entries by number, so the entries
      // behind the removed one close up.
      selected_.renumber();
      // Removing entry 2 of 0 to 4 leaves the position at 2, now the number of the entry that came
      // after it.
      selected_position_.number = number;
    }
  }
  screen().CloseSelectedSongsPortal();
  if (!selected_.empty() && window == SelectedWindow::Redraw) ShowSelectedSongs();
}

void SongLibrary::ShowSelectedSongs() {
  selected_position_.row = std::min(selected_position_.number, kSelectedSongsLastRow);
  screen().ShowSelectedSongsWindow();
}

void SongLibrary::ShowSelectedSongs(int current_entry) {
  selected_position_.number = current_entry;
  ShowSelectedSongs();
}

// Unselecting comes first because an entry left behind would point at a text that a purge later
// frees. The songs behind keep their old numbers, so the caller renumbers once it has finished
// deleting.
void SongLibrary::DeleteSong(SongRecord& song) {
  Unselect(song, SelectedWindow::Redraw);
  deleted_.pushFront(songs_.unlink(&song));
}

CommandResult SongLibrary::DeleteSelectedSongs(int current_song_number) {
  const HelpTopicGuard topic(topics_, help_topic::kDelete);
  SongRecord* only_current = nullptr;
  // With nothing selected the current song is selected for the length of the question, so both
  // cases share the deletion below; any answer but Yes takes that selection back.
  if (selected_.empty()) {
    only_current = songs_.findNumber(current_song_number);
    if (only_current != nullptr) Select(*only_current, SelectedWindow::Redraw);
    if (selected_.empty()) {
      // No songs at all, or no memory for the entry: nothing to delete.
      return CommandResult::Nothing;
    }
  }
  if (dialogs_.AskYesNo("Delete selected songs ?", 'Y', ColorArea::PullDownMenus, 8, 8, false) == Answer::Yes) {
    changed_ = true;
    // Each entry's song goes to the front of the deleted list in selection
    // order, as one DeleteSong after another would leave them; found by a
    // table rather than a walk per entry, which would be quadratic.
    std::unordered_map<const SongText*, SongRecord*> song_of_text;
    song_of_text.reserve(songs_.size());
    for (SongRecord* song = songs_.head(); song != nullptr; song = song->next) song_of_text.emplace(song->text, song);
    // Selecting A and then C leaves the deleted list starting with C, A, because each song is
    // pushed in front of the one before.
    for (const SongRecord* entry = selected_.head(); entry != nullptr; entry = entry->next) {
      const auto found = song_of_text.find(entry->text);
      if (found == song_of_text.end()) continue;
      SongRecord* song = found->second;
      song_of_text.erase(found);
      song->selected = 0;
      song->colour_modifier = 0;
      deleted_.pushFront(songs_.unlink(song));
    }
    // The entries go only after the loop, which reads their text pointers; the songs keep their
    // texts in the deleted list.
    selected_.FreeList();
    selected_position_.number = 0;
    screen().CloseSelectedSongsPortal();
    songs_.renumber();
  } else if (only_current != nullptr) {
    Unselect(*only_current, SelectedWindow::Redraw);
  }
  return CommandResult::Redraw;
}

void SongLibrary::ClearSelections() {
  if (selected_.empty()) return;
  for (SongRecord* song = songs_.head(); song != nullptr; song = song->next) {
    if (song->selected == 0) continue;
    song->selected = 0;
    song->colour_modifier = 0;
  }
  selected_.FreeList();
  selected_position_.number = 0;
  screen().CloseSelectedSongsPortal();
}

// Unlike ClearSelections this does not stop at an empty list: it clears every song's flag and
// colour regardless and resets the window's row as well as its number.
void SongLibrary::EmptySelection() {
  selected_.FreeList();
  selected_position_ = {};
  screen().CloseSelectedSongsPortal();
  for (SongRecord* song = songs_.head(); song != nullptr; song = song->next) {
    song->selected = 0;
    song->colour_modifier = 0;
  }
}

CommandResult SongLibrary::UndeleteSongs() {
  if (deleted_.empty()) {
    dialogs_.AlertBox("No songs to undelete.");
    return CommandResult::Cancelled;
  }
  const Answer answer = dialogs_.AskYesNo("Are you sure you want to undelete songs ?", 'Y', ColorArea::AlertBoxes);
  if (answer == Answer::Cancelled) return CommandResult::Cancelled;
  if (answer == Answer::No) return CommandResult::Nothing;
  // The songs come back at the end, not where they were, most recently deleted first: with five
  // songs left, two undeleted ones become numbers 5 and 6. appendList empties the deleted list but
  // does not number, hence the renumber().
  songs_.appendList(deleted_);
  songs_.renumber();
  return CommandResult::Redraw;
}

CommandResult SongLibrary::PurgeDeletedSongs() {
  if (deleted_.empty()) {
    dialogs_.AlertBox("Deleted songs list is empty.");
    return CommandResult::Cancelled;
  }
  const Answer answer = dialogs_.AskYesNo("Are you sure you want purge deleted songs ?", 'Y', ColorArea::AlertBoxes);
  if (answer == Answer::Cancelled) return CommandResult::Cancelled;
  if (answer == Answer::No) return CommandResult::Nothing;
  // The records and their texts are freed here, so Undelete can no longer bring them back.
  deleted_.FreeList();
  return CommandResult::Redraw;
}

Answer SongLibrary::AskCancelChanges() {
  return dialogs_.AskYesNo("Do you want to cancel your changes ?", 'Y', ColorArea::AlertBoxes);
}

}  // namespace tarvik

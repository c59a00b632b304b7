/*
 * Saves unsaved songs to a private file in the state directory and offers them again at a later
 * start. KeepUnsavedSongs writes the song list, with the text of an open editor page in place of
 * its song's. OfferRecoveredSongs looks for that file, asks the user, and may replace the song
 * list with its contents. Both get the file's name from RecoveryPath, so they meet only when the
 * same song file, or the same directory without one, is current.
 */
#include "library/song_recovery.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "library/song_file_format.h"
#include "platform/cp437.h"
#include "platform/pc/dos_services.h"
#include "tui/keyboard_input.h"
#include "tui/pick_list.h"

namespace tarvik {
namespace {

// The order matters: OfferRecoveredSongs tests the index of the choice, 0 to load, 1 to keep and 2
// to delete.
constexpr std::array<std::string_view, 3> kRecoveryChoices = {"Load recovered songs", "Keep them for later",
                                                              "Delete recovered songs"};
constexpr PickListUse kRecoveredSongs = {
    .title = "Recovered songs", .items = kRecoveryChoices, .row = 13, .column = 40, .area = ColorArea::AlertBoxes,
    .endScanKeys = {}, .footer2 = {}, .keptPortal = false};
// Room for the song file's name in a notice of one screen row.
constexpr std::size_t kMaxShownName = 36;
// What stands for the song file when there is none.
constexpr std::string_view kNoFileName = "NOFILE";

// A mark of the whole path (64-bit FNV-1a), in 16 hex digits.
std::string pathMark(std::string_view path) {
  // An empty path gives this starting value itself, cbf29ce484222325. The multiplication wraps
  // modulo 2^64, which unsigned arithmetic defines.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : path) {
    // Where char is signed, a byte above 127 would otherwise widen to a negative number and flip
    // the upper bits as well.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return digits;
}

}  // namespace

SongRecovery::SongRecovery(SongLibrary& library, Dialogs& dialogs, PickLists& pick_lists, FileSystem& files)
    : library_(library), dialogs_(dialogs), pick_lists_(pick_lists), files_(files) {}

// The result has the form folder/name.mark.recovered. The mark keeps files of the same name in
// different directories apart; without a song file it is made from the current directory. Empty
// when there is no state directory.
std::string SongRecovery::RecoveryPath() const {
  const std::string folder = DosServices::stateDirectory();
  if (folder.empty()) return {};
  const SongFileHandle& handle = library_.songFile();
  // The same file however it was named: through a link, "..", or another
  // case of its letters.
  std::error_code ignored;
  const std::string whole = handle.isOpen() ? std::filesystem::weakly_canonical(handle.path, ignored).string()
                                            : files_.absolutePath(".");
  const std::string name = handle.isOpen() ? std::filesystem::path(whole).filename().string()
                                           : std::string(kNoFileName);
  return folder + "/" + name + "." + pathMark(whole) + ".recovered";
}

// True only when the file was written; false also covers having nothing unsaved. An edited page
// counts even if the library itself is unchanged.
bool SongRecovery::KeepUnsavedSongs(const std::optional<EditorPage>& page) {
  const bool page_differs = page && page->differs();
  if (!library_.changed() && !page_differs) return false;
  const std::string path = RecoveryPath();
  if (path.empty() || !DosServices::makeDirectories(directoryOf(path))) return false;
  std::string bytes;
  const SongText empty;
  for (const SongRecord* song = library_.songs().head(); song != nullptr; song = song->next) {
    // The page is matched to its song by the record's address, and its title and PLAY string are
    // written although the song does not hold them yet.
    if (page_differs && song == page->song) {
      AppendSongLines(bytes, page->title, page->play);
      continue;
    }
    const SongText& text = song->text != nullptr ? *song->text : empty;
    AppendSongLines(bytes, text.title(), text.play());
  }
  return !files_.replacePrivateFile(path, bytes);
}

// The song file must already be current, since the recovery file is looked up by its path. The
// contents are read before the question, so a file that cannot be read is not offered.
void SongRecovery::OfferRecoveredSongs() {
  const std::string path = RecoveryPath();
  if (path.empty() || files_.kind(path) != FileSystem::Kind::RegularFile) return;
  std::string bytes;
  FileIdentity read;
  if (files_.readFile(path, bytes, read, kSongFileLimits)) return;
  std::string name = library_.songFile().isOpen() ? library_.currentFileName() : std::string("<NO FILE>");
  // A name of 40 characters loses its first 7; the 33 left and the three dots make 36.
  if (name.size() > kMaxShownName) name = "..." + name.substr(name.size() - kMaxShownName + 3);
  const int told =
      dialogs_.ShowMessage("Tarvik was stopped with unsaved songs of " + name + ".", ColorArea::AlertBoxes, 6);
  int choice = 0;
  const int ended = pick_lists_.PickList(kRecoveredSongs, choice);
  if (told >= 0) dialogs_.CloseMessage(told);
  // Esc keeps them, as "Keep them for later" does: the next start asks again.
  if (ended != key::kEnter || choice == 1) return;
  // Loading and deleting both go on to remove the file, which would otherwise be offered again at
  // the next start.
  if (choice == 0) loadRecovered(bytes);
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

void SongRecovery::loadRecovered(const std::string& bytes) {
  // The selection goes first: its entries point at the texts that FreeList frees with the songs.
  library_.EmptySelection();
  SongList& songs = library_.songs();
  songs.FreeList();
  SongRecord* last = nullptr;
  SongFileReader reader(bytes);
  SongFileEntry entry;
  while (reader.next(entry)) {
    std::unique_ptr<SongRecord> song = library_.NewSong(entry.title, entry.play);
    if (song == nullptr) break;
    // Keeping the last record avoids a walk through the whole list for each song, which append
    // would make.
    last = songs.insertAfter(last, std::move(song));
  }
  songs.renumber();
  // Not in the song file yet: the next save puts them there.
  library_.setChanged(true);
}

}  // namespace tarvik

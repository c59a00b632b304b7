#include "library/song_file.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "library/song_file_format.h"
#include "tui/keyboard_input.h"

namespace tarvik {
namespace {

constexpr std::size_t kMaxMessageLength = 79;
// Room for the song file's name in a notice of one screen row.
constexpr std::size_t kMaxQuestionName = 50;

constexpr std::string_view kReadOnlyNotice = "Song file is read-only; changes cannot be saved to it.";
constexpr std::string_view kReadOnlyDirectoryNotice = "Song file's directory is read-only; changes cannot be saved.";
constexpr std::string_view kShortenedNotice = "Some titles or songs were too long and have been shortened.";
constexpr std::string_view kChangedQuestion = "The song file was changed by another program. Overwrite it?";
constexpr std::string_view kNotSavedNotice = "Songs not saved.";

// A save writes a new file beside the old one, so the directory must take
// new files.
bool directoryTakesNewFiles(const FileSystem& files, const std::string& path) {
  return files.directoryWritable(directoryOf(path));
}

std::string_view saveFailureText(int error, bool directory_writable) {
  switch (FileError::causeOf(error)) {
    case FileError::Cause::NotPermitted:
      if (!directory_writable) return "Song file's directory is read-only; changes were not saved.";
      return "Song file is read-only; changes were not saved.";
    case FileError::Cause::ReadOnlyDisk:
      return "Song file is read-only; changes were not saved.";
    case FileError::Cause::DiskFull:
      return "Disk full; changes were not saved.";
    case FileError::Cause::Other:
      break;
  }
  return "Error saving song file; changes were not saved.";
}

bool anyShortened(std::string_view bytes) {
  SongFileReader reader(bytes);
  SongFileEntry entry;
  while (reader.next(entry)) {
    if (entry.shortened) return true;
  }
  return false;
}

}  // namespace

std::string WrittenNotice(std::size_t count, std::string_view thing, std::string_view done,
                          std::string_view file_name) {
  const std::string_view own = fileNameOf(file_name);
  return std::to_string(count) + " " + std::string(thing) + (count == 1 ? " " : "s ") + std::string(done) + " " +
         std::string(own) + ".";
}

SongFiles::SongFiles(SongLibrary& library, Dialogs& dialogs, DosServices& dos, FileSystem& files)
    : library_(library), dialogs_(dialogs), dos_(dos), files_(files) {}

void SongFiles::CloseSongFile() { library_.songFile().close(); }

void SongFiles::openHandle(const std::string& path, bool writable) {
  SongFileHandle& handle = library_.songFile();
  handle.path = files_.absolutePath(path);
  handle.writable = writable;
  handle.read_only_told = false;
  // The file as it is now is the one the user has chosen; reading it
  // notes it again.
  handle.identity = files_.identify(handle.path);
}

void SongFiles::noSongFile(std::string& name) {
  // Only the name asked for is dropped: a command that was declined or
  // failed leaves the current song file current and open.
  name.clear();
}

std::string SongFiles::creationPath(const std::string& name) const { return dos_.resolveName(name); }

namespace {
constexpr std::string_view kDanglingLink = "Error opening song file.  It links to a file that does not exist.";
constexpr std::string_view kDanglingLinkCreate = "Error creating file.  It links to a file that does not exist.";
}  // namespace

SongFiles::OpenResult SongFiles::OpenSongFile(std::string& name) {
  if (name.empty()) return OpenResult::NotOpened;
  name = SongFileName(name);
  const std::string existing = dos_.resolveName(name);
  switch (files_.kind(existing)) {
    case FileSystem::Kind::RegularFile:
      if (files_.mayRead(existing)) {
        openHandle(existing, files_.mayReplace(existing));
        return OpenResult::Opened;
      }
      [[fallthrough]];
    case FileSystem::Kind::Other:
      // There is something of that name that cannot be read: offering to
      // create it anew would throw it away.
      dialogs_.AlertBox("Error opening song file.");
      noSongFile(name);
      return OpenResult::NotOpened;
    case FileSystem::Kind::Missing:
      break;
  }
  if (!DosServices::danglingLinkTarget(existing).empty()) {
    // Creating it would fail, or make a file somewhere else.
    dialogs_.AlertBox(kDanglingLink);
    noSongFile(name);
    return OpenResult::NotOpened;
  }
  if (dialogs_.AskYesNo("File not found.  Do you want to create it?", 'Y', ColorArea::AlertBoxes) == Answer::Yes) {
    const std::string notice = ("Creating file " + name).substr(0, kMaxMessageLength);
    const int message = dialogs_.ShowMessage(notice, ColorArea::DisplayOfSongs);
    const std::string path = creationPath(name);
    const FileError error = files_.createFile(path);
    if (message >= 0) dialogs_.CloseMessage(message);
    if (!error) {
      openHandle(path, true);
      return OpenResult::Opened;
    }
    dialogs_.AlertBox("Error creating file.");
  }
  noSongFile(name);
  return OpenResult::NotOpened;
}

SongFiles::OpenResult SongFiles::CreateSongFile(std::string& name, Overwrite overwrite) {
  if (name.empty()) return OpenResult::NotOpened;
  name = SongFileName(name);
  const std::string existing = dos_.resolveName(name);
  const FileSystem::Kind kind = files_.kind(existing);
  const auto failed = [&] {
    dialogs_.AlertBox(DosServices::danglingLinkTarget(existing).empty() ? "Error creating file." : kDanglingLinkCreate);
    noSongFile(name);
    return OpenResult::NotOpened;
  };
  if (kind == FileSystem::Kind::Missing) {
    const std::string path = creationPath(name);
    if (files_.createFile(path)) return failed();
    openHandle(path, true);
    return OpenResult::Opened;
  }
  // A read-only file, or something that is no file, is never overwritten:
  // asking first would promise what cannot be done.
  if (kind != FileSystem::Kind::RegularFile || !files_.mayReplace(existing)) return failed();
  if (dialogs_.AskYesNo("File exists.  Do you want to overwrite it?", 'Y', ColorArea::AlertBoxes) != Answer::Yes) {
    noSongFile(name);
    return OpenResult::NotOpened;
  }
  // Emptied by a safe replacement, which also refuses a file whose
  // permissions protect it.
  if (overwrite == Overwrite::Empty && files_.replaceFile(existing, {})) return failed();
  openHandle(existing, true);
  return OpenResult::Opened;
}

namespace {

// A loaded song's block is written over the file's bytes already read, so
// it costs no copy of them; a song whose block does not fit there (the last
// line, without its end) gets a block of its own.
std::unique_ptr<SongRecord> loadedSong(SongLibrary& library, SharedSongBytes& shared, char*& write,
                                       const SongFileReader& reader, const SongFileEntry& entry) {
  const std::string_view title = entry.title.substr(0, kMaxTitleLength);
  const std::string_view play = entry.play.substr(0, kMaxPlayLength);
  const char* unread = reader.unread();
  if (unread == nullptr) unread = shared.bytes.data() + shared.bytes.size();
  if (write + title.size() + play.size() + 2 > unread) return library.NewSong(entry.title, entry.play);
  std::unique_ptr<SongRecord> song = library.NewSong({}, {});
  if (song == nullptr) return nullptr;
  char* const block = write;
  // Each part moves down over bytes already read (or stays): memmove.
  if (!title.empty()) std::memmove(write, title.data(), title.size());
  write += title.size();
  *write++ = '\0';
  if (!play.empty()) std::memmove(write, play.data(), play.size());
  write += play.size();
  *write++ = '\0';
  song->text->refer(shared, block);
  song->setDisplayTitle(song->text->title());
  return song;
}

}  // namespace

SongFiles::LoadResult SongFiles::LoadSongFile(bool replace, SongLoadMode* mode) {
  library_.EmptySelection();
  // Only a user at the screen can say which version to keep; a batch run
  // reads the file as it is and leaves the copy for the next start.
  if (mode == nullptr && library_.songFile().isOpen()) offerUnfinishedSave();
  const int progress = dialogs_.ShowMessage(mode != nullptr ? mode->ProgressText() : "Loading songs...",
                                            ColorArea::DisplayOfSongs);
  const auto closeProgress = [&] {
    if (progress >= 0) dialogs_.CloseMessage(progress);
  };

  SongFileHandle& handle = library_.songFile();
  std::string bytes;
  if (!handle.isOpen() || files_.readFile(handle.path, bytes, handle.identity, kSongFileLimits)) {
    closeProgress();
    CloseSongFile();
    library_.currentFileName().clear();
    dialogs_.AlertBox("Error reading song file.");
    return LoadResult::NotLoaded;
  }
  const bool had_nul = DropNulBytes(bytes);
  if (mode != nullptr && !mode->BeginLoad()) {
    closeProgress();
    return LoadResult::NotLoaded;
  }
  const auto showNotices = [&](bool any_shortened) {
    if (any_shortened) dialogs_.AlertBox(kShortenedNotice);
    if (had_nul) dialogs_.AlertBox(kNulDroppedNotice);
  };
  // A mode hands each song on as it is read and then the program ends:
  // what the user must know of the file comes before the first song.
  if (mode != nullptr) showNotices(anyShortened(bytes));

  SongList& songs = library_.songs();
  if (replace) songs.FreeList();
  // A mode keeps no songs: those already there wait aside while each song
  // read is the song list's only one.
  SongList kept;
  if (mode != nullptr) songs.swap(kept);
  SongRecord* last = songs.last();

  bool low_memory = false;
  bool shortened = false;
  // Songs kept refer to the file's own bytes; the load holds one reference
  // of its own, so they go with the last song, or at the end of the load
  // when no song took them.
  SharedSongBytes* shared = nullptr;
  if (mode == nullptr) {
    shared = new SharedSongBytes{std::move(bytes), 1};
  }
  const std::string_view source = shared != nullptr ? std::string_view(shared->bytes) : std::string_view(bytes);
  char* write = shared != nullptr ? shared->bytes.data() : nullptr;
  SongFileReader reader(source);
  SongFileEntry entry;
  while (reader.next(entry)) {
    shortened = shortened || entry.shortened;
    std::unique_ptr<SongRecord> song = shared != nullptr ? loadedSong(library_, *shared, write, reader, entry)
                                                         : library_.NewSong(entry.title, entry.play);
    if (song == nullptr) {
      low_memory = true;
      break;
    }
    if (mode != nullptr) {
      const bool go_on = mode->TakeSong(*songs.insertAfter(nullptr, std::move(song)));
      songs.FreeList();
      if (!go_on) break;
    } else {
      last = songs.insertAfter(last, std::move(song));
    }
  }
  if (mode != nullptr) {
    songs.swap(kept);
    mode->EndLoad();
  }
  if (shared != nullptr && --shared->refs == 0) delete shared;
  songs.renumber();
  closeProgress();

  if (low_memory) {
    songs.FreeList();
    CloseSongFile();
    library_.currentFileName().clear();
    dialogs_.AlertBox("WARNING - Low memory; cannot load song file.");
    return LoadResult::NotLoaded;
  }
  if (mode == nullptr) showNotices(shortened);
  // The batch modes change nothing, so a read-only file is no news to them.
  if (mode == nullptr && !handle.writable && !handle.read_only_told) {
    dialogs_.AlertBox(directoryTakesNewFiles(files_, handle.path) ? kReadOnlyNotice : kReadOnlyDirectoryNotice);
    handle.read_only_told = true;
  }
  return LoadResult::Loaded;
}

void SongFiles::offerUnfinishedSave() {
  SongFileHandle& handle = library_.songFile();
  const std::optional<UnfinishedSave> unfinished = files_.unfinishedSave(handle.path);
  if (!unfinished) return;
  std::string name = library_.currentFileName();
  if (name.size() > kMaxQuestionName) name = "..." + name.substr(name.size() - kMaxQuestionName + 3);
  const int told = dialogs_.ShowMessage("The last save of " + name + " did not finish.", ColorArea::AlertBoxes, 6);
  const Answer answer = dialogs_.AskYesNo("Put the song file back as it was before that save?", 'Y',
                                          ColorArea::AlertBoxes, 13);
  if (told >= 0) dialogs_.CloseMessage(told);
  // NO keeps both, and the next load asks again.
  if (answer == Answer::Yes && files_.restoreUnfinishedSave(handle.path, *unfinished)) {
    dialogs_.AlertBox("Error putting the song file back; it is as the save left it.");
  }
}

bool SongFiles::WriteSongFile() {
  SongFileHandle& handle = library_.songFile();
  if (!handle.isOpen()) {
    dialogs_.AlertBox(saveFailureText(0, true));
    return false;
  }
  const SongText empty;
  std::size_t size = 0;
  for (const SongRecord* song = library_.songs().head(); song != nullptr; song = song->next) {
    const SongText& text = song->text != nullptr ? *song->text : empty;
    size += text.title().size() + text.play().size() + 5;
  }
  std::string bytes;
  bytes.reserve(size);
  for (const SongRecord* song = library_.songs().head(); song != nullptr; song = song->next) {
    const SongText& text = song->text != nullptr ? *song->text : empty;
    AppendSongLines(bytes, text.title(), text.play());
  }
  FileError error = files_.replaceFile(handle.path, bytes, handle.identity);
  if (error.operation == FileError::Operation::Compare) {
    // Another program wrote the file since it was read: its work is not
    // thrown away unless the user says so.
    if (dialogs_.AskYesNo(kChangedQuestion, 'N', ColorArea::AlertBoxes) != Answer::Yes) {
      dialogs_.AlertBox(kNotSavedNotice);
      return false;
    }
    handle.identity = files_.identify(handle.path);
    error = files_.replaceFile(handle.path, bytes, handle.identity);
  }
  if (error) {
    dialogs_.AlertBox(saveFailureText(error.error_number, directoryTakesNewFiles(files_, handle.path)));
    return false;
  }
  handle.writable = true;
  return true;
}

SongFiles::SaveResult SongFiles::SaveSongs(std::string& name, EmptyName empty_name) {
  if (name.empty()) {
    if (dialogs_.AskFileName(name, "Enter name of new file to save your songs in.", {}) != key::kEnter) {
      return SaveResult::NotSaved;
    }
    if (name.empty()) return empty_name == EmptyName::NotWanted ? SaveResult::NotWanted : SaveResult::NotSaved;
    if (CreateSongFile(name, Overwrite::ByNextWrite) != OpenResult::Opened) return SaveResult::NotSaved;
  }
  if (!WriteSongFile()) return SaveResult::NotSaved;
  dialogs_.TellDone(WrittenNotice(library_.songs().size(), "song", "saved to", name));
  return SaveResult::Saved;
}

}  // namespace tarvik

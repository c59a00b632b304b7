/*
 * Exercises opening, creating, loading and saving of song files against a real temporary
 * directory, with the dialogs and the screen replaced by fakes. A typed name goes to OpenSongFile
 * or CreateSongFile, which rewrites it in place to the form shown or empties it; LoadSongFile then
 * fills the library from the file opened, and SaveSongs writes the library back. A file has to be
 * opened before it can be loaded, and a test sets scripted answers and injected faults before the
 * call they are meant for. The checks then compare result codes, recorded dialog calls, bytes on
 * disk and directory listings, so that a stray temporary file shows up as well.
 */
#include "library/song_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "library/song_file_format.h"
#include "fake_dialogs.h"
#include "library_test_support.h"
#include "platform/unique_fd.h"

namespace tarvik {
namespace {

using Strings = std::vector<std::string>;
using Names = std::set<std::string>;
using SaveResult = SongFiles::SaveResult;
using enum SongFiles::OpenResult;
using enum SongFiles::LoadResult;

// The Notice texts are expected when a file that cannot be saved is loaded, the Save texts when a
// save to it is refused. File and directory have separate wordings, so a test can tell which of
// the two stood in the way.
constexpr const char* kReadOnlyNotice = "Song file is read-only; changes cannot be saved to it.";
constexpr const char* kReadOnlySave = "Song file is read-only; changes were not saved.";
constexpr const char* kReadOnlyDirectoryNotice = "Song file's directory is read-only; changes cannot be saved.";
constexpr const char* kReadOnlyDirectorySave = "Song file's directory is read-only; changes were not saved.";

// The name sets of FaultyFileSystem hold bare file names, so paths are cut to their last part
// before the lookup. "/tmp/x/LOCKED.SNG" and "LOCKED.SNG" both match the entry "LOCKED.SNG".
std::string baseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The real file system, with permissions a test can impose by file name
// (root ignores the real ones) and failures it can inject.
class FaultyFileSystem final : public PosixFileSystem {
 public:
  // The imposed rule is joined to the real answer with "and": a test can take a permission away
  // but cannot grant one that the real file system refuses.
  bool mayRead(const std::string& path) const override {
    return unreadable.count(baseName(path)) == 0 && PosixFileSystem::mayRead(path);
  }
  // A read-only directory refuses replacement of whatever file is asked about, even one whose own
  // permissions would allow it.
  bool mayReplace(const std::string& path) const override {
    return !directory_read_only && read_only.count(baseName(path)) == 0 && PosixFileSystem::mayReplace(path);
  }
  bool directoryWritable(const std::string& directory) const override {
    return !directory_read_only && PosixFileSystem::directoryWritable(directory);
  }
  using PosixFileSystem::readFile;
  // An unreadable file fails as an open with EACCES, before the base class is reached, so bytes
  // and identity stay as the caller passed them. The using declaration above keeps the base's
  // other readFile overloads visible, which this override would otherwise hide.
  FileError readFile(const std::string& path, std::string& bytes, FileIdentity& identity,
                     const ReadLimits& limits) const override {
    if (unreadable.count(baseName(path)) != 0) return {FileError::Operation::Open, path, EACCES};
    return PosixFileSystem::readFile(path, bytes, identity, limits);
  }
  // Both kinds of injected failure return before the real replacement, so the old file is not
  // touched. replace_error is looked at first and applies to whatever path is given; it reports a
  // failed write, whereas the permission rules report a failed open.
  FileError replaceFile(const std::string& path, std::string_view bytes) override {
    if (replace_error != 0) return {FileError::Operation::Write, path, replace_error};
    if (directory_read_only || read_only.count(baseName(path)) != 0) return {FileError::Operation::Open, path, EACCES};
    return PosixFileSystem::replaceFile(path, bytes);
  }

  // Entries are compared exactly, so they must be spelled as on disk, such as "LOCKED.SNG", and
  // not as the user typed them.
  Names read_only;
  Names unreadable;
  // The test's directory takes no new files; its files may still be
  // written.
  bool directory_read_only = false;
  // An errno value that replaceFile is to fail with; 0 lets the call through.
  int replace_error = 0;
};

// Gives count songs of two CR LF lines, a title and a PLAY string, numbered from 0. songLines(2,
// "Old") is "Old0\r\nT120 C0\r\nOld1\r\nT120 C1\r\n". This is also the form a save writes, so the
// result serves as the expected file too.
std::string songLines(int count, const std::string& prefix) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += prefix + std::to_string(i) + "\r\nT120 C" + std::to_string(i) + "\r\n";
  return bytes;
}

// The member order matters: library is built from dialogs, allocation and topics, screen from
// library, and song_files from library, dialogs, dos and files, so those used must be declared
// before their users. The tests write files by relative name and list them through dir, so they
// need dir to be the working directory.
class SongFileTest : public ::testing::Test {
 protected:
  // The screen needs the library to be built and so comes after it. The link back can be made only
  // here in the body, when both exist.
  SongFileTest() { library.setScreen(&screen); }

  // As at start-up: the name becomes the current one, opened and loaded.
  SongFiles::LoadResult openAndLoad(const std::string& typed) {
    // The current name itself is handed over by reference, so the form OpenSongFile settles on
    // becomes current, and a refusal leaves it empty. A failed open also comes back as NotLoaded;
    // tests that must tell the two apart make the calls themselves.
    library.currentFileName() = typed;
    if (song_files.OpenSongFile(library.currentFileName()) != Opened) return NotLoaded;
    return song_files.LoadSongFile(true);
  }
  SongFiles::SaveResult save() { return song_files.SaveSongs(library.currentFileName()); }
  void addSong(const std::string& title, const std::string& play) {
    library.songs().append(library.NewSong(title, play));
  }
  // Builds the full path, for comparing with songFile().path, which holds the name as spelled on
  // disk.
  std::string inDir(const std::string& name) const { return dir.path() + "/" + name; }

  TempDirectory dir;
  FakeDialogs dialogs;
  AllocationHook allocation;
  HelpTopics topics;
  SongLibrary library{dialogs, allocation, topics};
  FakeLibraryScreen screen{library};
  DosServices dos;
  FaultyFileSystem files;
  SongFiles song_files{library, dialogs, dos, files};
};

TEST_F(SongFileTest, ACrLfFileComesBackByteForByte) {
  // Eight lines make four songs. The two empty lines are a song with an empty title and an empty
  // PLAY string, not the end of the file; blanks at either end of a line, control characters and
  // bytes above 0x7F must survive unchanged.
  const std::string bytes =
      "First|Mid|Right\r\nT120 O3 L4 CDEFG\r\n\r\n\r\n  blanks  \r\n MN C \r\n\x82t\xe9 \x0e\r\n\x9c\xff\r\n";
  writeBytes("TUNES.SNG", bytes);
  ASSERT_EQ(openAndLoad("tunes"), Loaded);
  EXPECT_EQ(library.currentFileName(), "TUNES.SNG");
  EXPECT_EQ(titlesOf(library.songs()), (Strings{"First|Mid|Right", "", "  blanks  ", "\x82t\xe9 \x0e"}));
  // Only the part before the first bar is displayed, while the stored title keeps all three parts;
  // without that the save below could not give the same bytes.
  EXPECT_EQ(library.songs().head()->displayTitle(), "First");

  // Finding the call proves that the notice was shown; the count of open messages further down
  // proves that it was taken away again.
  const FakeDialogs::Call* progress = dialogs.find(FakeDialogs::Kind::Message, "Loading songs...");
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->area, ColorArea::DisplayOfSongs);
  EXPECT_EQ(dialogs.openMessages(), 0u);

  EXPECT_EQ(save(), SaveResult::Saved);
  EXPECT_EQ(readBytes("TUNES.SNG"), bytes);
  EXPECT_EQ(directoryNames(dir.path()), (Names{"TUNES.SNG"})) << "no temporary file is left";
  EXPECT_TRUE(dialogs.alerts().empty());
  expectConsistent(library);
}

TEST_F(SongFileTest, BareLfDollarTitlesAndCtrlZAreReadAndSavedTheDosWay) {
  // Ctrl-Z (0x1A) ends the text, so Junk and More are never read, and "Last title", left without a
  // PLAY line, makes no song. The dollar sign before Word is dropped, and the save turns bare LF
  // into CR LF and writes no Ctrl-Z.
  writeBytes("MIXED.SNG", "$Word\nCDE\nTwo\r\nG\r\nLast title\r\n\x1aJunk\r\nMore\r\n");
  ASSERT_EQ(openAndLoad("mixed.sng"), Loaded);
  EXPECT_EQ(titlesOf(library.songs()), (Strings{"Word", "Two"}));
  EXPECT_EQ(save(), SaveResult::Saved);
  EXPECT_EQ(readBytes("MIXED.SNG"), "Word\r\nCDE\r\nTwo\r\nG\r\n");
}

// Loaded songs keep their texts in the file's own bytes, rewritten in
// place: every kind of line (bare LF, CR LF, "$" titles, lines cut at their
// limit, a last line without its end) reads as the reader gives it, the
// texts stay whole while other songs go and while one is edited, and
// loading again frees the old bytes (the sanitizer build sees the rest).
TEST_F(SongFileTest, LoadedSongsReadAsTheFileHoldsThemWhateverGoesAround) {
  const std::string long_title(kMaxTitleLength + 9, 'T');
  const std::string long_play(kMaxPlayLength + 20, 'C');
  // Five songs: a "$" title, one with both lines over their limits, an empty one, "Near end", and
  // "Last", whose PLAY line ends with the file. Bare LF and CR LF are mixed so that rewriting in
  // place meets line ends of both lengths.
  const std::string bytes = "$$Dollar\nL4 C\r\n" + long_title + "\r\n" + long_play + "\n\r\n\r\nNear end\r\nP4\nLast\nG";
  writeBytes("SHARED.SNG", bytes);
  ASSERT_EQ(openAndLoad("shared"), Loaded);
  std::vector<std::pair<std::string, std::string>> expected;
  SongFileReader reader(bytes);
  // The expected texts come from running the reader over the same bytes. The cut to the limits is
  // made here, and the texts are copied into strings of their own, independent of what the library
  // later does with its block.
  for (SongFileEntry entry; reader.next(entry);) {
    expected.emplace_back(entry.title.substr(0, kMaxTitleLength), entry.play.substr(0, kMaxPlayLength));
  }
  ASSERT_EQ(expected.size(), 5u);
  // Walks the list by its next links and also checks that a NUL follows both title and PLAY
  // string. The title is indexed from the start of the block, so it has to come first there.
  const auto loaded = [&] {
    std::vector<std::pair<std::string, std::string>> found;
    for (const SongRecord* song = library.songs().head(); song != nullptr; song = song->next) {
      found.emplace_back(song->text->title(), song->text->play());
      EXPECT_EQ(song->text->block()[song->text->title().size()], '\0');
      EXPECT_EQ(song->text->play().data()[song->text->play().size()], '\0');
    }
    return found;
  };
  EXPECT_EQ(loaded(), expected);
  EXPECT_EQ(library.songs().head()->displayTitle(), "$Dollar");

  // An edit stores a block of the song's own; the others stay as loaded.
  library.songs().findNumber(1)->text->set("Edited", "O2 A");
  // Songs are numbered from 0, so number 1 is the second song, the one with the cut lines, and
  // matches expected[1].
  expected[1] = {"Edited", "O2 A"};
  // unlink hands over ownership, and dropping the result destroys the song. The remaining songs
  // must still read correctly after one that was loaded from the same bytes has gone.
  library.songs().unlink(library.songs().head());
  library.songs().renumber();
  expected.erase(expected.begin());
  EXPECT_EQ(loaded(), expected);
  expectConsistent(library);

  // Loading another file while one song of the first is kept aside.
  std::unique_ptr<SongRecord> aside = library.songs().unlink(library.songs().last());
  writeBytes("OTHER.SNG", songLines(2, "Other"));
  ASSERT_EQ(openAndLoad("other"), Loaded);
  EXPECT_EQ(titlesOf(library.songs()), (Strings{"Other0", "Other1"}));
  // This song outlives both its list and the load that replaced it, so the bytes behind its texts
  // must last as long as any song that uses them.
  EXPECT_EQ(aside->text->title(), "Last");
  EXPECT_EQ(aside->text->play(), "G");
}

TEST_F(SongFileTest, NamesAreMatchedWithoutRegardToCaseAndShownInUpperCase) {
  std::filesystem::create_directory("Music");
  writeBytes("Music/Tunes.sng", songLines(1, "Tune"));
  // The directory and the file are both found despite the different case. The name shown is upper
  // case, but the path keeps the spelling on disk; a save to the shown name would leave a second
  // file, TUNES.SNG, beside Tunes.sng.
  ASSERT_EQ(openAndLoad("music/tunes"), Loaded);
  EXPECT_EQ(library.currentFileName(), "MUSIC/TUNES.SNG");
  EXPECT_EQ(library.songFile().path, inDir("Music/Tunes.sng"));
  EXPECT_EQ(save(), SaveResult::Saved);
  EXPECT_EQ(directoryNames(inDir("Music")), (Names{"Tunes.sng"})) << "saved to the file that was read";
}

TEST_F(SongFileTest, AMissingFileIsCreatedWithTheNameAsShown) {
  std::filesystem::create_directory("Music");
  // An answer of 1 is yes; 0 and -1, used in other tests, both count as no.
  dialogs.answers = {1};
  std::string name = "music/fresh";
  ASSERT_EQ(song_files.OpenSongFile(name), Opened);
  EXPECT_EQ(name, "MUSIC/FRESH.SNG");
  const FakeDialogs::Call* question =
      dialogs.find(FakeDialogs::Kind::Question, "File not found.  Do you want to create it?");
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->default_answer, 'Y');
  EXPECT_EQ(question->area, ColorArea::AlertBoxes);
  const FakeDialogs::Call* notice = dialogs.find(FakeDialogs::Kind::Message, "Creating file MUSIC/FRESH.SNG");
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->area, ColorArea::DisplayOfSongs);
  EXPECT_EQ(dialogs.openMessages(), 0u);
  // The existing directory keeps its own spelling, Music, while the new file takes the upper-case
  // name. It is already there, and empty, once the open returns, before any load or save.
  EXPECT_EQ(directoryNames(inDir("Music")), (Names{"FRESH.SNG"}));
  EXPECT_EQ(readBytes("Music/FRESH.SNG"), "");

  // An empty file is a valid song file without songs.
  EXPECT_EQ(song_files.LoadSongFile(true), Loaded);
  EXPECT_TRUE(library.songs().empty());
  EXPECT_TRUE(dialogs.alerts().empty());
}

TEST_F(SongFileTest, NameRulesDecideTheFileOnDisk) {
  std::filesystem::create_directory("my.dir");
  // A name without a dot gets ".SNG", and a final dot means that no extension is wanted. The dot
  // in "my.dir" belongs to the directory and does not count, so "songs" still gets its extension,
  // and the directory is matched as it is spelled on disk.
  const struct {
    const char* typed;
    const char* shown;
    const char* on_disk;
  } cases[] = {
      {"plain", "PLAIN.SNG", "PLAIN.SNG"},
      {"ends.", "ENDS.", "ENDS."},
      {"my.dir/songs", "MY.DIR/SONGS", "my.dir/SONGS"},
  };
  for (const auto& c : cases) {
    dialogs.answers = {1};
    std::string name = c.typed;
    ASSERT_EQ(song_files.OpenSongFile(name), Opened) << c.typed;
    EXPECT_EQ(name, c.shown);
    EXPECT_TRUE(std::filesystem::exists(c.on_disk)) << c.on_disk;
  }
}

// The name asked for is dropped; the song file open before stays open and
// current, so a declined Load loses nothing.
TEST_F(SongFileTest, DecliningOrFailingCreationKeepsTheOpenSongFile) {
  writeBytes("KEEP.SNG", "");
  for (const int answer : {0, -1}) {
    library.currentFileName() = "KEEP.SNG";
    ASSERT_EQ(song_files.OpenSongFile(library.currentFileName()), Opened);
    dialogs.answers = {answer};
    // The name goes in through a variable of its own, so the refusal empties that variable and
    // leaves the current name alone.
    std::string name = "absent";
    EXPECT_EQ(song_files.OpenSongFile(name), NotOpened);
    EXPECT_EQ(name, "");
    EXPECT_EQ(library.currentFileName(), "KEEP.SNG");
    EXPECT_TRUE(library.songFile().isOpen()) << "the old file stays open";
    EXPECT_TRUE(library.songFile().path.ends_with("/KEEP.SNG")) << library.songFile().path;
  }
  dialogs.answers = {1};
  // The user says yes here, but the directory does not exist, so the creation itself fails. The
  // single alert expected below also shows that the two plain refusals above raised none.
  std::string name = "nowhere/x";
  EXPECT_EQ(song_files.OpenSongFile(name), NotOpened);
  EXPECT_EQ(dialogs.alerts(), (Strings{"Error creating file."}));
  EXPECT_EQ(dialogs.openMessages(), 0u);
  EXPECT_EQ(directoryNames(dir.path()), (Names{"KEEP.SNG"}));
  std::string empty;
  EXPECT_EQ(song_files.OpenSongFile(empty), NotOpened);
}

TEST_F(SongFileTest, SomethingThatCannotBeReadIsNotOfferedForCreation) {
  writeBytes("SECRET.SNG", songLines(2, "S"));
  files.unreadable = {"SECRET.SNG"};
  std::filesystem::create_directory("FOLDER.SNG");
  // One file is refused by the imposed permission, the other is a directory bearing a song file's
  // name. Both exist, so "File not found" would be untrue and no question may be asked. Here the
  // current name itself was passed in, so it ends up empty.
  for (const char* typed : {"secret", "folder"}) {
    library.currentFileName() = typed;
    EXPECT_EQ(song_files.OpenSongFile(library.currentFileName()), NotOpened) << typed;
    EXPECT_EQ(library.currentFileName(), "");
  }
  EXPECT_EQ(dialogs.alerts(), (Strings{"Error opening song file.", "Error opening song file."}));
  EXPECT_TRUE(dialogs.questions().empty());
  EXPECT_EQ(readBytes("SECRET.SNG"), songLines(2, "S"));
}

TEST_F(SongFileTest, ALinkToAMissingFileIsToldAsSuch) {
  // The link's target lies in a directory that does not exist. Following the link finds nothing,
  // yet the name is taken, so both opening and creating must refuse without asking and must not
  // create the target.
  std::filesystem::create_symlink("gone/OLD.SNG", "LINK.SNG");
  library.currentFileName() = "link";
  EXPECT_EQ(song_files.OpenSongFile(library.currentFileName()), NotOpened);
  std::string copy = "link";
  EXPECT_EQ(song_files.CreateSongFile(copy), NotOpened);
  EXPECT_EQ(dialogs.alerts(), (Strings{"Error opening song file.  It links to a file that does not exist.",
                                       "Error creating file.  It links to a file that does not exist."}));
  EXPECT_TRUE(dialogs.questions().empty());
  EXPECT_FALSE(std::filesystem::exists("gone"));
}

TEST_F(SongFileTest, AppendedSongsAreNumberedAfterTheOldOnes) {
  writeBytes("FIVE.SNG", songLines(5, "Five"));
  writeBytes("THREE.SNG", songLines(3, "Three"));
  ASSERT_EQ(openAndLoad("five"), Loaded);
  SongRecord* second = library.songs().findNumber(1);
  library.Select(*second, SelectedWindow::Keep);

  std::string name = "three";
  // Opening leaves the songs in memory as they are; it is the argument of LoadSongFile that
  // decides, with false to append and true to replace.
  ASSERT_EQ(song_files.OpenSongFile(name), Opened);
  ASSERT_EQ(song_files.LoadSongFile(false), Loaded);
  // The five old songs keep numbers 0 to 4 and the three new ones get 5 to 7, so the title at
  // index 5 is the first from THREE.SNG.
  EXPECT_EQ(numbersOf(library.songs()), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(titlesOf(library.songs())[5], "Three0");
  EXPECT_TRUE(library.selectedSongs().empty()) << "a load drops the selection";
  EXPECT_GT(screen.closed, 0);
  expectConsistent(library);

  // Loading replaces.
  ASSERT_EQ(song_files.LoadSongFile(true), Loaded);
  EXPECT_EQ(titlesOf(library.songs()), (Strings{"Three0", "Three1", "Three2"}));
}

TEST_F(SongFileTest, SavingWithoutASongFileAsksForAName) {
  addSong("Kept", "CDE");
  // An empty answer: the user does not want to save, and nothing is written.
  dialogs.file_names = {{key::kEnter, ""}};
  // Enter on an empty name and Esc give different results: the first means that no save is wanted,
  // the second that the save did not take place. A caller can therefore treat them differently.
  EXPECT_EQ(save(), SaveResult::NotWanted);
  EXPECT_EQ(dialogs.calls.back().text, "Enter name of new file to save your songs in.|");
  EXPECT_TRUE(directoryNames(dir.path()).empty());

  dialogs.file_names = {{key::kEsc, ""}};
  EXPECT_EQ(save(), SaveResult::NotSaved);

  dialogs.file_names = {{key::kEnter, "kept"}};
  EXPECT_EQ(save(), SaveResult::Saved);
  EXPECT_EQ(library.currentFileName(), "KEPT.SNG");
  EXPECT_EQ(readBytes("KEPT.SNG"), "Kept\r\nCDE\r\n");
}

TEST_F(SongFileTest, SavingAfterDeletingAllSongsLeavesAnEmptyFile) {
  writeBytes("ALL.SNG", songLines(2, "Song"));
  ASSERT_EQ(openAndLoad("all"), Loaded);
  while (!library.songs().empty()) library.DeleteSong(*library.songs().head());
  // A library without songs is still saved: the file remains and its length becomes zero.
  EXPECT_EQ(save(), SaveResult::Saved);
  EXPECT_EQ(readBytes("ALL.SNG"), "");
}

TEST_F(SongFileTest, CreateAsksBeforeReplacingAnExistingFile) {
  writeBytes("OLD.SNG", songLines(2, "Old"));
  dialogs.answers = {0};
  std::string name = "old";
  EXPECT_EQ(song_files.CreateSongFile(name), NotOpened);
  EXPECT_EQ(name, "");
  EXPECT_EQ(readBytes("OLD.SNG"), songLines(2, "Old"));
  EXPECT_EQ(dialogs.questions(), (Strings{"File exists.  Do you want to overwrite it?"}));

  dialogs.answers = {1};
  name = "old";
  EXPECT_EQ(song_files.CreateSongFile(name), Opened);
  EXPECT_EQ(readBytes("OLD.SNG"), "");
  EXPECT_TRUE(library.songFile().isOpen());

  name = "brand";
  EXPECT_EQ(song_files.CreateSongFile(name), Opened) << "a new name asks nothing";
  // Still two, the refusal and the consent for OLD.SNG, so creating BRAND.SNG added no question.
  EXPECT_EQ(dialogs.questions().size(), 2u);
  EXPECT_TRUE(std::filesystem::exists("BRAND.SNG"));

  name = "nowhere/x";
  // CreateSongFile settled the name in the local variable, so the current name is set by hand to
  // match the open file. The failed creation that follows must leave both the name and the open
  // file alone.
  library.currentFileName() = "BRAND.SNG";
  EXPECT_EQ(song_files.CreateSongFile(name), NotOpened);
  EXPECT_EQ(dialogs.alerts(), (Strings{"Error creating file."}));
  EXPECT_EQ(library.currentFileName(), "BRAND.SNG");
  EXPECT_TRUE(library.songFile().path.ends_with("/BRAND.SNG")) << library.songFile().path;
}

TEST_F(SongFileTest, ASaveKeepsThePermissionBitsAndFollowsALink) {
  writeBytes("real.sng", songLines(1, "Real"));
  ::chmod("real.sng", 0640);
  // The name typed leads to the link, whose target has another name. A save that put its new file
  // in the link's place would turn LINK.SNG into a plain file and leave real.sng without the added
  // song.
  std::filesystem::create_symlink("real.sng", "LINK.SNG");
  ASSERT_EQ(openAndLoad("link"), Loaded);
  addSong("Added", "G");
  EXPECT_EQ(save(), SaveResult::Saved);
  EXPECT_TRUE(std::filesystem::is_symlink("LINK.SNG"));
  EXPECT_EQ(readBytes("real.sng"), songLines(1, "Real") + "Added\r\nG\r\n");
  struct stat st{};
  ASSERT_EQ(::stat("real.sng", &st), 0);
  // The mask drops the file type and keeps the permission bits together with set-user-ID,
  // set-group-ID and sticky. A save that builds a new file has to carry 0640 over, or the file
  // would get default permissions.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(directoryNames(dir.path()), (Names{"LINK.SNG", "real.sng"}));
}

TEST_F(SongFileTest, AFileChangedByAnotherProgramIsOverwrittenOnlyAfterYes) {
  constexpr const char* kQuestion = "The song file was changed by another program. Overwrite it?";
  writeBytes("SHARED.SNG", songLines(2, "Ours"));
  ASSERT_EQ(openAndLoad("shared"), Loaded);
  addSong("Added", "G");
  const std::string theirs = songLines(2, "Ours") + "Theirs\r\nC\r\n";
  // The other program's version has one song more, so it differs from what was loaded in length as
  // well as in content.
  writeBytes("SHARED.SNG", theirs);
  for (const int answer : {0, -1}) {
    // The questions and alerts are taken from the recorded calls, so clearing them lets each round
    // be compared with exactly one question and one alert.
    dialogs.calls.clear();
    dialogs.answers = {answer};
    EXPECT_EQ(save(), SaveResult::NotSaved) << answer;
    EXPECT_EQ(dialogs.questions(), (Strings{kQuestion})) << answer;
    EXPECT_EQ(dialogs.alerts(), (Strings{"Songs not saved."})) << answer;
    EXPECT_EQ(readBytes("SHARED.SNG"), theirs) << answer;
  }
  dialogs.answers = {1};
  EXPECT_EQ(save(), SaveResult::Saved);
  // After yes the library's songs replace the whole file: "Theirs" is gone, as nothing is merged.
  EXPECT_EQ(readBytes("SHARED.SNG"), songLines(2, "Ours") + "Added\r\nG\r\n");
  EXPECT_EQ(directoryNames(dir.path()), (Names{"SHARED.SNG"}));

  // Read again after another program's change: that file is the one the
  // user has, and saving it asks nothing.
  writeBytes("SHARED.SNG", theirs);
  ASSERT_EQ(song_files.LoadSongFile(true), Loaded);
  EXPECT_EQ(save(), SaveResult::Saved);
  EXPECT_EQ(readBytes("SHARED.SNG"), theirs);
}

TEST_F(SongFileTest, AFailedSaveKeepsTheOldFileAndSaysWhy) {
  const std::string old = songLines(3, "Old");
  writeBytes("SAFE.SNG", old);
  ASSERT_EQ(openAndLoad("safe"), Loaded);
  addSong("New", "C");
  // The alert follows from the errno alone: both EACCES and EROFS read as a read-only file, ENOSPC
  // as a full disk, and EIO stands for the general failure.
  const struct {
    int error;
    const char* alert;
  } cases[] = {
      {EACCES, kReadOnlySave},
      {EROFS, kReadOnlySave},
      {ENOSPC, "Disk full; changes were not saved."},
      {EIO, "Error saving song file; changes were not saved."},
  };
  for (const auto& c : cases) {
    // The songs stay in the library after a failed save, so the next round tries the same save
    // again with another error.
    files.replace_error = c.error;
    dialogs.calls.clear();
    EXPECT_EQ(save(), SaveResult::NotSaved) << c.alert;
    EXPECT_EQ(dialogs.alerts(), (Strings{c.alert}));
    EXPECT_EQ(readBytes("SAFE.SNG"), old);
  }
}

TEST_F(SongFileTest, AFullDiskDuringTheWriteLeavesTheOldFileWhole) {
  const std::string old = songLines(3, "Old");
  writeBytes("FULL.SNG", old);
  ASSERT_EQ(openAndLoad("full"), Loaded);
  for (int i = 0; i < 50; ++i) addSong("Long song " + std::to_string(i), std::string(1000, 'C'));

  // A file size limit makes the write fail part of the way, as a full disk
  // would.
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  // SIGXFSZ would by default end the process at the limit. Ignored, it lets the write fail with
  // EFBIG instead, and the save can report that.
  rlimit previous_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous_limit), 0);
  rlimit limit = previous_limit;
  // Only the soft limit is lowered, so it can be raised again afterwards. The fifty songs hold
  // over 50,000 bytes, so the write is bound to pass 4096.
  limit.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  // The result is kept and checked after the limit and the handler are restored, so that reporting
  // a failed check is not itself held to the 4096 bytes.
  const SongFiles::SaveResult saved = save();
  ::setrlimit(RLIMIT_FSIZE, &previous_limit);
  std::signal(SIGXFSZ, previous_handler);

  EXPECT_EQ(saved, SaveResult::NotSaved);
  EXPECT_EQ(dialogs.alerts(), (Strings{"Disk full; changes were not saved."}));
  EXPECT_EQ(readBytes("FULL.SNG"), old);
  EXPECT_EQ(directoryNames(dir.path()), (Names{"FULL.SNG"})) << "the partial file is removed";
}

TEST_F(SongFileTest, AReadOnlyFileIsOpenedForBrowsingAndPlayingOnly) {
  const std::string old = songLines(2, "Locked");
  writeBytes("LOCKED.SNG", old);
  files.read_only = {"LOCKED.SNG"};
  ASSERT_EQ(openAndLoad("locked"), Loaded);
  EXPECT_EQ(library.songs().size(), 2u);
  EXPECT_TRUE(dialogs.questions().empty()) << "no offer to create it";
  EXPECT_EQ(dialogs.alerts(), (Strings{kReadOnlyNotice}));
  // The progress notice must be closed before the alert appears, so no message may be open at that
  // moment.
  EXPECT_EQ(dialogs.find(FakeDialogs::Kind::Alert, kReadOnlyNotice)->open_messages, 0u);
  ASSERT_EQ(song_files.LoadSongFile(true), Loaded);
  EXPECT_EQ(dialogs.alerts().size(), 1u) << "told once";

  addSong("Change", "C");
  EXPECT_EQ(save(), SaveResult::NotSaved);
  EXPECT_EQ(dialogs.alerts().back(), kReadOnlySave);
  EXPECT_EQ(readBytes("LOCKED.SNG"), old);

  // The answer is yes, so it is the file's protection and not the user that stops the overwriting.
  // Otherwise creating would be a way round the refusal to save.
  dialogs.answers = {1};
  std::string name = "locked";
  EXPECT_EQ(song_files.CreateSongFile(name), NotOpened) << "overwriting it is refused too";
  EXPECT_EQ(dialogs.alerts().back(), "Error creating file.");
  EXPECT_EQ(readBytes("LOCKED.SNG"), old);
}

TEST_F(SongFileTest, RealPermissionsProtectAFileAndItsDirectory) {
  if (runningAsRoot()) GTEST_SKIP() << "root is not held back by permissions";
  const std::string old = songLines(2, "Old");
  writeBytes("MODE.SNG", old);
  ::chmod("MODE.SNG", 0444);
  ASSERT_EQ(openAndLoad("mode"), Loaded);
  EXPECT_EQ(dialogs.alerts(), (Strings{kReadOnlyNotice}));
  addSong("Change", "C");
  EXPECT_EQ(save(), SaveResult::NotSaved);
  EXPECT_EQ(readBytes("MODE.SNG"), old);

  ::chmod("MODE.SNG", 0644);
  ::chmod(dir.path().c_str(), 0555);
  // The file may be written again by now, but its directory may not. This is a check that does not
  // end the test on failure, so the line after it still gives the directory its permissions back;
  // without them its files could not be removed.
  EXPECT_EQ(save(), SaveResult::NotSaved) << "a read-only directory takes no new file";
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(dialogs.alerts().back(), kReadOnlyDirectorySave);
  EXPECT_EQ(readBytes("MODE.SNG"), old);
  EXPECT_EQ(directoryNames(dir.path()), (Names{"MODE.SNG"}));
}

TEST_F(SongFileTest, AWritableFileInAReadOnlyDirectoryIsToldAsSuch) {
  const std::string old = songLines(2, "Held");
  writeBytes("HELD.SNG", old);
  // The same case as in the test with real permissions, but imposed by the fake, so it also runs
  // as root. HELD.SNG itself is not in read_only, so the wording must name the directory.
  files.directory_read_only = true;
  ASSERT_EQ(openAndLoad("held"), Loaded);
  EXPECT_EQ(dialogs.alerts(), (Strings{kReadOnlyDirectoryNotice}));

  addSong("Change", "C");
  EXPECT_EQ(save(), SaveResult::NotSaved);
  EXPECT_EQ(dialogs.alerts().back(), kReadOnlyDirectorySave);
  EXPECT_EQ(readBytes("HELD.SNG"), old);
}

TEST_F(SongFileTest, OverLongLinesAreCutAndToldOnce) {
  // Two titles and one PLAY string are too long: 90 and 77 characters become 76, and 2000 become
  // 1680. The 77 is one over the limit. Three cuts still give a single alert.
  writeBytes("LONG.SNG", std::string(90, 't') + "\r\nC\r\nShort\r\n" + std::string(2000, 'p') + "\r\n" +
                             std::string(77, 'u') + "\r\nD\r\n");
  ASSERT_EQ(openAndLoad("long"), Loaded);
  EXPECT_EQ(titlesOf(library.songs()), (Strings{std::string(76, 't'), "Short", std::string(76, 'u')}));
  EXPECT_EQ(library.songs().findNumber(1)->text->play().size(), 1680u);
  EXPECT_EQ(dialogs.alerts(), (Strings{"Some titles or songs were too long and have been shortened."}));
}

TEST_F(SongFileTest, LowMemoryWhileLoadingEmptiesTheLibrary) {
  writeBytes("OLD.SNG", songLines(2, "Old"));
  writeBytes("BIG.SNG", songLines(3, "Big"));
  ASSERT_EQ(openAndLoad("old"), Loaded);
  std::string name = "big";
  ASSERT_EQ(song_files.OpenSongFile(name), Opened);
  // The second song's text block.
  allocation.failAllocation(4, true);
  // The load was to append, and one new song was complete when memory ran out. Neither that song
  // nor the two old ones stay, and the file is closed and its name cleared, so a later save cannot
  // write a half-loaded library over a good file.
  EXPECT_EQ(song_files.LoadSongFile(false), NotLoaded);
  allocation.allowAll();
  EXPECT_EQ(dialogs.alerts(), (Strings{"WARNING - Low memory; cannot load song file."}));
  EXPECT_EQ(dialogs.calls.back().open_messages, 0u) << "the progress notice is gone first";
  EXPECT_TRUE(library.songs().empty()) << "the songs from before the append go too";
  EXPECT_FALSE(library.songFile().isOpen());
  EXPECT_EQ(library.currentFileName(), "");
  expectConsistent(library);
}

TEST_F(SongFileTest, AFileThatVanishedCannotBeLoaded) {
  writeBytes("GONE.SNG", songLines(1, "Gone"));
  library.currentFileName() = "gone";
  ASSERT_EQ(song_files.OpenSongFile(library.currentFileName()), Opened);
  std::filesystem::remove("GONE.SNG");
  // The file goes away between the two calls, so a successful open is no promise for the load. The
  // failure also drops the open file and the current name.
  EXPECT_EQ(song_files.LoadSongFile(true), NotLoaded);
  EXPECT_EQ(dialogs.alerts(), (Strings{"Error reading song file."}));
  EXPECT_FALSE(library.songFile().isOpen());
  EXPECT_EQ(library.currentFileName(), "");
  EXPECT_EQ(dialogs.openMessages(), 0u);
}

// Stands in for play-only: takes each song, stops at the one named.
class RecordingMode final : public SongLoadMode {
 public:
  explicit RecordingMode(SongLibrary& library) : library_(library) {}
  // Expected in the progress notice in place of "Loading songs...".
  std::string_view ProgressText() const override { return "Playing songs..."; }
  // Returning false makes LoadSongFile give up before it takes any song; begun counts the attempts
  // either way.
  bool BeginLoad() override {
    ++begun;
    return begin_result;
  }
  // Checks that the song handed over is alone in the library: head of the list, no successor,
  // number 0. A title is recorded before it is compared, so the song that stops the load is the
  // last entry in taken.
  bool TakeSong(SongRecord& song) override {
    EXPECT_EQ(library_.songs().head(), &song);
    EXPECT_EQ(song.next, nullptr);
    EXPECT_EQ(song.number, 0);
    taken.emplace_back(song.text->title());
    return taken.back() != stop_at;
  }
  void EndLoad() override { ++ended; }

  bool begin_result = true;
  std::string stop_at;
  Strings taken;
  int begun = 0;
  int ended = 0;

 private:
  SongLibrary& library_;
};

TEST_F(SongFileTest, ALoadModeTakesEachSongAndKeepsNone) {
  writeBytes("PLAY.SNG", songLines(4, "P"));
  files.read_only = {"PLAY.SNG"};
  RecordingMode mode(library);
  // Returning false for P2 ends the reading, so P3 is never handed over. The load still counts as
  // Loaded, and EndLoad is still called, once.
  mode.stop_at = "P2";
  library.currentFileName() = "play";
  ASSERT_EQ(song_files.OpenSongFile(library.currentFileName()), Opened);
  EXPECT_EQ(song_files.LoadSongFile(true, &mode), Loaded);
  EXPECT_EQ(mode.taken, (Strings{"P0", "P1", "P2"})) << "Esc stops the reading";
  EXPECT_EQ(mode.ended, 1);
  EXPECT_TRUE(library.songs().empty());
  EXPECT_NE(dialogs.find(FakeDialogs::Kind::Message, "Playing songs..."), nullptr);
  EXPECT_EQ(dialogs.openMessages(), 0u);
  EXPECT_TRUE(dialogs.alerts().empty()) << "a batch run is not told about a read-only file";

  // An export file that cannot be opened abandons the load.
  addSong("Stays", "C");
  mode.begin_result = false;
  mode.taken.clear();
  // BeginLoad is asked before the library is emptied: although the load was to replace, the song
  // added above is still there after the refusal.
  EXPECT_EQ(song_files.LoadSongFile(true, &mode), NotLoaded);
  EXPECT_TRUE(mode.taken.empty());
  EXPECT_EQ(titlesOf(library.songs()), (Strings{"Stays"}));
  EXPECT_EQ(dialogs.openMessages(), 0u);
}

}  // namespace
}  // namespace tarvik

namespace tarvik {
namespace {

// A song file of a few songs and a runaway line of hundreds of megabytes
// is read in the memory of what is kept: under a memory limit far below
// the file's size it still loads, the long line cut as any overlong line.
TEST_F(SongFileTest, AHugeLineIsReadNoFurtherThanASongKeeps) {
  writeBytes("HUGE.SNG", "Alpha\r\nC\r\nBravo\r\n");
  {
    const std::string tail = "\r\nCharlie\r\nE\r\n";
    const UniqueFd fd(::open("HUGE.SNG", O_WRONLY));
    // Writing at 128 MiB, far past the end, leaves a hole that reads as NUL bytes without taking
    // that much disk. The hole follows the title Bravo, so it forms that song's PLAY line, which
    // the CR LF at the start of tail ends.
    ASSERT_EQ(::pwrite(fd.get(), tail.data(), tail.size(), std::int64_t{128} << 20),
              static_cast<ssize_t>(tail.size()));
  }
  // The load runs in a child so that the memory limit does not bind the test program. The child
  // leaves by _exit, which runs no destructors, so it does not clean up the directory the parent
  // still uses.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The limit is 96 MiB of address space against a file of over 128 MiB, so holding or mapping
    // the whole file cannot succeed. Sanitizers reserve far more address space than that, so their
    // builds run the same load without a limit.
    const rlimit limit{rlim_t{96} << 20, rlim_t{96} << 20};
    ::setrlimit(RLIMIT_AS, &limit);
#endif
    // The zeros are NULs, which go, and leave Bravo's PLAY string empty.
    const bool loaded = openAndLoad("HUGE") == Loaded &&
                        titlesOf(library.songs()) == Strings{"Alpha", "Bravo", "Charlie"} &&
                        library.songs().head()->next->text->play().empty();
    ::_exit(loaded ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Tells the two failures apart: a child killed by a signal is reported here, while a load that
  // finished with the wrong result exits with 2 and fails the next check.
  ASSERT_TRUE(WIFEXITED(status)) << "the load ended on signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// What a save in place killed half way leaves: the file cut (new songs up
// to a block, the old tail) and the copy of the old contents beside it,
// named by a process that has ended.
void leaveCutSave(const std::string& old_bytes, const std::string& cut_bytes) {
  // The child exits at once and is waited for, which gives a process number that was real but no
  // longer belongs to a running process.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  // The copy's name carries the song file's name, the ended process's number and the length of the
  // old contents, 24 bytes in the test below. The length must match old_bytes, so it is computed
  // and not written out.
  writeBytes(".TUNES.SNG." + std::to_string(child) + "-1." + std::to_string(old_bytes.size()) + "-1700000000.old",
             old_bytes);
  writeBytes("TUNES.SNG", cut_bytes);
  std::filesystem::create_hard_link("TUNES.SNG", "OTHER.SNG");
}

TEST_F(SongFileTest, ALoadAfterACutSaveOffersTheFileAsItWas) {
  // The cut file holds the new first song and the old second one. Both versions are 24 bytes long,
  // so the length of TUNES.SNG does not give the damage away.
  const std::string old_bytes = "Old one\r\nC\r\nOld two\r\nD\r\n";
  const std::string cut_bytes = "New one\r\nE\r\nOld two\r\nD\r\n";
  struct Case {
    int answer;
    Strings titles;
    bool copy_kept;
  };
  const Case cases[] = {
      {1, {"Old one", "Old two"}, false},
      {0, {"New one", "Old two"}, true},
      {-1, {"New one", "Old two"}, true},
  };
  for (const Case& c : cases) {
    // leaveCutSave makes the hard link OTHER.SNG, which fails if that name exists, so the
    // directory is emptied before each case.
    for (const std::string& name : directoryNames(dir.path())) std::filesystem::remove(name);
    leaveCutSave(old_bytes, cut_bytes);
    dialogs.calls.clear();
    dialogs.answers = {c.answer};
    ASSERT_EQ(openAndLoad("tunes"), Loaded) << c.answer;
    EXPECT_EQ(dialogs.messages().front(), "The last save of TUNES.SNG did not finish.") << c.answer;
    EXPECT_EQ(dialogs.questions(), Strings{"Put the song file back as it was before that save?"}) << c.answer;
    EXPECT_EQ(titlesOf(library.songs()), c.titles) << c.answer;
    // Three names are TUNES.SNG, OTHER.SNG and the copy; after a yes the copy is gone and two
    // remain.
    EXPECT_EQ(directoryNames(dir.path()).size(), c.copy_kept ? 3u : 2u) << c.answer;
    // Put back in place: the other name sees it too.
    EXPECT_EQ(readBytes("OTHER.SNG"), c.copy_kept ? cut_bytes : old_bytes) << c.answer;
    EXPECT_EQ(dialogs.openMessages(), 0u);
    // A copy kept is asked about again at the next load, and no save
    // removes it meanwhile.
    if (c.copy_kept) {
      // This save succeeds on a file whose old copy is still waiting, and the copy must outlast
      // it, or the user could no longer go back.
      EXPECT_EQ(save(), SaveResult::Saved);
      EXPECT_EQ(directoryNames(dir.path()).size(), 3u) << c.answer;
      dialogs.answers = {0};
      ASSERT_EQ(song_files.LoadSongFile(true), Loaded);
      // The calls were not cleared since this case began, so the count is the question from the
      // first load and the one from the second.
      EXPECT_EQ(dialogs.questions().size(), 2u) << c.answer;
    }
  }
}

}  // namespace
}  // namespace tarvik

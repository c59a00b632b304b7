/*
 * Runs the copy, save, load and new commands on real files and checks what is left on the disk, in
 * the library and in the dialog log. Each test begins with two songs loaded from SONGS.SNG, then
 * queues the names and answers its command will ask for, and may fill the disk. The common thread
 * is that a command that fails or is declined must lose neither the old bytes of a file nor the
 * unsaved changes in memory.
 */
#include "library/file_commands.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fake_dialogs.h"
#include "library/song_file.h"
#include "library_test_support.h"

namespace tarvik {
namespace {

using Strings = std::vector<std::string>;

// Must equal key::kEnter, since FakeDialogs hands over the typed text for that key alone.
constexpr int kEnter = 13;
constexpr const char* kOld = "Old\r\nC\r\n";

// The real file system, with a disk that fills up on any write of songs:
// an empty file still fits, so a command that empties a file before it
// writes the songs loses the old contents.
class FillingFileSystem final : public PosixFileSystem {
 public:
  FileError replaceFile(const std::string& path, std::string_view bytes) override {
    // Returns before the real write, so the file on the disk keeps its bytes; ENOSPC is what the
    // commands turn into the disk full alert.
    if (full && !bytes.empty()) return {FileError::Operation::Write, path, ENOSPC};
    return PosixFileSystem::replaceFile(path, bytes);
  }
  bool full = false;
};

// The members refer to one another, so their order matters: dialogs, allocation and topics come
// before the library that takes them, and the library before the screen, song_files and commands.
class FileCommandsTest : public ::testing::Test {
 protected:
  FileCommandsTest() {
    library.setScreen(&screen);
    writeBytes("SONGS.SNG", "One\r\nD\r\nTwo\r\nE\r\n");
    library.currentFileName() = "SONGS.SNG";
    // EXPECT and not ASSERT, because a fatal assertion returns from its function and does not
    // compile in a constructor.
    EXPECT_EQ(song_files.OpenSongFile(library.currentFileName()), SongFiles::OpenResult::Opened);
    EXPECT_EQ(song_files.LoadSongFile(true), SongFiles::LoadResult::Loaded);
  }
  void typeName(const std::string& name) { dialogs.file_names.push_back({kEnter, name}); }

  TempDirectory dir;
  FakeDialogs dialogs;
  AllocationHook allocation;
  HelpTopics topics;
  SongLibrary library{dialogs, allocation, topics};
  FakeLibraryScreen screen{library};
  DosServices dos;
  FillingFileSystem files;
  SongFiles song_files{library, dialogs, dos, files};
  FileCommands commands{library, song_files, dialogs};
};

TEST_F(FileCommandsTest, ACopyThatCannotBeWrittenLeavesTheOverwrittenFileWhole) {
  writeBytes("OLD.SNG", kOld);
  files.full = true;
  // Typed in lower case without an extension; the checks below show that it means OLD.SNG.
  typeName("old");
  dialogs.answers = {1};
  EXPECT_EQ(commands.CopyCommand(), CommandResult::Redraw);
  EXPECT_EQ(readBytes("OLD.SNG"), kOld);
  EXPECT_EQ(dialogs.alerts(), (Strings{"Disk full; changes were not saved."}));
  // The file does not hold the songs.
  EXPECT_TRUE(library.changed());
  // No partly written or temporary file may be left beside the two.
  EXPECT_EQ(directoryNames(dir.path()), (std::set<std::string>{"OLD.SNG", "SONGS.SNG"}));
}

TEST_F(FileCommandsTest, AFailedSaveIsToldAndKeepsTheChanges) {
  library.setChanged(true);
  files.full = true;
  EXPECT_EQ(commands.SaveCommand(), CommandResult::Nothing);
  EXPECT_EQ(dialogs.alerts(), (Strings{"Disk full; changes were not saved."}));
  EXPECT_TRUE(library.changed());
  EXPECT_EQ(readBytes("SONGS.SNG"), "One\r\nD\r\nTwo\r\nE\r\n");
  EXPECT_EQ(dialogs.openMessages(), 0u);
}

// Another program added a song after the file was read; the save asks
// first, and a NO keeps both that song and the changes here.
TEST_F(FileCommandsTest, ASaveDeclinedOverAnotherProgramsChangeKeepsBoth) {
  const std::string theirs = "One\r\nD\r\nTwo\r\nE\r\nTheirs\r\nF\r\n";
  writeBytes("SONGS.SNG", theirs);
  // Removes "One", so the library here holds only "Two" while the file has three songs.
  library.DeleteSong(*library.songs().head());
  library.setChanged(true);
  dialogs.answers = {0};
  EXPECT_EQ(commands.SaveCommand(), CommandResult::Nothing);
  EXPECT_EQ(dialogs.questions(), (Strings{"The song file was changed by another program. Overwrite it?"}));
  const FakeDialogs::Call* question = dialogs.find(FakeDialogs::Kind::Question, dialogs.questions().front());
  EXPECT_EQ(question->default_answer, 'N');
  EXPECT_EQ(question->area, ColorArea::AlertBoxes);
  EXPECT_EQ(dialogs.alerts(), (Strings{"Songs not saved."}));
  EXPECT_EQ(readBytes("SONGS.SNG"), theirs);
  EXPECT_TRUE(library.changed());
  EXPECT_EQ(dialogs.openMessages(), 0u);

  // The declined save left the file as the other program wrote it, so the second save asks again
  // and needs its own answer.
  dialogs.answers = {1};
  EXPECT_EQ(commands.SaveCommand(), CommandResult::Nothing);
  EXPECT_EQ(readBytes("SONGS.SNG"), "Two\r\nE\r\n");
  EXPECT_FALSE(library.changed());
  // The file is ours again: the next save asks nothing (an unexpected
  // question fails the test).
  library.setChanged(true);
  EXPECT_EQ(commands.SaveCommand(), CommandResult::Nothing);
  // One question was declined and one accepted; the third save added none.
  EXPECT_EQ(dialogs.questions().size(), 2u);
}

TEST_F(FileCommandsTest, ALoadWhoseSaveFailedThrowsNoChangesAway) {
  writeBytes("OTHER.SNG", kOld);
  library.setChanged(true);
  files.full = true;
  typeName("other");
  // YES to saving the changes first. That save meets the full disk, so the load must stop before
  // it replaces the songs or the current file name.
  dialogs.answers = {1};
  EXPECT_EQ(commands.LoadCommand(), CommandResult::Cancelled);
  EXPECT_EQ(titlesOf(library.songs()), (Strings{"One", "Two"}));
  EXPECT_TRUE(library.changed());
  EXPECT_EQ(library.currentFileName(), "SONGS.SNG");
}

TEST_F(FileCommandsTest, NewOverAnExistingFileEmptiesItOnlyAfterYes) {
  writeBytes("OLD.SNG", kOld);
  typeName("old");
  dialogs.answers = {0};
  EXPECT_EQ(commands.NewCommand(), CommandResult::Nothing);
  EXPECT_EQ(readBytes("OLD.SNG"), kOld);
  // Each run of the command takes one name from the queue, so the name is typed again.
  typeName("old");
  dialogs.answers = {1};
  EXPECT_EQ(commands.NewCommand(), CommandResult::Redraw);
  EXPECT_EQ(readBytes("OLD.SNG"), "");
  EXPECT_TRUE(library.songs().empty());
  EXPECT_EQ(library.currentFileName(), "OLD.SNG");
  // The file that was current before is not touched by starting a new one.
  EXPECT_EQ(readBytes("SONGS.SNG"), "One\r\nD\r\nTwo\r\nE\r\n");
}

}  // namespace
}  // namespace tarvik

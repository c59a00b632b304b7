#include "platform/file_system.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "support/temp_directory.h"

namespace tarvik {
namespace {

using Operation = FileError::Operation;
using Names = std::set<std::string>;

// Names starting with a dot are listed too, so a leftover temporary shows up; a link appears under
// its own name. Being a set, the result compares without regard to directory order.
Names namesIn(const std::string& dir) {
  Names names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// Follows symbolic links, as stat does. An ASSERT can't be used in a function that returns a
// value, so a failure is recorded and the zeroed struct goes back to the caller.
struct stat statOf(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// As a full disk would, a size limit stops a write part of the way.
class FileSizeLimit {
 public:
  // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets write
  // fail with EFBIG instead. The initializer runs before the body, so the signal is ignored before
  // the limit applies.
  explicit FileSizeLimit(rlim_t bytes) : handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    // Lowers the soft limit alone. A process without privileges can't raise a hard limit again, so
    // lowering that one would make the destructor's restore fail.
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Undoes the steps in reverse: the limit goes first, so the old signal handler is never back
  // while the small limit still holds.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, handler_);
  }
  // A copy's destructor would lift the limit while the original still relies on it.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*handler_)(int);
};

TEST(FileSystemTest, AReplacementKeepsThePermissionsAndLeavesNoTemporary) {
  test::TempDirectory dir;
  dir.write("SONGS.SNG", "old");
  // 0640 is neither the 0600 of a private temporary nor the 0644 that the common umask 022 gives,
  // so finding it afterwards shows that the mode was taken over from the old file.
  ASSERT_EQ(::chmod("SONGS.SNG", 0640), 0);
  PosixFileSystem files;
  EXPECT_FALSE(files.replaceFile("SONGS.SNG", "new contents"));
  EXPECT_EQ(dir.read("SONGS.SNG"), "new contents");
  // The mask drops the file type and keeps the permission bits together with setuid, setgid and
  // sticky.
  EXPECT_EQ(statOf("SONGS.SNG").st_mode & 07777, 0640u);
  EXPECT_EQ(namesIn(dir.path()), Names{"SONGS.SNG"});
}

// Renaming a temporary onto the link's own name would turn the link into a regular file and leave
// real/songs.sng on the old contents.
TEST(FileSystemTest, ASymbolicLinkStaysALinkToTheNewContents) {
  test::TempDirectory dir;
  std::filesystem::create_directory("real");
  dir.write("real/songs.sng", "old");
  std::filesystem::create_symlink("real/songs.sng", "SONGS.SNG");
  PosixFileSystem files;
  EXPECT_FALSE(files.replaceFile("SONGS.SNG", "new"));
  EXPECT_TRUE(std::filesystem::is_symlink("SONGS.SNG"));
  EXPECT_EQ(dir.read("real/songs.sng"), "new");
  // Looks in the target's directory, where a save that follows the link could leave a temporary.
  EXPECT_EQ(namesIn(dir.path() + "/real"), Names{"songs.sng"});
}

// A rename would leave the other name on the old contents.
TEST(FileSystemTest, AFileWithTwoNamesIsWrittenInPlace) {
  test::TempDirectory dir;
  // Longer than the new contents on purpose: written in place without truncating, "new" would
  // leave "new old and longer contents".
  dir.write("SONGS.SNG", "the old and longer contents");
  std::filesystem::create_hard_link("SONGS.SNG", "OTHER.SNG");
  const ino_t inode = statOf("SONGS.SNG").st_ino;
  PosixFileSystem files;
  EXPECT_FALSE(files.replaceFile("SONGS.SNG", "new"));
  EXPECT_EQ(dir.read("OTHER.SNG"), "new");
  EXPECT_EQ(statOf("SONGS.SNG").st_ino, inode);
  EXPECT_EQ(statOf("SONGS.SNG").st_nlink, 2u);
  // The parentheses around Names keep the comma inside the braces from splitting the macro's
  // arguments.
  EXPECT_EQ(namesIn(dir.path()), (Names{"OTHER.SNG", "SONGS.SNG"})) << "the copy aside is gone";
}

// The second name forces the write in place. At most 4096 of the 10000 bytes fit before EFBIG, so
// the old contents are already overwritten and have to be restored. The limit still holds during
// that restore, which the three bytes of "old" fit under.
TEST(FileSystemTest, AFailedWriteInPlacePutsTheOldContentsBack) {
  test::TempDirectory dir;
  dir.write("SONGS.SNG", "old");
  std::filesystem::create_hard_link("SONGS.SNG", "OTHER.SNG");
  PosixFileSystem files;
  // Declared outside the block so that the limit is lifted before the checks read files and
  // report.
  FileError error;
  {
    const FileSizeLimit limit(4096);
    error = files.replaceFile("SONGS.SNG", std::string(10000, 'x'));
  }
  EXPECT_EQ(error.operation, Operation::Write);
  // Names the file itself, as the write went straight into it; in the next test the failing path
  // is the temporary's.
  EXPECT_EQ(error.path, "SONGS.SNG");
  EXPECT_EQ(error.error_number, EFBIG);
  EXPECT_EQ(dir.read("OTHER.SNG"), "old");
  EXPECT_EQ(namesIn(dir.path()), (Names{"OTHER.SNG", "SONGS.SNG"}));
}

// With a single name the new contents go to a temporary first, so the write fails there and the
// old file is not touched.
TEST(FileSystemTest, AFailedReplacementLeavesTheOldFileAndNoTemporary) {
  test::TempDirectory dir;
  dir.write("SONGS.SNG", "old");
  PosixFileSystem files;
  FileError error;
  {
    const FileSizeLimit limit(4096);
    error = files.replaceFile("SONGS.SNG", std::string(10000, 'x'));
  }
  EXPECT_EQ(error.operation, Operation::Write);
  EXPECT_EQ(error.error_number, EFBIG);
  // rfind with position 0 tests for a prefix. The rest of the name holds a process id and a
  // counter, which the test does not pin down.
  EXPECT_EQ(error.path.rfind("./.SONGS.SNG.", 0), 0u) << error.path;
  EXPECT_EQ(dir.read("SONGS.SNG"), "old");
  EXPECT_EQ(namesIn(dir.path()), Names{"SONGS.SNG"});
}

// Whatever stands under the temporary's name beside the file (here a link
// to another file) is neither followed nor removed.
TEST(FileSystemTest, ANameTakenBesideTheFileIsNeverWrittenThrough) {
  test::TempDirectory dir;
  dir.write("SONGS.SNG", "old");
  dir.write("victim", "keep");
  // Same pattern as temporaryName below, with this process's id and counter 1, so a save here can
  // run into it.
  const std::string planted = ".SONGS.SNG." + std::to_string(::getpid()) + "-1.tmp";
  std::filesystem::create_symlink("victim", planted);
  PosixFileSystem files;
  EXPECT_FALSE(files.replaceFile("SONGS.SNG", "new"));
  EXPECT_EQ(dir.read("SONGS.SNG"), "new");
  EXPECT_EQ(dir.read("victim"), "keep");
  EXPECT_TRUE(std::filesystem::is_symlink(planted));
}

TEST(FileSystemTest, APathSplitsIntoItsDirectoryAndItsName) {
  struct Case {
    std::string path;
    std::string directory;
    std::string name;
  };
  const Case cases[] = {
      {"SONGS.SNG", ".", "SONGS.SNG"},
      {"/SONGS.SNG", "/", "SONGS.SNG"},
      {"/home/me/SONGS.SNG", "/home/me", "SONGS.SNG"},
      {"MY.DIR/SONGS", "MY.DIR", "SONGS"},
      {"music/", "music", ""},
      {"/", "/", ""},
      {"", ".", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(directoryOf(c.path), c.directory) << c.path;
    EXPECT_EQ(fileNameOf(c.path), c.name) << c.path;
    EXPECT_EQ(fileNameStart(c.path), c.path.size() - c.name.size()) << c.path;
  }
}

TEST(FileSystemTest, EachErrorNumberHasTheCauseTheUserIsTold) {
  using Cause = FileError::Cause;
  const std::pair<int, Cause> cases[] = {
      {EACCES, Cause::NotPermitted}, {EPERM, Cause::NotPermitted}, {EROFS, Cause::ReadOnlyDisk},
      {ENOSPC, Cause::DiskFull},     {EDQUOT, Cause::DiskFull},    {EFBIG, Cause::DiskFull},
      {EIO, Cause::Other},           {ENOENT, Cause::Other},       {0, Cause::Other},
  };
  for (const auto& [error_number, cause] : cases) EXPECT_EQ(FileError::causeOf(error_number), cause) << error_number;
}

TEST(FileSystemTest, ErrorsSayWhatFailedAndWhere) {
  test::TempDirectory dir;
  std::filesystem::create_directory("DIR.SNG");
  dir.write("EXISTS.SNG", "");
  // Nobody has the other end open, so a plain blocking open of this FIFO would hang the test.
  ASSERT_EQ(::mkfifo("FIFO.SNG", 0600), 0);
  PosixFileSystem files;
  std::string bytes;
  struct Case {
    const char* what;
    FileError error;
    Operation operation;
    const char* path;
    int error_number;
  };
  // The calls run while the array is being built, from top to bottom. Things of the wrong kind are
  // refused at Inspect, before anything is written or replaced; a missing file fails at Open and a
  // taken name at Create.
  const Case cases[] = {
      {"replace a directory", files.replaceFile("DIR.SNG", "x"), Operation::Inspect, "DIR.SNG", EISDIR},
      {"replace a FIFO", files.replaceFile("FIFO.SNG", "x"), Operation::Inspect, "FIFO.SNG", EINVAL},
      {"create what exists", files.createFile("EXISTS.SNG"), Operation::Create, "EXISTS.SNG", EEXIST},
      {"create in no directory", files.createFile("none/NEW.SNG"), Operation::Create, "none/NEW.SNG", ENOENT},
      {"read what is missing", files.readFile("MISSING.SNG", bytes), Operation::Open, "MISSING.SNG", ENOENT},
      {"read a directory", files.readFile("DIR.SNG", bytes), Operation::Inspect, "DIR.SNG", EISDIR},
      // Opening a FIFO to read must not wait for a writer.
      {"read a FIFO", files.readFile("FIFO.SNG", bytes), Operation::Inspect, "FIFO.SNG", EINVAL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.operation, c.operation) << c.what;
    EXPECT_EQ(c.error.path, c.path) << c.what;
    EXPECT_EQ(c.error.error_number, c.error_number) << c.what;
  }
  // Kept out of the table because the failing path is the temporary's, whose full name varies; a
  // prefix has to do.
  const FileError missing = files.replaceFile("none/NEW.SNG", "x");
  EXPECT_EQ(missing.operation, Operation::Create);
  EXPECT_EQ(missing.path.rfind("none/.NEW.SNG.", 0), 0u) << missing.path;
  EXPECT_EQ(missing.describe().rfind("create none/.NEW.SNG.", 0), 0u) << missing.describe();
}

TEST(FileSystemTest, DirectoryWritableAsksTheDirectory) {
  test::TempDirectory dir;
  std::filesystem::create_directory("locked");
  ASSERT_EQ(::chmod("locked", 0555), 0);
  dir.write("file", "");
  const PosixFileSystem files;
  EXPECT_TRUE(files.directoryWritable("."));
  EXPECT_TRUE(files.directoryWritable(dir.path()));
  EXPECT_FALSE(files.directoryWritable("missing"));
  // A regular file may well be writable, so permission alone is not enough: the path must also be
  // a directory.
  EXPECT_FALSE(files.directoryWritable("file"));
  // Root writes into read-only directories.
  EXPECT_EQ(files.directoryWritable("locked"), ::geteuid() == 0);
  ::chmod("locked", 0755);
}

// A bare name has no slash to cut at and gives ".". Cutting "/SONGS.SNG" before its slash would
// leave an empty string, so the root is kept as "/".
TEST(FileSystemTest, DirectoryOfAPath) {
  struct Case {
    const char* path;
    const char* directory;
  };
  const Case cases[] = {
      {"SONGS.SNG", "."}, {"/SONGS.SNG", "/"}, {"a/SONGS.SNG", "a"}, {"/home/me/SONGS.SNG", "/home/me"}};
  for (const Case& c : cases) EXPECT_EQ(directoryOf(c.path), c.directory) << c.path;
}

// A reader keeps only what it can use: so much from the start, so much of
// each line, nothing after an end mark; the rest is never held.
TEST(FileSystemTest, ALimitedReadKeepsOnlyWhatItsReaderCanUse) {
  test::TempDirectory dir;
  const std::string long_line(200'000, 'L');
  struct Case {
    const char* what;
    std::string bytes;
    ReadLimits limits;
    std::string kept;
  };
  const Case cases[] = {
      {"the whole file", "ab\ncd", {}, "ab\ncd"},
      {"the start", "0123456789", {.max_bytes = 4}, "0123"},
      {"each line's start", "abcdef\r\nxy\n\nlong line\n", {.max_line_bytes = 3}, "abc\nxy\n\nlon\n"},
      {"a line longer than a read", long_line + "\nend", {.max_line_bytes = 5}, "LLLLL\nend"},
      {"up to an end mark", "ab\ncd\x1a" + long_line, {.end_byte = 0x1a}, "ab\ncd"},
      {"all three", "abcdef\nghijkl\x1amore", {.max_bytes = 6, .max_line_bytes = 2, .end_byte = 0x1a}, "ab\ngh"},
  };
  PosixFileSystem files;
  for (const Case& c : cases) {
    dir.write("FILE", c.bytes);
    std::string bytes;
    FileIdentity identity;
    EXPECT_FALSE(files.readFile("FILE", bytes, identity, c.limits)) << c.what;
    EXPECT_EQ(bytes, c.kept) << c.what;
    EXPECT_EQ(identity, files.identify("FILE")) << c.what;
  }
}

// A file of gigabytes (here one without a line end, as a runaway program
// might leave) costs a limited reader no more memory than it keeps.
TEST(FileSystemTest, AHugeFileIsReadInTheMemoryItsReaderKeeps) {
  test::TempDirectory dir;
  {
    const UniqueFd fd(::open("HUGE", O_WRONLY | O_CREAT, 0644));
    ASSERT_EQ(::ftruncate(fd.get(), std::int64_t{3} << 30), 0);
  }
  PosixFileSystem files;
  std::string bytes;
  FileIdentity identity;
  EXPECT_FALSE(files.readFile("HUGE", bytes, identity, {.max_bytes = 16}));
  EXPECT_EQ(bytes, std::string(16, '\0'));
  EXPECT_LT(bytes.capacity(), std::size_t{1} << 20);
}

// A process id that no process has: a child that has ended and been
// waited for.
pid_t endedProcess() {
  const pid_t child = ::fork();
  // With _exit the child neither flushes output buffered by the parent nor runs its exit handlers
  // a second time.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// temporaryName("SONGS.SNG", 1234, 3) gives ".SONGS.SNG.1234-3.tmp". The process id in the name
// lets a later save tell whether the maker is still running.
std::string temporaryName(const std::string& file, pid_t pid, int counter) {
  return "." + file + "." + std::to_string(pid) + "-" + std::to_string(counter) + ".tmp";
}

TEST(FileSystemTest, ASaveLeavesAFileChangedSinceItWasReadAsTheOtherProgramLeftIt) {
  test::TempDirectory dir;
  struct Change {
    const char* what;
    // A plain function pointer is enough, as the lambdas capture nothing; they get the directory
    // as an argument.
    void (*make)(const test::TempDirectory&);
    bool file_stays;
  };
  const Change changes[] = {
      {"a song appended", [](const test::TempDirectory& d) { d.write("SONGS.SNG", "read\r\nC\r\nmore\r\nD\r\n"); },
       true},
      {"rewritten later at the same size",
       [](const test::TempDirectory& d) {
         // Both texts are 9 bytes long, so the size can't give this change away and the
         // modification time has to.
         d.write("SONGS.SNG", "READ\r\nC\r\n");
         // UTIME_OMIT leaves the access time alone. The modification time is set outright, because
         // two writes in quick succession may get the same timestamp.
         const timespec later[2] = {{0, UTIME_OMIT}, {2'000'000'000, 0}};
         ::utimensat(AT_FDCWD, "SONGS.SNG", later, 0);
       },
       true},
      {"replaced by another file",
       [](const test::TempDirectory& d) {
         // The bytes are the same as those read, but after the rename the name stands for a
         // different inode.
         d.write("NEW.SNG", "read\r\nC\r\n");
         std::filesystem::rename("NEW.SNG", "SONGS.SNG");
       },
       true},
      {"removed", [](const test::TempDirectory&) { std::filesystem::remove("SONGS.SNG"); }, false},
  };
  PosixFileSystem files;
  for (const Change& change : changes) {
    // Makes the file afresh each round, then reads it so that loaded describes the state before
    // the change.
    dir.write("SONGS.SNG", "read\r\nC\r\n");
    std::string bytes;
    FileIdentity loaded;
    ASSERT_FALSE(files.readFile("SONGS.SNG", bytes, loaded));
    std::string left;
    change.make(dir);
    if (change.file_stays) left = dir.read("SONGS.SNG");
    const FileError error = files.replaceFile("SONGS.SNG", "mine", loaded);
    EXPECT_EQ(error.operation, Operation::Compare) << change.what;
    EXPECT_EQ(error.path, "SONGS.SNG") << change.what;
    EXPECT_TRUE(error) << change.what;
    EXPECT_EQ(dir.exists("SONGS.SNG"), change.file_stays) << change.what;
    if (change.file_stays) {
      EXPECT_EQ(dir.read("SONGS.SNG"), left) << change.what;
    }
    // One name means that no temporary was left; none in the removed case means that the refused
    // save did not bring the file back either.
    EXPECT_EQ(namesIn(dir.path()).size(), change.file_stays ? 1u : 0u) << change.what;
  }
}

// Our own saves, by rename or in place, are no change by another program.
TEST(FileSystemTest, AFileSavedHereIsSavedAgainWithoutComplaint) {
  test::TempDirectory dir;
  dir.write("SONGS.SNG", "old");
  PosixFileSystem files;
  std::string bytes;
  FileIdentity loaded;
  ASSERT_FALSE(files.readFile("SONGS.SNG", bytes, loaded));
  EXPECT_EQ(loaded, files.identify("SONGS.SNG"));
  // The save also updates loaded to the file it has just written. With the old identity still in
  // it, the next save would be refused as a Compare error.
  EXPECT_FALSE(files.replaceFile("SONGS.SNG", "first", loaded));
  EXPECT_EQ(loaded, files.identify("SONGS.SNG"));
  std::filesystem::create_hard_link("SONGS.SNG", "OTHER.SNG");
  // Identified again after linking, which alters the inode's link count and change time. From here
  // on the saves go in place.
  loaded = files.identify("SONGS.SNG");
  EXPECT_FALSE(files.replaceFile("SONGS.SNG", "second, in place", loaded));
  EXPECT_FALSE(files.replaceFile("SONGS.SNG", "third", loaded));
  EXPECT_EQ(dir.read("OTHER.SNG"), "third");
  // No file, and none there still: a new one is made.
  FileIdentity none;
  // A default FileIdentity stands for an absent file, so the save expects to find nothing there;
  // afterwards it describes the new file.
  EXPECT_FALSE(files.replaceFile("NEW.SNG", "new", none));
  EXPECT_TRUE(none.present);
}

TEST(FileSystemTest, TemporariesLeftByAKilledSaveGoWithTheNextSave) {
  test::TempDirectory dir;
  dir.write("SONGS.SNG", "old");
  dir.write("victim", "keep");
  // The next save must remove just two of these: stale, whose process has ended, and own_pid,
  // which carries this process's id but belongs to no save under way. The parent is still running,
  // so its file stays, as do the link, another file's temporary and a name whose counter is not a
  // number.
  const pid_t ended = endedProcess();
  const std::string stale = temporaryName("SONGS.SNG", ended, 3);
  const std::string own_pid = temporaryName("SONGS.SNG", ::getpid(), 900);
  const std::string running = temporaryName("SONGS.SNG", ::getppid(), 1);
  const std::string linked = temporaryName("SONGS.SNG", ended, 4);
  const std::string other_file = temporaryName("OTHER.SNG", ended, 1);
  const std::string not_ours = ".SONGS.SNG." + std::to_string(ended) + "-x.tmp";
  for (const std::string& name : {stale, own_pid, running, other_file, not_ours}) dir.write(name, "left");
  std::filesystem::create_symlink("victim", linked);
  PosixFileSystem files;
  EXPECT_FALSE(files.replaceFile("SONGS.SNG", "new"));
  EXPECT_EQ(namesIn(dir.path()), (Names{"SONGS.SNG", "victim", running, linked, other_file, not_ours}));
  EXPECT_EQ(dir.read("victim"), "keep");
}

// Killed at any point, a save leaves the old file or the new one whole, and
// at most one temporary, which the next save removes: nothing piles up.
TEST(FileSystemTest, SavesKilledAtRandomLeaveNothingBehind) {
  test::TempDirectory dir;
  // The three contents differ in length or in letter, so a half-written or mixed file matches none
  // of them. A mebibyte gives the kill time to land inside a write.
  const std::string old = "old";
  const std::string first(1 << 20, 'a');
  const std::string second(1 << 20, 'b');
  dir.write("SONGS.SNG", old);
  for (int round = 0; round < 30; ++round) {
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    const pid_t saver = ::fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
      ::close(started[0]);
      PosixFileSystem files;
      for (unsigned n = 0;; ++n) {
        // Announces each save before it starts, so the parent can wait until the child has reached
        // a given one.
        if (::write(started[1], "s", 1) != 1) ::_exit(1);
        files.replaceFile("SONGS.SNG", n % 2 == 0 ? first : second);
      }
    }
    ::close(started[1]);
    // A different number of saves and a different part of the last one
    // each round; only where it is killed varies, nothing is timed.
    char byte = 0;
    // Round 5 reads three bytes, so two saves are done and the third is starting, then sleeps 865
    // microseconds before the kill.
    for (int i = 0; i <= round % 3; ++i) ASSERT_EQ(::read(started[0], &byte, 1), 1);
    ::usleep(static_cast<useconds_t>(round * 173 % 4000));
    ::kill(saver, SIGKILL);
    ::waitpid(saver, nullptr, 0);
    ::close(started[0]);

    const std::string now = dir.read("SONGS.SNG");
    EXPECT_TRUE(now == old || now == first || now == second) << "round " << round << ": " << now.size() << " bytes";
    EXPECT_LE(namesIn(dir.path()).size(), 2u) << "round " << round;
    PosixFileSystem files;
    // Clears the killed child's temporary and resets the file for the next round. The child has
    // been waited for by now; an unreaped one would still hold its process id.
    EXPECT_FALSE(files.replaceFile("SONGS.SNG", old));
    EXPECT_EQ(namesIn(dir.path()), Names{"SONGS.SNG"}) << "round " << round;
  }
}

// A write in place killed at any moment: the file is the old contents or
// the new, or the copy aside holds the old whole and is offered back; no
// save that follows removes that copy unseen.
TEST(FileSystemTest, WritesInPlaceKilledAtRandomLeaveTheOldContentsToBePutBack) {
  test::TempDirectory dir;
  const std::string versions[] = {std::string(3 << 20, 'o'), std::string(3 << 20, 'a'), std::string(2 << 20, 'b')};
  const auto isVersion = [&](const std::string& bytes) {
    return bytes == versions[0] || bytes == versions[1] || bytes == versions[2];
  };
  int offered = 0;
  for (int round = 0; round < 40; ++round) {
    for (const std::string& name : namesIn(dir.path())) std::filesystem::remove(name);
    dir.write("SONGS.SNG", versions[0]);
    std::filesystem::create_hard_link("SONGS.SNG", "LINK.SNG");
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    const pid_t saver = ::fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
      ::close(started[0]);
      PosixFileSystem files;
      for (unsigned n = 1;; ++n) {
        if (::write(started[1], "s", 1) != 1) ::_exit(1);
        files.replaceFile("SONGS.SNG", versions[n % 2 + 1]);
      }
    }
    ::close(started[1]);
    char byte = 0;
    for (int i = 0; i <= round % 2; ++i) ASSERT_EQ(::read(started[0], &byte, 1), 1);
    ::usleep(static_cast<useconds_t>(round * 397 % 9000));
    ::kill(saver, SIGKILL);
    ::waitpid(saver, nullptr, 0);
    ::close(started[0]);

    PosixFileSystem files;
    const std::string now = dir.read("SONGS.SNG");
    const std::optional<UnfinishedSave> cut = files.unfinishedSave("SONGS.SNG");
    if (!cut) {
      EXPECT_TRUE(isVersion(now)) << "round " << round << ": " << now.size() << " bytes and nothing to put back";
      continue;
    }
    ++offered;
    const std::string kept = dir.read(std::filesystem::path(cut->copy_path).filename().string());
    EXPECT_TRUE(isVersion(kept)) << "round " << round << ": a copy of " << kept.size() << " bytes";
    // Not put back yet: a save goes on around the copy and leaves it.
    EXPECT_FALSE(files.replaceFile("SONGS.SNG", "newer"));
    ASSERT_TRUE(files.unfinishedSave("SONGS.SNG")) << "round " << round;
    EXPECT_FALSE(files.restoreUnfinishedSave("SONGS.SNG", *cut));
    EXPECT_EQ(dir.read("SONGS.SNG"), kept) << "round " << round;
    EXPECT_EQ(dir.read("LINK.SNG"), kept) << "round " << round;
    EXPECT_FALSE(files.unfinishedSave("SONGS.SNG")) << "round " << round;
    EXPECT_EQ(namesIn(dir.path()), (Names{"LINK.SNG", "SONGS.SNG"})) << "round " << round;
  }
  // Where the kill falls is up to the machine; the point is that no round
  // loses both versions, and the test says when it never cut a write.
  if (offered == 0) std::cerr << "no write in place was cut in any round\n";
}

// The copy's name says what the file was before the write; one the file
// still equals, or one cut before it was whole (the file not yet touched),
// is no loss and goes without a word.
TEST(FileSystemTest, ACopyAsideIsOfferedOnlyWhenTheFileNoLongerHoldsIt) {
  test::TempDirectory dir;
  dir.write("SONGS.SNG", "half new and half");
  const pid_t ended = endedProcess();
  const std::string prefix = ".SONGS.SNG." + std::to_string(ended) + "-";
  const std::string cut = prefix + "1.5-1700000000000000000.old";
  const std::string whole = prefix + "2.17-1700000000000000001.old";
  dir.write(cut, "old!!");
  dir.write(whole, "half new and half");
  const std::string unfinished_copy = prefix + "3.9-1700000000000000002.old";
  dir.write(unfinished_copy, "old!!");
  const std::string running = ".SONGS.SNG." + std::to_string(::getppid()) + "-1.5-17.old";
  dir.write(running, "other");
  PosixFileSystem files;
  const std::optional<UnfinishedSave> found = files.unfinishedSave("SONGS.SNG");
  ASSERT_TRUE(found);
  EXPECT_EQ(std::filesystem::path(found->copy_path).filename().string(), cut);
  EXPECT_EQ(found->size_bytes, 5);
  EXPECT_EQ(found->modified_ns, 1700000000000000000);
  EXPECT_EQ(namesIn(dir.path()), (Names{"SONGS.SNG", cut, running}));
  EXPECT_FALSE(files.replaceFile("SONGS.SNG", "new"));
  EXPECT_EQ(namesIn(dir.path()), (Names{"SONGS.SNG", cut, running}));
  EXPECT_FALSE(files.restoreUnfinishedSave("SONGS.SNG", *found));
  EXPECT_EQ(dir.read("SONGS.SNG"), "old!!");
  EXPECT_EQ(namesIn(dir.path()), (Names{"SONGS.SNG", running}));
}

// Saving another user's file by rename would make it a new file of ours,
// even where root can give the owner back.
TEST(FileSystemTest, AnotherUsersFileIsWrittenInPlaceAndStaysTheirs) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  test::TempDirectory dir;
  dir.write("SONGS.SNG", "the old and longer contents");
  // Bare numbers work here without any such user or group in the system's database.
  ASSERT_EQ(::chown("SONGS.SNG", 4241, 4242), 0);
  ASSERT_EQ(::chmod("SONGS.SNG", 0664), 0);
  const struct stat before = statOf("SONGS.SNG");
  PosixFileSystem files;
  EXPECT_FALSE(files.replaceFile("SONGS.SNG", "new"));
  const struct stat after = statOf("SONGS.SNG");
  // The check that tells the two ways apart: a rename followed by chown would pass the owner and
  // group checks but give a new inode.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, 4241u);
  EXPECT_EQ(after.st_gid, 4242u);
  EXPECT_EQ(after.st_mode & 07777, 0664u);
  EXPECT_EQ(dir.read("SONGS.SNG"), "new");
  EXPECT_EQ(namesIn(dir.path()), Names{"SONGS.SNG"});
}

// A member of the file's group may write it, but could never give a new
// file the owner back.
TEST(FileSystemTest, AGroupMemberSavingLeavesTheFileToItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  test::TempDirectory dir;
  dir.write("SONGS.SNG", "old");
  ASSERT_EQ(::chown("SONGS.SNG", 4241, 4242), 0);
  ASSERT_EQ(::chmod("SONGS.SNG", 0664), 0);
  // Lets the member create files beside the target, so a save by rename would be possible too and
  // the unchanged inode shows that it was not chosen.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const struct stat before = statOf("SONGS.SNG");
  // Done in a child, as a process that has given up root with setuid can't take it back.
  const pid_t member = ::fork();
  ASSERT_GE(member, 0);
  if (member == 0) {
    const gid_t group = 4242;
    // Groups have to be set before the user id, since setting them needs root. Exit code 2 marks a
    // failed switch, apart from 1 for a failed save.
    if (::setgroups(1, &group) != 0 || ::setgid(group) != 0 || ::setuid(4243) != 0) ::_exit(2);
    PosixFileSystem files;
    ::_exit(files.replaceFile("SONGS.SNG", "the member's") ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(member, &status, 0), member);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const struct stat after = statOf("SONGS.SNG");
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, 4241u);
  EXPECT_EQ(after.st_gid, 4242u);
  EXPECT_EQ(after.st_mode & 07777, 0664u);
  EXPECT_EQ(dir.read("SONGS.SNG"), "the member's");
  EXPECT_EQ(namesIn(dir.path()), Names{"SONGS.SNG"});
}

// A file written a piece at a time: the old one stays whole and alone in
// the directory until commit(), then the new one takes its place with the
// old one's permissions; dropped, it leaves the old one as it was.
TEST(StreamedReplacementTest, TheOldFileStaysUntilTheNewOneIsWhole) {
  test::TempDirectory dir;
  dir.write("OUT.WAV", "old");
  ASSERT_EQ(::chmod("OUT.WAV", 0640), 0);
  PosixFileSystem files;
  for (const bool commit : {false, true}) {
    FileError error;
    std::unique_ptr<FileReplacement> file = files.startReplacement("OUT.WAV", error);
    ASSERT_NE(file, nullptr) << error.describe();
    EXPECT_EQ(file->path(), "OUT.WAV");
    EXPECT_FALSE(file->writeAt(0, "headXXXX"));
    for (int i = 0; i < 1000; ++i) EXPECT_FALSE(file->writeAt(file->size(), std::string(1000, 'a' + i % 26)));
    // A header filled in at the end, read back first as a writer does.
    char back[4] = {};
    EXPECT_EQ(file->readAt(0, back, sizeof back), 4);
    EXPECT_EQ(std::string(back, 4), "head");
    EXPECT_FALSE(file->writeAt(4, "SIZE"));
    EXPECT_EQ(file->size(), 8 + 1000 * 1000);
    EXPECT_EQ(dir.read("OUT.WAV"), "old");
    EXPECT_EQ(namesIn(dir.path()), Names{"OUT.WAV"}) << "the temporary has no name while it is written";
    if (commit) {
      EXPECT_FALSE(file->commit());
    }
    file.reset();
    const std::string now = dir.read("OUT.WAV");
    if (commit) {
      EXPECT_EQ(now.size(), 8u + 1000 * 1000);
      EXPECT_EQ(now.substr(0, 9), "headSIZEa");
      EXPECT_EQ(statOf("OUT.WAV").st_mode & 07777, 0640u);
    } else {
      EXPECT_EQ(now, "old");
    }
    EXPECT_EQ(namesIn(dir.path()), Names{"OUT.WAV"});
  }
}

// A FIFO, a device or a folder is refused before anything opens it (a FIFO
// would block), as are a folder that is not there and a read-only file.
TEST(StreamedReplacementTest, WhatCanNeverBeWrittenIsRefusedAtOnce) {
  test::TempDirectory dir;
  ASSERT_EQ(::mkfifo("FIFO.WAV", 0600), 0);
  std::filesystem::create_directory("DIR.WAV");
  dir.write("LOCKED.WAV", "old");
  ASSERT_EQ(::chmod("LOCKED.WAV", 0444), 0);
  struct Case {
    const char* path;
    int error_number;
  };
  const Case cases[] = {{"FIFO.WAV", EINVAL},
                        {"/dev/null", EINVAL},
                        {"DIR.WAV", EISDIR},
                        {"NOFOLDER/OUT.WAV", ENOENT},
                        {"LOCKED.WAV", EACCES}};
  PosixFileSystem files;
  for (const Case& c : cases) {
    FileError error;
    EXPECT_EQ(files.startReplacement(c.path, error), nullptr) << c.path;
    EXPECT_EQ(error.error_number, c.error_number) << c.path << ": " << error.describe();
  }
  EXPECT_EQ(dir.read("LOCKED.WAV"), "old");
  EXPECT_EQ(namesIn(dir.path()), (Names{"DIR.WAV", "FIFO.WAV", "LOCKED.WAV"}));
}

// A full disk part of the way: the write says so, and nothing changes.
TEST(StreamedReplacementTest, AWriteThatDoesNotFitLeavesTheOldFile) {
  test::TempDirectory dir;
  dir.write("OUT.FLAC", "old");
  PosixFileSystem files;
  FileError error;
  std::unique_ptr<FileReplacement> file = files.startReplacement("OUT.FLAC", error);
  ASSERT_NE(file, nullptr);
  {
    const FileSizeLimit limit(4096);
    error = file->writeAt(0, std::string(10000, 'x'));
  }
  EXPECT_EQ(error.error_number, EFBIG);
  file.reset();
  EXPECT_EQ(dir.read("OUT.FLAC"), "old");
  EXPECT_EQ(namesIn(dir.path()), Names{"OUT.FLAC"});
}

// Written in place, as replaceFile does for a file with two names: both
// names see the new contents, and nothing is left beside them.
TEST(StreamedReplacementTest, AFileWithTwoNamesGetsTheNewContentsInPlace) {
  test::TempDirectory dir;
  dir.write("OUT.MID", "the old and longer contents");
  std::filesystem::create_hard_link("OUT.MID", "OTHER.MID");
  const ino_t inode = statOf("OUT.MID").st_ino;
  PosixFileSystem files;
  FileError error;
  std::unique_ptr<FileReplacement> file = files.startReplacement("OUT.MID", error);
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(file->writeAt(0, "new"));
  EXPECT_EQ(dir.read("OTHER.MID"), "the old and longer contents");
  EXPECT_FALSE(file->commit());
  file.reset();
  EXPECT_EQ(dir.read("OTHER.MID"), "new");
  EXPECT_EQ(statOf("OUT.MID").st_ino, inode);
  EXPECT_EQ(namesIn(dir.path()), (Names{"OTHER.MID", "OUT.MID"}));
}

TEST(LogFileTest, AFileOfOursIsEmptiedAndAppendedTo) {
  test::TempDirectory dir;
  dir.write("audio.log", "the last run's lines");
  {
    const UniqueFd log = openLogFile("audio.log");
    ASSERT_TRUE(log);
    ASSERT_EQ(::write(log.get(), "one\n", 4), 4);
    // Moves back to the start on purpose: without append mode the second write would overwrite the
    // first and leave just "two\n".
    ASSERT_EQ(::lseek(log.get(), 0, SEEK_SET), 0);
    ASSERT_EQ(::write(log.get(), "two\n", 4), 4);
  }
  EXPECT_EQ(dir.read("audio.log"), "one\ntwo\n");
  EXPECT_TRUE(openLogFile("new.log"));
  EXPECT_EQ(statOf("new.log").st_mode & 07777, 0600u);
}

// What another user may have put under the log's name in a shared
// directory is left alone, and nothing waits on it.
TEST(LogFileTest, NoLinkFifoOrDirectoryIsOpened) {
  test::TempDirectory dir;
  dir.write("victim", "keep");
  std::filesystem::create_symlink("victim", "linked.log");
  // To open and fstat this is an ordinary regular file; its link count of 2 is what gives it away.
  std::filesystem::create_hard_link("victim", "hard.log");
  ASSERT_EQ(::mkfifo("fifo.log", 0600), 0);
  std::filesystem::create_directory("dir.log");
  for (const char* name : {"linked.log", "hard.log", "fifo.log", "dir.log"}) {
    EXPECT_FALSE(openLogFile(name)) << name;
  }
  // Opening either link with truncation would already have emptied this file, even without a
  // write.
  EXPECT_EQ(dir.read("victim"), "keep");
}

TEST(UniqueFdTest, ClosesOnceAndHandsOver) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  UniqueFd read_end(fds[0]);
  {
    const UniqueFd write_end(fds[1]);
  }
  // The write end is closed: the read end sees the end of the pipe.
  char byte = 0;
  // Were a write end still open, this read would block instead of returning 0.
  EXPECT_EQ(::read(read_end.get(), &byte, 1), 0);
  UniqueFd moved = std::move(read_end);
  EXPECT_FALSE(read_end);
  EXPECT_TRUE(moved);
  // After release the caller owns the descriptor and moved's destructor leaves it alone, so it is
  // closed once, by hand, below.
  const int raw = moved.release();
  EXPECT_FALSE(moved);
  EXPECT_EQ(::close(raw), 0) << "release gave it up without closing";
}

}  // namespace
}  // namespace tarvik

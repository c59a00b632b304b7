#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/unique_fd.h"

namespace tarvik {

// What a file operation was doing when it failed, where, and why. Callers
// choose their message from `error_number` (an errno value); the operation
// and the path say which step of a save it was.
struct FileError {
  // Compare: the file is no longer the one that was read (FileIdentity).
  enum class Operation : std::uint8_t { None, Inspect, Open, Read, Create, Write, Flush, Rename, Compare };
  // What the user is told a failure was; the one place that reads errno
  // values for the user's sake.
  enum class Cause : std::uint8_t {
    // The file, or its directory, may not be written (EACCES, EPERM).
    NotPermitted,
    // The whole file system is mounted read-only.
    ReadOnlyDisk,
    // No room: the disk or the user's quota is full, or the file would be
    // larger than a file may be.
    DiskFull,
    Other,
  };
  static Cause causeOf(int error_number);

  Operation operation = Operation::None;
  std::string path;
  int error_number = 0;

  explicit operator bool() const { return error_number != 0; }
  // "write /home/me/.SONGS.SNG.12-1.tmp: No space left on device", for logs.
  std::string describe() const;
};

// What a file was when the program read it: enough to tell whether another
// program has written or replaced it since. The empty identity stands for
// no file at all.
struct FileIdentity {
  bool present = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size_bytes = 0;
  std::int64_t modified_ns = 0;

  bool operator==(const FileIdentity&) const = default;
};

// How much of a file its reader can use.
struct ReadLimits {
  // Bytes from the start, at most.
  std::size_t max_bytes = SIZE_MAX;
  // Of each line (ended by LF) the first this many bytes, its LF besides.
  std::size_t max_line_bytes = SIZE_MAX;
  // Reading ends before the first such byte (a DOS end-of-file mark);
  // -1: none.
  int end_byte = -1;
};

// A regular file opened for reading piece by piece, for a reader that
// keeps little of what it reads (an import): the file is never held whole.
class FileReader {
 public:
  virtual ~FileReader() = default;
  // Appends the next piece (at most `most` bytes) to `bytes`; nothing at
  // the end of the file.
  virtual FileError read(std::string& bytes, std::size_t most) = 0;
};

// A write in place that was cut off: the copy of the file's contents from
// before it, and what the file was then.
struct UnfinishedSave {
  std::string copy_path;
  std::int64_t size_bytes = 0;
  std::int64_t modified_ns = 0;
};

// A new version of a file, written a piece at a time (a sound file may be
// far larger than memory) and put in place of the old one only by
// commit(), when it is whole. Until then the old file is untouched, and a
// replacement dropped without commit() (a failed or broken-off run) leaves
// nothing behind.
class FileReplacement {
 public:
  virtual ~FileReplacement() = default;
  // The file it will replace, as it was asked for.
  virtual const std::string& path() const = 0;
  // Writes at `offset`, growing the file as needed.
  virtual FileError writeAt(std::int64_t offset, std::string_view bytes) = 0;
  // Reads what was written back (a writer that fixes its header up): the
  // count read, fewer at the end; -1 on an error.
  virtual std::int64_t readAt(std::int64_t offset, char* into, std::size_t count) = 0;
  virtual std::int64_t size() const = 0;
  // Flushed to the disk and put in place as replaceFile does. Once only;
  // after a failure the old file is as it was.
  virtual FileError commit() = 0;
};

// The same in memory, for a caller that wants the bytes (tests, a render
// the program shows rather than saves); commit() keeps them.
class MemoryReplacement final : public FileReplacement {
 public:
  explicit MemoryReplacement(std::string path = "(memory)") : path_(std::move(path)) {}
  const std::string& path() const override { return path_; }
  FileError writeAt(std::int64_t offset, std::string_view bytes) override;
  std::int64_t readAt(std::int64_t offset, char* into, std::size_t count) override;
  std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  FileError commit() override { return {}; }
  std::string& bytes() { return bytes_; }

 private:
  std::string path_;
  std::string bytes_;
};

// The program's one file service. Every file it writes goes through
// replaceFile or createFile; tests put a subclass in between to make them
// fail in ways a test machine cannot arrange (a read-only file when running
// as root, a full disk).
class FileSystem {
 public:
  enum class Kind { Missing, RegularFile, Other };

  virtual ~FileSystem() = default;
  virtual Kind kind(const std::string& path) const = 0;
  virtual bool mayRead(const std::string& path) const = 0;
  // Whether replaceFile could put a new file in place of this one: the
  // file and its directory may be written.
  virtual bool mayReplace(const std::string& path) const = 0;
  // Whether new files may be made in the directory.
  virtual bool directoryWritable(const std::string& directory) const = 0;
  // The file a path names now (through a symbolic link); empty when there
  // is none.
  virtual FileIdentity identify(const std::string& path) const = 0;
  // A regular file as far as `limits` let a reader use it, and what it was
  // as it was read; a FIFO, device or directory is an error, and opening
  // one never blocks. What lies past the limits is never held in memory.
  virtual FileError readFile(const std::string& path, std::string& bytes, FileIdentity& identity,
                             const ReadLimits& limits) const = 0;
  // The whole file.
  FileError readFile(const std::string& path, std::string& bytes, FileIdentity& identity) const {
    return readFile(path, bytes, identity, ReadLimits{});
  }
  FileError readFile(const std::string& path, std::string& bytes) const {
    FileIdentity ignored;
    return readFile(path, bytes, ignored, ReadLimits{});
  }
  // The file opened for reading piece by piece; the same errors as
  // readFile, told at once.
  virtual FileError openReader(const std::string& path, std::unique_ptr<FileReader>& reader) const = 0;
  // A new empty file; fails when one of that name exists.
  virtual FileError createFile(const std::string& path) = 0;
  // Replaces the file's contents without ever leaving it half written: a
  // new file beside it (unnamed where the file system allows, else under a
  // hidden name), flushed to the disk and renamed over it, the directory
  // flushed; a symbolic link stays a link, the permission bits are kept. A
  // file with more than one name, another user's file, or one whose group
  // cannot be kept, is written in place instead, its old contents copied
  // aside until the new ones are on the disk. On any failure the old file
  // is left as it was. What an earlier save that was killed left beside
  // the file is removed first, except the copy aside of a write in place
  // that did not finish: that one stays until the user has seen it
  // (unfinishedSave).
  virtual FileError replaceFile(const std::string& path, std::string_view bytes) = 0;
  // As replaceFile, for a file only its owner may read (mode 0600, whatever
  // the file had before).
  virtual FileError replacePrivateFile(const std::string& path, std::string_view bytes) = 0;
  // The copy aside left by a write in place of this file that was cut off
  // (the newest, when there are several), whose contents the file no longer
  // holds; none when there is no such copy. A copy the file still equals
  // byte for byte is removed here: nothing was lost.
  virtual std::optional<UnfinishedSave> unfinishedSave(const std::string& path) = 0;
  // The copy's contents put back in the file by a safe replacement, then
  // the copy removed.
  virtual FileError restoreUnfinishedSave(const std::string& path, const UnfinishedSave& save) = 0;
  // The same, but only while the file is still the one `loaded` describes:
  // otherwise the file is left alone and the error's operation is Compare.
  // After a replacement `loaded` describes the new file.
  FileError replaceFile(const std::string& path, std::string_view bytes, FileIdentity& loaded);
  // A replacement that is written as it goes, with replaceFile's promise:
  // a new file beside the target (unnamed where the file system allows),
  // put in place by commit(). A target that is not a regular file, or that
  // replaceFile would refuse, is refused here at once (none, and `error`
  // says why), so nothing is made for a file that could never be written.
  virtual std::unique_ptr<FileReplacement> startReplacement(const std::string& path, FileError& error) = 0;
  // `path` made absolute against the current directory.
  virtual std::string absolutePath(const std::string& path) const = 0;
};

class PosixFileSystem : public FileSystem {
 public:
  Kind kind(const std::string& path) const override;
  bool mayRead(const std::string& path) const override;
  bool mayReplace(const std::string& path) const override;
  bool directoryWritable(const std::string& directory) const override;
  FileIdentity identify(const std::string& path) const override;
  using FileSystem::readFile;
  FileError readFile(const std::string& path, std::string& bytes, FileIdentity& identity,
                     const ReadLimits& limits) const override;
  FileError openReader(const std::string& path, std::unique_ptr<FileReader>& reader) const override;
  FileError createFile(const std::string& path) override;
  using FileSystem::replaceFile;
  FileError replaceFile(const std::string& path, std::string_view bytes) override;
  FileError replacePrivateFile(const std::string& path, std::string_view bytes) override;
  std::optional<UnfinishedSave> unfinishedSave(const std::string& path) override;
  FileError restoreUnfinishedSave(const std::string& path, const UnfinishedSave& save) override;
  std::unique_ptr<FileReplacement> startReplacement(const std::string& path, FileError& error) override;
  std::string absolutePath(const std::string& path) const override;

 private:
  struct Temporary;
  // `suffix` ends the name: ".tmp" for what a later save may remove.
  FileError createTemporary(const std::string& target, unsigned mode, Temporary& temporary,
                            const std::string& suffix = ".tmp");
  class StreamedReplacement;
  // Unnamed until it is linked into place, where the file system allows.
  FileError createUnnamedTemporary(const std::string& target, unsigned mode, Temporary& temporary);
  FileError nameTemporary(const std::string& target, Temporary& temporary);
  FileError writeInPlace(const std::string& target, std::string_view bytes);

  unsigned temp_counter_ = 0;
  // Set for the time of a replacePrivateFile.
  bool private_ = false;
};

// The parts of a path, split where std::filesystem splits them.
// The directory part: "." for a bare name, "/" at the root.
std::string directoryOf(const std::string& path);
// Where the file's own name begins: after the last "/", so that a dot in a
// directory's name is never taken for an extension.
std::size_t fileNameStart(std::string_view path);
// The file's own name; empty when the path ends in "/".
std::string_view fileNameOf(std::string_view path);

// A log that is written as the program runs (not replaced): emptied and
// opened for appending, but only when it is a regular file of our own with
// one name. Never through a symbolic link, never blocking on a FIFO; an
// invalid descriptor otherwise.
UniqueFd openLogFile(const std::string& path);

}  // namespace tarvik

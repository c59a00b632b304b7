#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace tarvik {

// What a file operation was doing when it failed, where, and why. Callers
// choose their message from `error_number` (an errno value); the operation
// and the path say which step of a save it was.
struct FileError {
  enum class Operation : std::uint8_t { None, Inspect, Open, Read, Create, Write, Flush, Rename };

  Operation operation = Operation::None;
  std::string path;
  int error_number = 0;

  explicit operator bool() const { return error_number != 0; }
  // "write /home/me/.SONGS.SNG.12-1.tmp: No space left on device", for logs.
  std::string describe() const;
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
  // The whole of a regular file; a FIFO, device or directory is an error,
  // and opening one never blocks.
  virtual FileError readFile(const std::string& path, std::string& bytes) const = 0;
  // A new empty file; fails when one of that name exists.
  virtual FileError createFile(const std::string& path) = 0;
  // Replaces the file's contents without ever leaving it half written: a
  // new file under a hidden name beside it, flushed to the disk and renamed
  // over it, the directory flushed; a symbolic link stays a link, the
  // permission bits are kept. A file with more than one name, or one whose
  // owner cannot be kept, is written in place instead, its old contents
  // copied aside until the new ones are on the disk. On any failure the old
  // file is left as it was.
  virtual FileError replaceFile(const std::string& path, std::string_view bytes) = 0;
  // `path` made absolute against the current directory.
  virtual std::string absolutePath(const std::string& path) const = 0;
};

class PosixFileSystem : public FileSystem {
 public:
  Kind kind(const std::string& path) const override;
  bool mayRead(const std::string& path) const override;
  bool mayReplace(const std::string& path) const override;
  bool directoryWritable(const std::string& directory) const override;
  FileError readFile(const std::string& path, std::string& bytes) const override;
  FileError createFile(const std::string& path) override;
  FileError replaceFile(const std::string& path, std::string_view bytes) override;
  std::string absolutePath(const std::string& path) const override;

 private:
  struct Temporary;
  FileError createTemporary(const std::string& target, unsigned mode, Temporary& temporary);
  FileError writeInPlace(const std::string& target, std::string_view bytes);

  unsigned temp_counter_ = 0;
};

// The directory part of a path: "." for a bare name, "/" at the root.
std::string directoryOf(const std::string& path);

// A log that is written as the program runs (not replaced): emptied and
// opened for appending, but only when it is a regular file of our own with
// one name. Never through a symbolic link, never blocking on a FIFO; an
// invalid descriptor otherwise.
UniqueFd openLogFile(const std::string& path);

}  // namespace tarvik

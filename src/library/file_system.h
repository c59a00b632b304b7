#pragma once

#include <string>
#include <string_view>

namespace tarvik {

// The file operations the song file needs, behind a seam so that tests can
// make them fail in ways a test machine cannot arrange (a read-only file
// when running as root, a full disk). Errors are errno values, 0 for none.
class FileSystem {
 public:
  enum class Kind { Missing, RegularFile, Other };

  virtual ~FileSystem() = default;
  virtual Kind kind(const std::string& path) const = 0;
  virtual bool mayRead(const std::string& path) const = 0;
  // Whether replaceFile could put a new file in place of this one: the
  // file and its directory may be written.
  virtual bool mayReplace(const std::string& path) const = 0;
  virtual int readFile(const std::string& path, std::string& bytes) const = 0;
  // A new empty file; fails when one of that name exists.
  virtual int createFile(const std::string& path) = 0;
  // Replaces the file's contents without ever leaving it half written: a
  // new file is written beside it, flushed to the disk and renamed over
  // it, keeping its permission bits. On any failure the old file is left
  // as it was.
  virtual int replaceFile(const std::string& path, std::string_view bytes) = 0;
  // `path` made absolute against the current directory.
  virtual std::string absolutePath(const std::string& path) const = 0;
};

class PosixFileSystem : public FileSystem {
 public:
  Kind kind(const std::string& path) const override;
  bool mayRead(const std::string& path) const override;
  bool mayReplace(const std::string& path) const override;
  int readFile(const std::string& path, std::string& bytes) const override;
  int createFile(const std::string& path) override;
  int replaceFile(const std::string& path, std::string_view bytes) override;
  std::string absolutePath(const std::string& path) const override;

 private:
  unsigned temp_counter_ = 0;
};

}  // namespace tarvik

#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace tarvik {

// Owns one handle of the system (a file descriptor, a stream, a directory
// listing) and closes it on every way out of a scope. `Traits` names the
// handle type, its empty value and how it is closed.
template <typename Traits>
class UniqueHandle {
 public:
  using Handle = typename Traits::Handle;

  UniqueHandle() = default;
  explicit UniqueHandle(Handle handle) : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != Traits::kNone; }

  // Gives the handle up without closing it.
  Handle release() { return std::exchange(handle_, Traits::kNone); }
  void reset(Handle handle = Traits::kNone) {
    if (*this) Traits::close(handle_);
    handle_ = handle;
  }
  // Closes now, for a caller that must know whether the close failed (a
  // written file's last error may only show there): 0, or -1 with errno.
  int close() { return *this ? Traits::close(release()) : 0; }

 private:
  Handle handle_ = Traits::kNone;
};

struct FdTraits {
  using Handle = int;
  static constexpr int kNone = -1;
  static int close(int fd) { return ::close(fd); }
};

struct FileTraits {
  using Handle = std::FILE*;
  static constexpr std::FILE* kNone = nullptr;
  static int close(std::FILE* file) { return std::fclose(file); }
};

struct DirTraits {
  using Handle = DIR*;
  static constexpr DIR* kNone = nullptr;
  static int close(DIR* dir) { return ::closedir(dir); }
};

using UniqueFd = UniqueHandle<FdTraits>;
using UniqueFile = UniqueHandle<FileTraits>;
using UniqueDir = UniqueHandle<DirTraits>;

// A stream over the descriptor, which it then owns; empty (and the
// descriptor closed) when there is none.
inline UniqueFile streamOf(UniqueFd fd, const char* mode) {
  if (!fd) return UniqueFile();
  UniqueFile file(::fdopen(fd.get(), mode));
  if (file) fd.release();
  return file;
}

}  // namespace tarvik

#include "library/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace tarvik {
namespace {

// Room left in a file name for the temporary file's additions.
constexpr std::size_t kTempBaseLength = 200;

// A symbolic link is followed, so that saving replaces the file it names
// and the link stays a link.
std::string realTarget(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// The new name must be on the disk too, or a crash could lose the file.
void syncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

FileSystem::Kind PosixFileSystem::kind(const std::string& path) const {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? Kind::Missing : Kind::Other;
  return S_ISREG(st.st_mode) ? Kind::RegularFile : Kind::Other;
}

bool PosixFileSystem::mayRead(const std::string& path) const {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool PosixFileSystem::mayReplace(const std::string& path) const {
  const std::string target = realTarget(path);
  return ::access(target.c_str(), W_OK) == 0 && ::access(directoryOf(target).c_str(), W_OK | X_OK) == 0;
}

int PosixFileSystem::readFile(const std::string& path, std::string& bytes) const {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st{};
  int error = 0;
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  }
  if (error != 0) {
    ::close(fd);
    return error;
  }
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      ::close(fd);
      return error;
    }
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return 0;
}

int PosixFileSystem::createFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  int error = ::fsync(fd) != 0 ? errno : 0;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) syncDirectory(directoryOf(path));
  return error;
}

int PosixFileSystem::replaceFile(const std::string& path, std::string_view bytes) {
  const std::string target = realTarget(path);
  struct stat old{};
  const bool had_old = ::stat(target.c_str(), &old) == 0;
  if (had_old && !S_ISREG(old.st_mode)) return S_ISDIR(old.st_mode) ? EISDIR : EINVAL;

  // Beside the old file, so the rename stays on one file system; the
  // leading "." keeps it out of the file picker meanwhile.
  const std::string dir = directoryOf(target);
  const std::string stem = dir + "/." + baseOf(target).substr(0, kTempBaseLength) + "." + std::to_string(::getpid()) + "-";
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = stem + std::to_string(++temp_counter_) + ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;

  int error = writeAll(fd, bytes);
  if (error == 0 && had_old) {
    // Owner and group can only be kept where we may give them (as root, or
    // a group we are in); the permission bits always are.
    [[maybe_unused]] const int chowned = ::fchown(fd, old.st_uid, old.st_gid);
    if (::fchmod(fd, old.st_mode & 07777) != 0) error = errno;
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  // The rename needs only the directory's permission; a file whose own
  // permissions forbid writing must not be replaced all the same.
  if (error == 0 && had_old && ::access(target.c_str(), W_OK) != 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return error;
  }
  syncDirectory(dir);
  return 0;
}

std::string PosixFileSystem::absolutePath(const std::string& path) const {
  if (!path.empty() && path.front() == '/') return path;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
  std::string whole = cwd;
  if (whole.back() != '/') whole += '/';
  std::string_view rest = path;
  while (rest.substr(0, 2) == "./") rest.remove_prefix(2);
  return whole + std::string(rest);
}

}  // namespace tarvik

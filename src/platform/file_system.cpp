#include "platform/file_system.h"

#include "platform/scope_guard.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace tarvik {
namespace {

using Operation = FileError::Operation;

// Room left in a file name for the temporary file's additions.
constexpr std::size_t kTempBaseLength = 200;

FileError failed(Operation operation, const std::string& path, int error_number = errno) {
  return {operation, path, error_number};
}

// A symbolic link is followed, so that saving replaces the file it names
// and the link stays a link.
std::string realTarget(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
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

// Appends what `limits` let through of a chunk, keeping count of where
// the current line stands; false once nothing more is to be read.
bool keepOf(std::string_view chunk, const ReadLimits& limits, std::size_t& line_length, std::string& bytes) {
  if (limits.end_byte >= 0) {
    const std::size_t end = chunk.find(static_cast<char>(limits.end_byte));
    if (end != std::string_view::npos) {
      keepOf(chunk.substr(0, end), limits, line_length, bytes);
      return false;
    }
  }
  while (!chunk.empty() && bytes.size() < limits.max_bytes) {
    const std::size_t room = limits.max_bytes - bytes.size();
    if (limits.max_line_bytes == SIZE_MAX) {
      bytes.append(chunk.substr(0, room));
      break;
    }
    const std::size_t line_end = chunk.find('\n');
    const std::string_view line = chunk.substr(0, line_end);
    const std::size_t kept =
        std::min({line.size(), limits.max_line_bytes - std::min(line_length, limits.max_line_bytes), room});
    bytes.append(line.substr(0, kept));
    line_length += line.size();
    if (line_end == std::string_view::npos) break;
    if (bytes.size() < limits.max_bytes) bytes.push_back('\n');
    line_length = 0;
    chunk.remove_prefix(line_end + 1);
  }
  return bytes.size() < limits.max_bytes;
}

int readAll(int fd, std::string& bytes, const ReadLimits& limits = {}) {
  char chunk[65536];
  std::size_t line_length = 0;
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got == 0) return 0;
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (!keepOf(std::string_view(chunk, static_cast<std::size_t>(got)), limits, line_length, bytes)) return 0;
  }
}

// The file's contents become `bytes`, from the start, and are on the disk.
int overwrite(int fd, std::string_view bytes) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return errno;
  if (const int error = writeAll(fd, bytes); error != 0) return error;
  if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return errno;
  return ::fsync(fd) != 0 ? errno : 0;
}

// A new name must be on the disk too, or a crash could lose the file.
void syncDirectory(const std::string& dir) {
  const UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
}

FileIdentity identityOf(const struct stat& st) {
  return {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::int64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// Our temporaries beside a file are ".NAME.<process id>-<counter>.tmp".
std::string temporaryPrefix(const std::string& target) { return "." + std::string(fileNameOf(target).substr(0, kTempBaseLength)) + "."; }

std::string temporaryStem(const std::string& target) {
  return directoryOf(target) + "/" + temporaryPrefix(target) + std::to_string(::getpid()) + "-";
}

// The process id in one of our temporaries' names, or 0 for any other name.
pid_t temporaryOwner(std::string_view name, std::string_view prefix) {
  if (name.substr(0, prefix.size()) != prefix) return 0;
  name.remove_prefix(prefix.size());
  pid_t pid = 0;
  auto [dash, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc() || pid <= 0 || dash == name.data() + name.size() || *dash != '-') return 0;
  unsigned counter = 0;
  const char* end = name.data() + name.size();
  auto [suffix, counter_error] = std::from_chars(dash + 1, end, counter);
  if (counter_error != std::errc() || suffix == dash + 1 || std::string_view(suffix, end - suffix) != ".tmp") return 0;
  return pid;
}

bool processRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// The copy aside of a write in place is ".NAME.<pid>-<counter>.<size>-<time>.old":
// the size and modification time (ns) the file had before the write, so
// that a file cut by a killed save can be told from the one copied.
constexpr std::string_view kCopyAsideSuffix = ".old";

std::string copyAsideSuffix(const struct stat& st) {
  return "." + std::to_string(st.st_size) + "-" +
         std::to_string(static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec) +
         std::string(kCopyAsideSuffix);
}

struct CopyAsideName {
  pid_t owner = 0;
  std::int64_t size_bytes = 0;
  std::int64_t modified_ns = 0;
};

template <typename Number>
bool takeNumber(std::string_view& text, Number& number, char then) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end == text.data() || end == text.data() + text.size() || *end != then) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return true;
}

std::optional<CopyAsideName> copyAsideName(std::string_view name, std::string_view prefix) {
  if (name.substr(0, prefix.size()) != prefix || !name.ends_with(kCopyAsideSuffix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  name.remove_suffix(kCopyAsideSuffix.size() - 1);  // keeps the "." that ends the time
  CopyAsideName parsed;
  unsigned counter = 0;
  if (!takeNumber(name, parsed.owner, '-') || !takeNumber(name, counter, '.') ||
      !takeNumber(name, parsed.size_bytes, '-') || !takeNumber(name, parsed.modified_ns, '.') || !name.empty() ||
      parsed.owner <= 0) {
    return std::nullopt;
  }
  return parsed;
}

// A save killed part of the way leaves its temporary behind (the copy aside
// of a write in place, or a new file between its naming and its rename).
// The name tells whose it was: one whose process has ended is never
// finished, and goes. Our own process id counts as ended, since a save of
// ours is not under way while another starts.
void removeStaleTemporaries(const std::string& target) {
  const std::string prefix = temporaryPrefix(target);
  const UniqueDir listing(::opendir(directoryOf(target).c_str()));
  if (!listing) return;
  const int dir_fd = ::dirfd(listing.get());
  while (const dirent* entry = ::readdir(listing.get())) {
    const pid_t owner = temporaryOwner(entry->d_name, prefix);
    if (owner == 0 || (owner != ::getpid() && processRuns(owner))) continue;
    struct stat st{};
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // Only a file of ours: never a link or another user's file that
    // happens to carry such a name.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    ::unlinkat(dir_fd, entry->d_name, 0);
  }
}

}  // namespace

FileError::Cause FileError::causeOf(int error_number) {
  switch (error_number) {
    case EACCES:
    case EPERM: return Cause::NotPermitted;
    case EROFS: return Cause::ReadOnlyDisk;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return Cause::DiskFull;
    default: return Cause::Other;
  }
}

std::string FileError::describe() const {
  static constexpr const char* kNames[] = {"",      "inspect", "open",   "read",   "create",
                                           "write", "flush",   "rename", "compare"};
  static_assert(std::size(kNames) == static_cast<std::size_t>(Operation::Compare) + 1);
  const std::string reason =
      operation == Operation::Compare ? "changed by another program" : std::strerror(error_number);
  return std::string(kNames[static_cast<int>(operation)]) + " " + path + ": " + reason;
}

FileError FileSystem::replaceFile(const std::string& path, std::string_view bytes, FileIdentity& loaded) {
  if (identify(path) != loaded) return {Operation::Compare, path, ESTALE};
  FileError error = replaceFile(path, bytes);
  if (!error) loaded = identify(path);
  return error;
}

std::string directoryOf(const std::string& path) {
  const std::filesystem::path directory = std::filesystem::path(path).parent_path();
  return directory.empty() ? "." : directory.string();
}

std::size_t fileNameStart(std::string_view path) {
  return path.size() - std::filesystem::path(path).filename().native().size();
}

std::string_view fileNameOf(std::string_view path) { return path.substr(fileNameStart(path)); }

// A file of ours beside the target, under a name no other file has (O_EXCL:
// never through a link planted there) and that the file picker hides (the
// leading "."). An unnamed one has no name in the directory until it is
// complete, so a save killed before then leaves nothing; `path` is then the
// name it is meant to get.
struct PosixFileSystem::Temporary {
  std::string path;
  UniqueFd fd;
  bool named = false;

  // Gone from the disk again, with the error that made it go.
  FileError discard(FileError error) {
    fd.reset();
    if (named) ::unlink(path.c_str());
    return error;
  }
};

FileError PosixFileSystem::createTemporary(const std::string& target, unsigned mode, Temporary& temporary,
                                            const std::string& suffix) {
  const std::string stem = temporaryStem(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary.path = stem + std::to_string(++temp_counter_) + suffix;
    temporary.fd.reset(::open(temporary.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (temporary.fd) {
      temporary.named = true;
      return {};
    }
    if (errno != EEXIST) return failed(Operation::Create, temporary.path);
  }
  return failed(Operation::Create, temporary.path, EEXIST);
}

FileError PosixFileSystem::createUnnamedTemporary(const std::string& target, unsigned mode, Temporary& temporary) {
  // Naming it later goes through its /proc entry; without /proc, or where
  // the file system keeps no unnamed files, it is named from the start.
  if (::access("/proc/self/fd", X_OK) == 0) {
    temporary.fd.reset(::open(directoryOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (temporary.fd) {
      temporary.path = temporaryStem(target) + std::to_string(++temp_counter_) + ".tmp";
      temporary.named = false;
      return {};
    }
  }
  return createTemporary(target, mode, temporary);
}

FileError PosixFileSystem::nameTemporary(const std::string& target, Temporary& temporary) {
  if (temporary.named) return {};
  const std::string own_entry = "/proc/self/fd/" + std::to_string(temporary.fd.get());
  const std::string stem = temporaryStem(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (::linkat(AT_FDCWD, own_entry.c_str(), AT_FDCWD, temporary.path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporary.named = true;
      return {};
    }
    if (errno != EEXIST) return failed(Operation::Create, temporary.path);
    temporary.path = stem + std::to_string(++temp_counter_) + ".tmp";
  }
  return failed(Operation::Create, temporary.path, EEXIST);
}

FileSystem::Kind PosixFileSystem::kind(const std::string& path) const {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? Kind::Missing : Kind::Other;
  return S_ISREG(st.st_mode) ? Kind::RegularFile : Kind::Other;
}

bool PosixFileSystem::mayRead(const std::string& path) const {
  return static_cast<bool>(UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)));
}

namespace {
// A file nobody may write is read-only for us too, even when root could
// write it: DOS's read-only attribute held for every program.
bool readOnlyForAll(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }
}  // namespace

bool PosixFileSystem::mayReplace(const std::string& path) const {
  const std::string target = realTarget(path);
  struct stat st{};
  if (::stat(target.c_str(), &st) == 0 && readOnlyForAll(st)) return false;
  return ::access(target.c_str(), W_OK) == 0 && directoryWritable(directoryOf(target));
}

bool PosixFileSystem::directoryWritable(const std::string& directory) const {
  return ::access(directory.c_str(), W_OK | X_OK) == 0;
}

FileIdentity PosixFileSystem::identify(const std::string& path) const {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return {};
  return identityOf(st);
}

FileError PosixFileSystem::readFile(const std::string& path, std::string& bytes, FileIdentity& identity,
                                     const ReadLimits& limits) const {
  bytes.clear();
  identity = {};
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return failed(Operation::Open, path);
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) return failed(Operation::Inspect, path);
  if (!S_ISREG(st.st_mode)) return failed(Operation::Inspect, path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  // Taken before reading: a write by another program while we read shows
  // as a change at the next save.
  identity = identityOf(st);
  // Room for what may be kept; a file read line by line keeps what it
  // keeps, whatever its size.
  if (limits.max_line_bytes == SIZE_MAX) bytes.reserve(std::min(static_cast<std::size_t>(st.st_size), limits.max_bytes));
  if (const int error = readAll(fd.get(), bytes, limits); error != 0) {
    bytes.clear();
    identity = {};
    return failed(Operation::Read, path, error);
  }
  return {};
}

namespace {

class PosixFileReader final : public FileReader {
 public:
  PosixFileReader(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}

  FileError read(std::string& bytes, std::size_t most) override {
    const std::size_t before = bytes.size();
    bytes.resize(before + most);
    for (;;) {
      const ssize_t got = ::read(fd_.get(), bytes.data() + before, most);
      if (got < 0 && errno == EINTR) continue;
      bytes.resize(before + (got > 0 ? static_cast<std::size_t>(got) : 0));
      return got < 0 ? FileError{Operation::Read, path_, errno} : FileError{};
    }
  }

 private:
  UniqueFd fd_;
  std::string path_;
};

}  // namespace

FileError PosixFileSystem::openReader(const std::string& path, std::unique_ptr<FileReader>& reader) const {
  reader.reset();
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return failed(Operation::Open, path);
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) return failed(Operation::Inspect, path);
  if (!S_ISREG(st.st_mode)) return failed(Operation::Inspect, path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  reader = std::make_unique<PosixFileReader>(std::move(fd), path);
  return {};
}

FileError PosixFileSystem::createFile(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd) return failed(Operation::Create, path);
  if (::fsync(fd.get()) != 0) return failed(Operation::Flush, path);
  if (fd.close() != 0) return failed(Operation::Flush, path);
  syncDirectory(directoryOf(path));
  return {};
}

FileError PosixFileSystem::replaceFile(const std::string& path, std::string_view bytes) {
  const std::string target = realTarget(path);
  struct stat old{};
  const bool had_old = ::stat(target.c_str(), &old) == 0;
  if (!had_old && errno != ENOENT) return failed(Operation::Inspect, target);
  if (had_old && !S_ISREG(old.st_mode)) {
    return failed(Operation::Inspect, target, S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
  }
  // The rename needs only the directory's permission; a file whose own
  // permissions forbid writing must not be replaced all the same.
  if (had_old && readOnlyForAll(old)) return failed(Operation::Open, target, EACCES);
  if (had_old && ::access(target.c_str(), W_OK) != 0) return failed(Operation::Open, target);
  removeStaleTemporaries(target);
  // A rename would cut the other names off, and would make a file of
  // another user's a new file of ours (even where root could give it back,
  // what the file was is kept only by keeping the file).
  if (had_old && (old.st_nlink > 1 || old.st_uid != ::geteuid())) return writeInPlace(target, bytes);

  Temporary temporary;
  if (FileError error = createUnnamedTemporary(target, private_ ? 0600 : 0666, temporary)) return error;
  if (had_old) {
    // A group can only be given where we may (one we are in); where not, a
    // rename would hand the file to our own group.
    [[maybe_unused]] const int chowned = ::fchown(temporary.fd.get(), old.st_uid, old.st_gid);
    struct stat made{};
    if (::fstat(temporary.fd.get(), &made) != 0) return temporary.discard(failed(Operation::Inspect, temporary.path));
    if (made.st_uid != old.st_uid || made.st_gid != old.st_gid) {
      temporary.discard({});
      return writeInPlace(target, bytes);
    }
    if (::fchmod(temporary.fd.get(), private_ ? 0600 : old.st_mode & 07777) != 0) {
      return temporary.discard(failed(Operation::Write, temporary.path));
    }
  }
  if (const int error = writeAll(temporary.fd.get(), bytes); error != 0) {
    return temporary.discard(failed(Operation::Write, temporary.path, error));
  }
  if (::fsync(temporary.fd.get()) != 0) return temporary.discard(failed(Operation::Flush, temporary.path));
  // Named only now that it is whole: a save killed before this point
  // leaves nothing behind.
  if (FileError error = nameTemporary(target, temporary)) return temporary.discard(error);
  if (temporary.fd.close() != 0) return temporary.discard(failed(Operation::Flush, temporary.path));
  if (::rename(temporary.path.c_str(), target.c_str()) != 0) {
    return temporary.discard(failed(Operation::Rename, target));
  }
  syncDirectory(directoryOf(target));
  return {};
}

FileError PosixFileSystem::writeInPlace(const std::string& target, std::string_view bytes) {
  const UniqueFd fd(::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd) return failed(Operation::Open, target);
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) return failed(Operation::Inspect, target);
  if (!S_ISREG(st.st_mode)) return failed(Operation::Inspect, target, EINVAL);
  std::string before;
  if (const int error = readAll(fd.get(), before); error != 0) return failed(Operation::Read, target, error);

  // The old contents wait on the disk beside the file until the new ones
  // are there: a crash in between loses neither. Only we may read them.
  Temporary copy;
  if (FileError error = createTemporary(target, 0600, copy, copyAsideSuffix(st))) return error;
  const int copied = writeAll(copy.fd.get(), before);
  if (copied != 0 || ::fsync(copy.fd.get()) != 0 || copy.fd.close() != 0) {
    const FileError error = failed(Operation::Write, copy.path, copied != 0 ? copied : errno);
    copy.fd.reset();
    ::unlink(copy.path.c_str());
    return error;
  }
  syncDirectory(directoryOf(target));

  if (const int error = overwrite(fd.get(), bytes); error != 0) {
    // Put the old contents back; only if that fails too does the copy stay,
    // as the one whole version left.
    if (overwrite(fd.get(), before) == 0) ::unlink(copy.path.c_str());
    return failed(Operation::Write, target, error);
  }
  ::unlink(copy.path.c_str());
  syncDirectory(directoryOf(target));
  return {};
}

FileError PosixFileSystem::replacePrivateFile(const std::string& path, std::string_view bytes) {
  private_ = true;
  const ScopeGuard done([this] { private_ = false; });
  return replaceFile(path, bytes);
}

std::optional<UnfinishedSave> PosixFileSystem::unfinishedSave(const std::string& path) {
  const std::string target = realTarget(path);
  const std::string prefix = temporaryPrefix(target);
  const std::string directory = directoryOf(target);
  const UniqueDir listing(::opendir(directory.c_str()));
  if (!listing) return std::nullopt;
  std::string now;
  bool now_read = false;
  std::optional<UnfinishedSave> newest;
  std::int64_t newest_time = 0;
  const int dir_fd = ::dirfd(listing.get());
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::optional<CopyAsideName> parsed = copyAsideName(entry->d_name, prefix);
    // A save under way in another process is not cut off.
    if (!parsed || (parsed->owner != ::getpid() && processRuns(parsed->owner))) continue;
    struct stat st{};
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    const std::string copy_path = directory + "/" + entry->d_name;
    if (!now_read) {
      now_read = true;
      FileIdentity ignored;
      if (readFile(target, now, ignored)) now.clear();
    }
    std::string copied;
    FileIdentity copied_identity;
    if (readFile(copy_path, copied, copied_identity)) continue;
    // A copy short of the size it records was cut while it was being made,
    // before the file was touched; one the file still equals is no loss.
    if (static_cast<std::int64_t>(copied.size()) != parsed->size_bytes || copied == now) {
      ::unlinkat(dir_fd, entry->d_name, 0);
      continue;
    }
    const std::int64_t made = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    if (!newest || made > newest_time) {
      newest = UnfinishedSave{copy_path, parsed->size_bytes, parsed->modified_ns};
      newest_time = made;
    }
  }
  return newest;
}

FileError PosixFileSystem::restoreUnfinishedSave(const std::string& path, const UnfinishedSave& save) {
  std::string bytes;
  if (FileError error = readFile(save.copy_path, bytes)) return error;
  if (FileError error = replaceFile(path, bytes)) return error;
  if (::unlink(save.copy_path.c_str()) != 0) return failed(Operation::Write, save.copy_path);
  syncDirectory(directoryOf(save.copy_path));
  return {};
}

FileError MemoryReplacement::writeAt(std::int64_t offset, std::string_view bytes) {
  if (offset < 0) return {Operation::Write, path_, EINVAL};
  const auto end = static_cast<std::size_t>(offset) + bytes.size();
  if (end > bytes_.size()) bytes_.resize(end);
  std::memcpy(bytes_.data() + offset, bytes.data(), bytes.size());
  return {};
}

std::int64_t MemoryReplacement::readAt(std::int64_t offset, char* into, std::size_t count) {
  if (offset < 0) return -1;
  if (static_cast<std::size_t>(offset) >= bytes_.size()) return 0;
  const std::size_t n = std::min(count, bytes_.size() - static_cast<std::size_t>(offset));
  std::memcpy(into, bytes_.data() + offset, n);
  return static_cast<std::int64_t>(n);
}

// The temporary is written where the caller says, and goes with the object
// unless commit() put it in place. A target written in place (several
// names, another owner) gets the temporary's bytes through the page cache
// (mapped, not read into memory) once they are whole.
class PosixFileSystem::StreamedReplacement final : public FileReplacement {
 public:
  StreamedReplacement(PosixFileSystem& files, std::string path, std::string target)
      : files_(files), path_(std::move(path)), target_(std::move(target)) {}
  ~StreamedReplacement() override {
    if (!committed_) temporary.discard({});
  }

  const std::string& path() const override { return path_; }
  std::int64_t size() const override { return size_; }

  FileError writeAt(std::int64_t offset, std::string_view bytes) override {
    if (committed_ || !temporary.fd) return failed(Operation::Write, temporary.path, EBADF);
    while (!bytes.empty()) {
      const ssize_t n = ::pwrite(temporary.fd.get(), bytes.data(), bytes.size(), offset);
      if (n < 0) {
        if (errno == EINTR) continue;
        return failed(Operation::Write, target_);
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
      offset += n;
      size_ = std::max(size_, offset);
    }
    return {};
  }

  std::int64_t readAt(std::int64_t offset, char* into, std::size_t count) override {
    if (!temporary.fd) return -1;
    for (;;) {
      const ssize_t n = ::pread(temporary.fd.get(), into, count, offset);
      if (n >= 0 || errno != EINTR) return n;
    }
  }

  FileError commit() override {
    if (committed_ || !temporary.fd) return failed(Operation::Write, target_, EBADF);
    if (::fsync(temporary.fd.get()) != 0) return failed(Operation::Flush, target_);
    if (in_place) {
      FileError error = writeMappedInPlace();
      temporary.discard({});
      committed_ = !error;
      return error;
    }
    if (FileError error = files_.nameTemporary(target_, temporary)) return error;
    if (temporary.fd.close() != 0) return failed(Operation::Flush, target_);
    if (::rename(temporary.path.c_str(), target_.c_str()) != 0) return failed(Operation::Rename, target_);
    committed_ = true;
    syncDirectory(directoryOf(target_));
    return {};
  }

  Temporary temporary;
  bool in_place = false;

 private:
  FileError writeMappedInPlace() {
    if (size_ == 0) return files_.writeInPlace(target_, {});
    void* mapped = ::mmap(nullptr, static_cast<std::size_t>(size_), PROT_READ, MAP_SHARED, temporary.fd.get(), 0);
    if (mapped == MAP_FAILED) return failed(Operation::Read, target_);
    FileError error =
        files_.writeInPlace(target_, std::string_view(static_cast<const char*>(mapped), static_cast<std::size_t>(size_)));
    ::munmap(mapped, static_cast<std::size_t>(size_));
    return error;
  }

  PosixFileSystem& files_;
  std::string path_;
  std::string target_;
  std::int64_t size_ = 0;
  bool committed_ = false;
};

std::unique_ptr<FileReplacement> PosixFileSystem::startReplacement(const std::string& path, FileError& error) {
  error = {};
  const std::string target = realTarget(path);
  struct stat old{};
  const bool had_old = ::stat(target.c_str(), &old) == 0;
  if (!had_old && errno != ENOENT) {
    error = failed(Operation::Inspect, target);
  } else if (had_old && !S_ISREG(old.st_mode)) {
    // A FIFO or a device: refused before anything opens it (which could
    // block for ever) or is written for it.
    error = failed(Operation::Inspect, target, S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
  } else if (had_old && readOnlyForAll(old)) {
    error = failed(Operation::Open, target, EACCES);
  } else if (had_old && ::access(target.c_str(), W_OK) != 0) {
    error = failed(Operation::Open, target);
  }
  if (error) return nullptr;
  removeStaleTemporaries(target);

  auto made = std::make_unique<StreamedReplacement>(*this, path, target);
  made->in_place = had_old && (old.st_nlink > 1 || old.st_uid != ::geteuid());
  // Bound for the target's place in the directory unless written in place,
  // when only we may read it meanwhile.
  if ((error = createUnnamedTemporary(target, made->in_place ? 0600 : 0666, made->temporary))) return nullptr;
  // Opened again for reading too: a writer reads its header back, and a
  // write in place maps the bytes.
  const std::string reopen =
      made->temporary.named ? made->temporary.path : "/proc/self/fd/" + std::to_string(made->temporary.fd.get());
  UniqueFd both(::open(reopen.c_str(), O_RDWR | O_CLOEXEC | (made->temporary.named ? O_NOFOLLOW : 0)));
  if (!both) {
    error = failed(Operation::Open, made->temporary.path);
    return nullptr;
  }
  made->temporary.fd = std::move(both);
  if (had_old && !made->in_place) {
    [[maybe_unused]] const int chowned = ::fchown(made->temporary.fd.get(), old.st_uid, old.st_gid);
    struct stat st{};
    if (::fstat(made->temporary.fd.get(), &st) != 0) {
      error = failed(Operation::Inspect, made->temporary.path);
      return nullptr;
    }
    // The group cannot be kept: written in place, as replaceFile does.
    made->in_place = st.st_uid != old.st_uid || st.st_gid != old.st_gid;
    const unsigned mode = made->in_place ? 0600 : old.st_mode & 07777;
    if (::fchmod(made->temporary.fd.get(), mode) != 0) {
      error = failed(Operation::Write, made->temporary.path);
      return nullptr;
    }
  }
  return made;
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

UniqueFd openLogFile(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
  struct stat st{};
  // In a shared directory such as /tmp another user may have put something
  // under our name first.
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) {
    return {};
  }
  if (::ftruncate(fd.get(), 0) != 0) return {};
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return {};
  return fd;
}

}  // namespace tarvik

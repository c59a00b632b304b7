/*
 * Answers DOS-style requests about files and directories with POSIX calls, and splits the command
 * line into arguments and a command tail. Program names arrive in code page 437 and go to the disk
 * as UTF-8; one resolver turns a name as shown into an on-disk path, and directory changes,
 * settings look-up, wildcard searches and the path test for arguments all lean on it. A search
 * gathers its whole result list first and then hands out one name at a time, so findFirst has to
 * come before findNext.
 */
#include "platform/pc/dos_services.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/file_system.h"
#include "platform/unique_fd.h"

namespace tarvik {
namespace {

// Names are compared as the screen shows them, in code page 437.
char fold(char c) { return static_cast<char>(cp437Lower(static_cast<std::uint8_t>(c))); }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold(x) == fold(y); });
}

// stat follows symbolic links, so a link whose target is gone counts as missing here.
bool exists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> listDirectory(const std::string& dir) {
  std::vector<std::string> names;
  const UniqueDir d(::opendir(dir.empty() ? "." : dir.c_str()));
  // A directory that cannot be opened looks empty to the callers.
  if (!d) return names;
  while (dirent* e = ::readdir(d.get())) names.emplace_back(e->d_name);
  // readdir promises no order. Sorting makes the choice between names that differ only in case
  // repeatable: "FOLK" is found before "folk".
  std::sort(names.begin(), names.end());
  return names;
}

// The entry of `dir` whose name, as the screen shows it, is `shown`
// without regard to case; empty when there is none.
std::string findIgnoringCase(const std::string& dir, const std::string& shown) {
  for (const std::string& entry : listDirectory(dir)) {
    if (sameIgnoringCase(utf8NameToCp437(entry), shown)) return entry;
  }
  return {};
}

// "~" at the start of a name is the user's home directory, as a shell
// reads it.
std::string expandHome(const std::string& path) {
  if (path != "~" && path.rfind("~/", 0) != 0) return path;
  const std::string home = DosServices::homeDirectory();
  if (home.empty()) return path;
  // The home directory is UTF-8 but the rest of the name is code page 437, and the resolver
  // converts the joined path back as a whole.
  return utf8NameToCp437(home) + path.substr(1);
}

// DOS writes a name without an extension as "FOLK.": on Linux that names
// the file "FOLK" when there is no "FOLK." to find. "." and ".." stay what
// they are.
std::string withoutFinalDot(const std::string& part) {
  if (part.size() < 2 || part.back() != '.' || part.find_first_not_of('.') == std::string::npos) return part;
  return part.substr(0, part.size() - 1);
}

// Walks the path one component at a time, trying the exact name, then any case, then the name
// without its final dot. With only "songs/folk" on disk, "SONGS/FOLK." first becomes "songs/";
// then "FOLK." matches nothing, "FOLK" does not exist exactly, and the search without case finds
// "folk", giving "songs/folk".
std::string resolveShownName(const std::string& given) {
  const std::string path = expandHome(given);
  const std::string as_given = cp437NameToUtf8(path);
  // An exact match wins before any search, so a name typed precisely is found even beside one that
  // differs in case.
  if (path.empty() || exists(as_given)) return as_given;
  // At the start of each round this is empty or ends in "/", so the next component can be appended
  // directly.
  std::string resolved;
  std::size_t start = 0;
  if (path[0] == '/') {
    resolved = "/";
    start = 1;
  }
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // Doubled or final slashes give empty parts, which are skipped: "a//b" is walked like "a/b".
    if (!part.empty()) {
      std::string candidate = resolved + cp437NameToUtf8(part);
      if (!exists(candidate)) {
        const std::string dir = resolved.empty() ? "." : resolved;
        std::string match = findIgnoringCase(dir, part);
        const std::string dos_part = withoutFinalDot(part);
        if (match.empty() && dos_part != part) {
          match = exists(resolved + cp437NameToUtf8(dos_part)) ? cp437NameToUtf8(dos_part)
                                                                : findIgnoringCase(dir, dos_part);
        }
        // What does not exist yet keeps the name as given.
        if (match.empty()) return resolved + cp437NameToUtf8(path.substr(start));
        candidate = resolved + match;
      }
      resolved = candidate;
      if (slash != std::string::npos) resolved += '/';
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return resolved;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::string DosServices::currentDirectory() const {
  char buffer[PATH_MAX];
  // getcwd fails when, for instance, the directory has been removed; the caller still gets a whole
  // path.
  if (::getcwd(buffer, sizeof buffer) == nullptr) return "/";
  return buffer;
}

int DosServices::changeDirectory(const std::string& path) {
  // An empty name is a success that moves nowhere.
  if (path.empty()) return 0;
  if (::chdir(resolveName(path).c_str()) == 0) return 0;
  return errno == EACCES ? 5 : 3;
}

std::string DosServices::resolveName(const std::string& path) const { return resolveShownName(path); }

std::string DosServices::homeDirectory() {
  // An empty HOME counts as unset and falls through to the password database.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  const passwd* user = ::getpwuid(::getuid());
  if (user == nullptr || user->pw_dir == nullptr) return {};
  return user->pw_dir;
}

namespace {

// Tarvik's folder under the XDG base directory `variable` names, or under
// `fallback` in the home directory when it is unset or not absolute.
std::string xdgDirectory(const char* variable, std::string_view fallback) {
  if (const char* base = std::getenv(variable); base != nullptr && base[0] == '/') {
    return std::string(base) + "/tarvik";
  }
  std::string home = DosServices::homeDirectory();
  // A relative home would make the result depend on the current directory, so it counts as none.
  if (home.empty() || home[0] != '/') return {};
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  // For the root directory the prefix becomes empty, which gives "/.config/tarvik" and not
  // "//.config/tarvik".
  if (home == "/") home.clear();
  return home + std::string(fallback) + "/tarvik";
}

}  // namespace

std::string DosServices::configDirectory() { return xdgDirectory("XDG_CONFIG_HOME", "/.config"); }

std::string DosServices::stateDirectory() { return xdgDirectory("XDG_STATE_HOME", "/.local/state"); }

std::string DosServices::settingsFile(const std::string& name) const {
  const std::string here = resolveName(name);
  // A name with a directory of its own is looked for there only.
  const std::string directory = name.find('/') == std::string::npos ? configDirectory() : std::string();
  if (isRegularFile(here) || directory.empty()) return here;
  const std::string as_given = directory + "/" + cp437NameToUtf8(name);
  // The exact name is preferred; otherwise any case matches, and with no match the exact name is
  // returned as the place to create the file.
  if (exists(as_given)) return as_given;
  const std::string match = findIgnoringCase(directory, name);
  return match.empty() ? as_given : directory + "/" + match;
}

bool DosServices::makeDirectories(const std::string& path) {
  // The search starts at 1 to step over a leading "/". For "/a/b" the rounds make "/a" and then
  // "/a/b"; the last round is the one where no slash is left.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    // EEXIST also comes back when a plain file has the name, which is why the last round still
    // checks for a directory.
    if (!part.empty() && part.back() != '/' && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return isDirectory(path);
  }
}

bool DosServices::readFileStart(const std::string& path, std::size_t max_bytes, std::string& bytes) {
  bytes.clear();
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer. The type is then checked on
  // the open descriptor, so the file tested is the file read.
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat st{};
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  bytes.resize(max_bytes);
  std::size_t got = 0;
  while (got < max_bytes) {
    const ssize_t n = ::read(fd.get(), bytes.data() + got, max_bytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // A file shorter than the limit ends the loop early; this cuts off the unused zero bytes.
  bytes.resize(got);
  return true;
}

std::string DosServices::danglingLinkTarget(const std::string& path) {
  struct stat st{};
  // lstat looks at the link itself while exists follows it, so passing both tests means the link
  // is there and its target is not.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || exists(path)) return {};
  std::string target(PATH_MAX, '\0');
  const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
  if (length <= 0) return {};
  // readlink adds no terminator, so the returned length alone marks the end.
  target.resize(static_cast<std::size_t>(length));
  return target;
}

bool DosServices::wildcardMatch(std::string_view pattern, std::string_view name) {
  // DOS matches the name and the extension separately: "*" runs to the end
  // of its part, "?" takes one character or none at the end of a part.
  auto split = [](std::string_view s, std::string_view& base, std::string_view& ext) {
    const std::size_t dot = s.rfind('.');
    base = dot == std::string_view::npos ? s : s.substr(0, dot);
    ext = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
  };
  auto matchPart = [](std::string_view p, std::string_view n) {
    std::size_t i = 0;
    for (std::size_t k = 0; k < p.size(); ++k) {
      if (p[k] == '*') return true;
      if (p[k] == '?') {
        // At the end of the part "?" takes nothing, so "A?.*" matches both "AB.SNG" and "A.SNG".
        if (i < n.size()) ++i;
        continue;
      }
      if (i >= n.size() || fold(p[k]) != fold(n[i])) return false;
      ++i;
    }
    return i == n.size();
  };
  // Without this a lone "*" would have an empty extension pattern and match only names without an
  // extension.
  if (pattern == "*" || pattern == "*.*") return true;
  std::string_view pb, pe, nb, ne;
  split(pattern, pb, pe);
  split(name, nb, ne);
  return matchPart(pb, nb) && matchPart(pe, ne);
}

bool DosServices::findFirst(const std::string& pattern, std::string& found) {
  // A new search drops whatever was left of the one before.
  matches_.clear();
  next_match_ = 0;
  const std::size_t name_start = fileNameStart(pattern);
  const std::string dir = pattern.substr(0, name_start);
  const std::string name_pattern = pattern.substr(name_start);
  const std::string real_dir = dir.empty() ? "" : resolveName(dir);
  for (const std::string& name : listDirectory(real_dir.empty() ? "." : real_dir)) {
    if (name.empty() || name[0] == '.') continue;
    const std::string shown = utf8NameToCp437(name);
    if (!wildcardMatch(name_pattern, shown)) continue;
    // real_dir keeps the final slash of the pattern's directory part, so the name can be appended
    // as it is.
    if (!isRegularFile(real_dir + name)) continue;
    matches_.push_back(dir + shown);
  }
  // In the order a reader looks for a name: "apple" and "Banana" before
  // "cherry", whatever their case; names that differ only in case keep one
  // order.
  std::sort(matches_.begin(), matches_.end(), [](const std::string& a, const std::string& b) {
    const auto folded_less = [](char x, char y) {
      // Compared unsigned, because characters from 128 up would sort before the letters where char
      // is signed.
      return static_cast<std::uint8_t>(fold(x)) < static_cast<std::uint8_t>(fold(y));
    };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), folded_less)) return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), folded_less)) return false;
    return a < b;
  });
  return findNext(found);
}

bool DosServices::findNext(std::string& found) {
  if (next_match_ >= matches_.size()) return false;
  found = matches_[next_match_++];
  return true;
}

bool CommandLine::isPathArgument(const std::string& argument) {
  if (argument.size() < 2) return false;
  if (argument[0] == '/') {
    // "/home/..." is a path; "/P" or "/O+" is not.
    return isDirectory(resolveShownName(argument.substr(0, argument.find('/', 1))));
  }
  if (startsWith(argument, "./") || startsWith(argument, "../") || startsWith(argument, "~/")) return true;
  const std::size_t name_start = fileNameStart(argument);
  // name_start - 1 leaves out the slash: "songs/Pop.sng" tests "songs". A name without a directory
  // part is not taken for a path.
  return name_start > 1 && isDirectory(resolveShownName(argument.substr(0, name_start - 1)));
}

CommandLine CommandLine::parse(int argc, const char* const* argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string given = argv[i];
    if (given == "--help") {
      line.help = true;
      continue;
    }
    if (given == "--version") {
      line.version = true;
      continue;
    }
    // DOS handed the program code page 437; the shell hands it UTF-8.
    std::string argument = utf8NameToCp437(given);
    // A lone "-" is left as it is.
    const bool dashed = argument.size() > 1 && argument[0] == '-';
    if (dashed) argument[0] = '/';
    line.arguments.push_back(argument);
    // An argument typed with a dash goes into the tail even if its "/" form looks like a path.
    // With a directory "songs", the arguments "songs/Pop.sng -p" give both entries in the list but
    // only "/p" in the tail.
    if (!dashed && isPathArgument(argument)) continue;
    if (!line.tail.empty()) line.tail += ' ';
    line.tail += argument;
  }
  return line;
}

}  // namespace tarvik

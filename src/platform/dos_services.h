#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// The DOS services the program calls directly (interrupt 21h), on Linux.
// Directories are whole Linux paths; names are matched case-insensitively,
// as DOS did, but created as given.
class DosServices {
 public:
  // Function 30h: the program stands on DOS 3.30.
  static constexpr int kMajorVersion = 3;

  // The current directory, a whole path (19h and 47h together).
  std::string currentDirectory() const;
  // 3Bh: 0 on success, 3 path not found, 5 access denied.
  int changeDirectory(const std::string& path);

  // The existing file or directory whose name matches `path` without regard
  // to case, component by component; `path` itself when it exists as given
  // or when nothing matches.
  std::string resolveName(const std::string& path) const;

  // 4Eh and 4Fh: regular files matching a DOS wildcard pattern ("*.SNG",
  // "SONGS/A?.*") case-insensitively, no names starting with ".", sorted by
  // name. Returns directory part + name as the directory holds it.
  bool findFirst(const std::string& pattern, std::string& found);
  bool findNext(std::string& found);

  // Whether `pattern` (a file name, no directory) matches `name` the DOS
  // way, without regard to case.
  static bool wildcardMatch(std::string_view pattern, std::string_view name);

 private:
  std::vector<std::string> matches_;
  std::size_t next_match_ = 0;
};

// The program's arguments as DOS would hand them over.
struct CommandLine {
  // The arguments, "-x" read as "/x"; "--help" and "--version" removed.
  std::vector<std::string> arguments;
  // The command tail: the arguments joined by single blanks, leaving out
  // those that start with "/" but name a path (their first component is an
  // existing directory, like "/home/...").
  std::string tail;
  bool help = false;
  bool version = false;

  static CommandLine parse(int argc, const char* const* argv);
  static bool isPathArgument(const std::string& argument);
};

}  // namespace tarvik

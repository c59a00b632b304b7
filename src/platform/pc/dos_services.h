#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// The DOS services the program calls directly (interrupt 21h), on Linux.
// Directories are whole Linux paths; names are matched case-insensitively,
// as DOS did, but created as given. The program's names are code page 437,
// as the screen shows them; on the disk they are UTF-8.
class DosServices {
 public:
  // Function 30h: the program stands on DOS 3.30.
  static constexpr int kMajorVersion = 3;

  // The current directory, a whole path (19h and 47h together).
  std::string currentDirectory() const;
  // 3Bh: 0 on success, 3 path not found, 5 access denied.
  int changeDirectory(const std::string& path);

  // The on-disk path of the name `path` (code page 437): component by
  // component, the existing entry that the screen shows as that name
  // without regard to case; from the first component that matches nothing
  // on, the name as given. So a new file made with the result is created
  // in the existing directories under the name as shown. A leading "~" is
  // the home directory; a final "." (DOS's "no extension") also finds the
  // file without it.
  std::string resolveName(const std::string& path) const;

  // 3Dh and 3Fh for a file the program only looks into: at most
  // `max_bytes` from the start of the file at `path` (an on-disk path). Only
  // a regular file is read, and opening never blocks: a FIFO, a device or a
  // directory is no file, as a missing one is. False then, `bytes` empty.
  static bool readFileStart(const std::string& path, std::size_t max_bytes, std::string& bytes);

  // The user's home directory ($HOME, else the password database's), as
  // on the disk; empty when there is none.
  static std::string homeDirectory();
  // Where the user's settings live when the current directory has none:
  // $XDG_CONFIG_HOME/tarvik, or ~/.config/tarvik when that is unset or not
  // an absolute path (as the XDG rules say). An on-disk path; empty without
  // a home directory.
  static std::string configDirectory();
  // Where the program keeps what it records for the user (the audio log):
  // $XDG_STATE_HOME/tarvik, or ~/.local/state/tarvik; empty without a home
  // directory.
  static std::string stateDirectory();
  // The on-disk path of the settings file `name` (TARVIK.INI, TARVIK.CLR):
  // the current directory's when a regular file of that name is there,
  // else the one in configDirectory (matched without regard to case),
  // whether or not it exists yet; the current directory's without a home
  // or when `name` has a directory part.
  std::string settingsFile(const std::string& name) const;
  // 39h for a whole path: every missing directory of `path` (on-disk) is
  // created, private to the user as the XDG rules ask. False when one
  // cannot be.
  static bool makeDirectories(const std::string& path);

  // When `path` is a symbolic link whose target does not exist, that
  // target as the link holds it; empty otherwise. Such a name is neither a
  // file to open nor free for a new one.
  static std::string danglingLinkTarget(const std::string& path);

  // 4Eh and 4Fh: regular files matching a DOS wildcard pattern ("*.SNG",
  // "SONGS/A?.*") case-insensitively, no names starting with ".", sorted by
  // name. Returns the pattern's directory part + the name as the screen
  // shows it (resolveName finds the file again).
  bool findFirst(const std::string& pattern, std::string& found);
  bool findNext(std::string& found);

  // Whether `pattern` (a file name, no directory) matches `name` the DOS
  // way, without regard to case.
  static bool wildcardMatch(std::string_view pattern, std::string_view name);

 private:
  std::vector<std::string> matches_;
  std::size_t next_match_ = 0;
};

// The program's arguments as DOS would hand them over, in code page 437.
struct CommandLine {
  // The arguments, "-x" read as "/x"; "--help" and "--version" removed.
  std::vector<std::string> arguments;
  // The command tail, where the Qualifiers are read: the arguments joined
  // by single blanks, leaving out those that are paths, so that a "/"
  // inside a file name is never taken for a Qualifier.
  std::string tail;
  bool help = false;
  bool version = false;

  static CommandLine parse(int argc, const char* const* argv);
  // A file name whole: it starts with "/" and its first component is an
  // existing directory ("/home/..."), or it starts with "./", "../" or
  // "~/", or its directory part (up to the last "/") names an existing
  // directory ("songs/Pop.sng").
  static bool isPathArgument(const std::string& argument);
};

}  // namespace tarvik

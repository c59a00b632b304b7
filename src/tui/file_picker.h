#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

class AllocationHook;
class AreaAttributes;
class Dialogs;
class DosServices;
class ListBrowser;

// The list of the files a wildcard name matches, from which the user picks
// one: the only place where the program reads a directory.
class FilePickers {
 public:
  static constexpr std::string_view kNotFound = "File not found: ";
  static constexpr std::string_view kKeyHelp = "Esc=Cancel  Enter=Select";

  FilePickers(ListBrowser& browser, Dialogs& dialogs, DosServices& dos, const AreaAttributes& colors,
              AllocationHook& allocation);
  FilePickers(const FilePickers&) = delete;
  FilePickers& operator=(const FilePickers&) = delete;

  // `pattern` is a file name with wildcards, "/" between directories; when
  // its name has no extension, `default_extension` is appended to it first.
  // The result is the chosen file: the pattern's directory part followed by
  // the name as listed, with a final "." when the whole has none (DOS's
  // form of "no extension"). None when nothing matches (told in an Alert
  // Box), after Esc, or when memory is short.
  std::optional<std::string> FilePicker(std::string& pattern, std::string_view default_extension);

 private:
  ListBrowser& browser_;
  Dialogs& dialogs_;
  DosServices& dos_;
  const AreaAttributes& colors_;
  AllocationHook& allocation_;
};

}  // namespace tarvik

#pragma once

// The help page sources: NN.txt files of a header (title, column, "---")
// and the page's screen lines. The packer and the tests read them the same way.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::helpack {

inline constexpr std::size_t kMaxTitleLength = 30;

struct PageSource {
  int topic = 0;
  std::string title;
  int column = 0;
  // Code page 437 bytes, trailing blanks stripped; trailing empty lines dropped.
  std::vector<std::string> lines;
};

// Where a source is wrong; printed as "file:line: message".
struct SourceError {
  std::string file;
  int line = 0;
  std::string message;
};
std::string toString(const SourceError& error);

// The topic a file name such as "61.txt" stands for; none for any other name.
std::optional<int> topicOfFileName(std::string_view name);

struct ParsedPage {
  std::optional<PageSource> page;  // none when there are errors
  std::vector<SourceError> errors;
};
// `file` names the source in the errors; `text` is its UTF-8 content.
ParsedPage parsePageSource(const std::string& file, int topic, std::string_view text);

struct PageDirectory {
  std::vector<PageSource> pages;  // in topic order
  std::vector<SourceError> errors;
};
// Every NN.txt in `dir`; other files are not pages and are left alone.
PageDirectory readPageDirectory(const std::filesystem::path& dir);

}  // namespace tarvik::helpack

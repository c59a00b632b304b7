/*
 * Reads the numbered text files of a directory into PageSource records, or into errors that carry
 * file and line. readPageDirectory picks and sorts the files, then has a Parser check the three
 * header lines of each and convert the rest to code page 437. A problem does not stop the reading:
 * errors pile up across lines and files, so one run shows them together. A page is returned only
 * when its own file had no errors, so pages and errors can come back side by side and the caller
 * must look at both.
 */
#include "page_source.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "help/help_pages.h"
#include "platform/ascii.h"
#include "platform/cp437.h"

namespace tarvik::helpack {
namespace {

// The drawing characters as the sources write them: the UTF-8 form of the
// code page glyph the screen will show.
struct SourceCharacter {
  std::string utf8;
  std::uint8_t code;
};

std::vector<SourceCharacter> makeSourceCharacters() {
  std::vector<SourceCharacter> characters;
  for (int code = 0x80; code <= 0xFF; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    if (isHelpDrawingCharacter(byte)) characters.push_back({cp437NameToUtf8(std::string(1, static_cast<char>(byte))), byte});
  }
  return characters;
}

const std::vector<SourceCharacter>& sourceCharacters() {
  static const std::vector<SourceCharacter> characters = makeSourceCharacters();
  return characters;
}

std::string allowedCharactersText() {
  std::string text = "printable ASCII and";
  for (const auto& character : sourceCharacters()) text += " " + character.utf8;
  return text;
}

// Bytes from 0x80 up fail whether char is signed (negative) or unsigned (above 0x7E). Tabs and
// carriage returns fail too, so a file with CRLF line ends is reported as an error.
bool isPrintableAscii(char ch) { return ch >= 0x20 && ch <= 0x7E; }

std::string_view stripTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string_view trimBlanks(std::string_view text) {
  text = stripTrailingBlanks(text);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// A final newline adds no empty line: "a\n" gives one line, "a\n\nb" three. The results view the
// given text.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// A source line in code page 437, or the message saying what is wrong.
struct Converted {
  std::string bytes;
  std::string error;
};

Converted toCodePage(std::string_view text) {
  Converted converted;
  std::size_t at = 0;
  while (at < text.size()) {
    if (isPrintableAscii(text[at])) {
      converted.bytes += text[at++];
      continue;
    }
    const auto& characters = sourceCharacters();
    const auto match = std::find_if(characters.begin(), characters.end(),
                                    [&](const SourceCharacter& ch) { return text.substr(at).starts_with(ch.utf8); });
    if (match == characters.end()) {
      // Counts converted characters, not UTF-8 bytes: a tab after two drawing characters is
      // reported as character 3.
      converted.error = "character " + std::to_string(converted.bytes.size() + 1) +
                        " is not allowed (only " + allowedCharactersText() + ")";
      return converted;
    }
    converted.bytes += static_cast<char>(match->code);
    at += match->utf8.size();
  }
  return converted;
}

// The value of a "key: value" header line, or none when the key is not there.
std::optional<std::string_view> headerValue(std::string_view line, std::string_view key) {
  // The colon must follow the key directly. When the line ends with the key, substr at the very
  // end gives an empty view rather than throwing.
  if (!line.starts_with(key) || line.substr(key.size(), 1) != ":") return std::nullopt;
  return trimBlanks(line.substr(key.size() + 1));
}

// Holds the state for one file and is good for one run(), which moves the page and errors out. It
// keeps a reference to the file name and views into the text, so both must outlive it.
class Parser {
 public:
  Parser(const std::string& file, int topic, std::string_view text) : file_(file), lines_(splitLines(text)) {
    page_.topic = topic;
  }

  // The column is read before the body because readLine adds it to each line's width. A bad column
  // leaves it at 0, and the lines are still checked against that.
  ParsedPage run() {
    readTitle();
    readColumn();
    readSeparator();
    for (std::size_t index = kHeaderLines; index < lines_.size(); ++index) readLine(index);
    while (!page_.lines.empty() && page_.lines.back().empty()) page_.lines.pop_back();
    ParsedPage parsed;
    parsed.errors = std::move(errors_);
    if (parsed.errors.empty()) parsed.page = std::move(page_);
    return parsed;
  }

 private:
  static constexpr std::size_t kHeaderLines = 3;

  // Gives an empty view past the end, so an empty file yields three header errors instead of an
  // out-of-range read.
  std::string_view line(std::size_t index) const { return index < lines_.size() ? lines_[index] : std::string_view{}; }
  void fail(std::size_t index, std::string message) {
    errors_.push_back({file_, static_cast<int>(index) + 1, std::move(message)});
  }

  void readTitle() {
    const auto title = headerValue(line(0), "title");
    if (!title) return fail(0, "expected \"title: <the page title>\"");
    if (title->empty()) return fail(0, "the title is empty");
    if (!std::all_of(title->begin(), title->end(), isPrintableAscii)) return fail(0, "the title must be printable ASCII");
    if (title->size() > kMaxTitleLength) {
      return fail(0, "the title has " + std::to_string(title->size()) + " characters, more than " +
                         std::to_string(kMaxTitleLength));
    }
    page_.title = std::string(*title);
  }

  void readColumn() {
    const auto value = headerValue(line(1), "column");
    if (!value) return fail(1, "expected \"column: <0-79>\"");
    int column = -1;
    const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), column);
    // The end check rejects trailing text such as "12x"; an empty value fails in from_chars
    // itself.
    if (error != std::errc{} || end != value->data() + value->size() || column < 0 ||
        column >= static_cast<int>(kHelpLineWidth)) {
      return fail(1, "the column must be a number from 0 to 79");
    }
    page_.column = column;
  }

  void readSeparator() {
    if (stripTrailingBlanks(line(2)) != "---") fail(2, "expected \"---\" after the header");
  }

  void readLine(std::size_t index) {
    const Converted converted = toCodePage(stripTrailingBlanks(lines_[index]));
    if (!converted.error.empty()) return fail(index, converted.error);
    // After conversion one byte is one screen cell, so the size is the width; column 5 with 75
    // characters reaches exactly 80.
    const std::size_t width = static_cast<std::size_t>(page_.column) + converted.bytes.size();
    if (width > kHelpLineWidth) {
      return fail(index, "the line is too wide: column " + std::to_string(page_.column) + " + " +
                             std::to_string(converted.bytes.size()) + " characters reaches " +
                             std::to_string(width) + ", more than " + std::to_string(kHelpLineWidth));
    }
    page_.lines.push_back(converted.bytes);
  }

  const std::string& file_;
  std::vector<std::string_view> lines_;
  PageSource page_;
  std::vector<SourceError> errors_;
};

}  // namespace

std::string toString(const SourceError& error) {
  return error.file + ":" + std::to_string(error.line) + ": " + error.message;
}

// "05.txt" gives 5, while "5.txt" and "123.txt" give none. The size test comes first, which keeps
// the digit indexing in range.
std::optional<int> topicOfFileName(std::string_view name) {
  if (name.size() != 6 || !name.ends_with(".txt")) return std::nullopt;
  if (!ascii::isDigit(name[0]) || !ascii::isDigit(name[1])) return std::nullopt;
  return (name[0] - '0') * 10 + (name[1] - '0');
}

ParsedPage parsePageSource(const std::string& file, int topic, std::string_view text) {
  return Parser(file, topic, text).run();
}

PageDirectory readPageDirectory(const std::filesystem::path& dir) {
  PageDirectory directory;
  std::error_code error;
  // No directory is no pages: the program is built with an empty manual.
  if (!std::filesystem::exists(dir, error)) return directory;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    if (entry.is_regular_file() && topicOfFileName(entry.path().filename().string())) files.push_back(entry.path());
  }
  if (error) {
    directory.errors.push_back({dir.string(), 0, "cannot read the directory: " + error.message()});
    return directory;
  }
  // Directory order is unspecified; with two-digit names, sorting the paths sorts by topic and
  // keeps the packed output repeatable.
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Tests the input stream, not the string stream: inserting an empty buffer sets the fail bit
    // on text only, so an empty file still reaches the parser, which reports its missing header.
    if (!in) {
      directory.errors.push_back({path.string(), 0, "cannot read the file"});
      continue;
    }
    ParsedPage parsed = parsePageSource(path.string(), *topicOfFileName(path.filename().string()), text.str());
    directory.errors.insert(directory.errors.end(), parsed.errors.begin(), parsed.errors.end());
    if (parsed.page) directory.pages.push_back(std::move(*parsed.page));
  }
  return directory;
}

}  // namespace tarvik::helpack

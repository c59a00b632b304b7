/*
 * Unpacks pages of the manual: a topic number becomes an offset into the packed data, and title,
 * column and text lines are found by position from there. A page is a title, a NUL, one column
 * byte and then NUL-ended lines, closed by an empty one. To read it, take HelpPage, then
 * firstLine, then call ExpandHelpLine with each offset it returns until pageEnd is true.
 */
#include "help/help_pages.h"

#include <algorithm>
#include <array>

namespace tarvik {
namespace {

constexpr std::uint8_t kFirstCode = 0x80;
constexpr std::uint8_t kLastCode = 0xFD;
constexpr int kNoWord = -1;

// Numbers the codes in byte order, leaving out the drawing characters: 0xAA gets 42, 0xAB none,
// 0xAC 43.
constexpr std::array<int, 256> makeCodeIndexes() {
  std::array<int, 256> indexes{};
  indexes.fill(kNoWord);
  int next = 0;
  for (int byte = kFirstCode; byte <= kLastCode; ++byte) {
    if (!isHelpDrawingCharacter(static_cast<std::uint8_t>(byte))) indexes[byte] = next++;
  }
  return indexes;
}

constexpr std::array<int, 256> kCodeIndexes = makeCodeIndexes();

constexpr std::array<std::uint8_t, kHelpDictionarySize> makeCodes() {
  std::array<std::uint8_t, kHelpDictionarySize> codes{};
  for (int byte = 0; byte < 256; ++byte) {
    if (kCodeIndexes[byte] != kNoWord) codes[kCodeIndexes[byte]] = static_cast<std::uint8_t>(byte);
  }
  return codes;
}

constexpr std::array<std::uint8_t, kHelpDictionarySize> kCodes = makeCodes();
// The range holds 126 bytes, 7 of them drawing characters, which leaves the 119 dictionary words.
static_assert(kCodes.back() == kLastCode, "every byte from 0x80 to 0xFD but the drawing characters is a code");

void appendCut(std::string& out, std::string_view text) {
  // The inner min keeps the subtraction from wrapping below zero; with 75 characters in out, 5
  // more fit.
  out.append(text.substr(0, kHelpLineWidth - std::min(out.size(), kHelpLineWidth)));
}

}  // namespace

std::optional<std::size_t> helpDictionaryIndex(std::uint8_t byte) {
  if (kCodeIndexes[byte] == kNoWord) return std::nullopt;
  return static_cast<std::size_t>(kCodeIndexes[byte]);
}

std::uint8_t helpDictionaryCode(std::size_t index) { return kCodes.at(index); }

std::size_t expandPackedLine(std::span<const std::uint8_t> bytes, std::span<const std::string_view> dictionary,
                             std::string& out) {
  out.clear();
  std::size_t at = 0;
  // A full line does not end the loop: the rest is still consumed, so the returned offset lies
  // past the NUL.
  while (at < bytes.size()) {
    const std::uint8_t byte = bytes[at++];
    if (byte == 0) break;
    if (byte == kHelpBlankRun) {
      // A run code cut off by the end of the data has no count: nothing to add.
      if (at == bytes.size()) break;
      // The count is consumed here, so a count of 0 is not mistaken for the end of the line.
      const std::size_t blanks = bytes[at++];
      appendCut(out, std::string(std::min(blanks, kHelpLineWidth), ' '));
    } else if (const auto index = helpDictionaryIndex(byte)) {
      if (*index < dictionary.size()) appendCut(out, dictionary[*index]);
    } else {
      appendCut(out, std::string_view(reinterpret_cast<const char*>(&byte), 1));
    }
  }
  return at;
}

HelpPages::HelpPages(const PackedHelp& packed) : packed_(packed) {}

std::optional<std::size_t> HelpPages::HelpPage(int topic) const {
  if (topic < 0 || topic >= kHelpTopicCount || static_cast<std::size_t>(topic) >= packed_.topic_starts.size()) {
    return std::nullopt;
  }
  const std::int32_t start = packed_.topic_starts[static_cast<std::size_t>(topic)];
  if (start < 0 || static_cast<std::size_t>(start) >= packed_.data.size()) return std::nullopt;
  return static_cast<std::size_t>(start);
}

// Without a NUL this gives data.size(), so the callers' sums land past the data and their own
// checks catch them.
std::size_t HelpPages::titleEnd(std::size_t page) const {
  const auto& data = packed_.data;
  if (page >= data.size()) return data.size();
  const auto nul = std::find(data.begin() + static_cast<std::ptrdiff_t>(page), data.end(), std::uint8_t{0});
  return static_cast<std::size_t>(nul - data.begin());
}

std::string_view HelpPages::pageTitle(std::size_t page) const {
  const std::size_t end = titleEnd(page);
  if (page >= end) return {};
  return {reinterpret_cast<const char*>(packed_.data.data() + page), end - page};
}

int HelpPages::pageColumn(std::size_t page) const {
  const std::size_t at = titleEnd(page) + 1;
  if (at >= packed_.data.size()) return 0;
  // A damaged column still leaves the line on the screen.
  return std::min<int>(packed_.data[at], static_cast<int>(kHelpLineWidth) - 1);
}

std::size_t HelpPages::firstLine(std::size_t page) const {
  // For a title ending at 104 the column byte is at 105 and the first line at 106.
  return std::min(titleEnd(page) + 2, packed_.data.size());
}

// Only a line whose first byte is NUL ends the page; a blank line inside it needs at least one
// other byte, such as a blank run.
bool HelpPages::pageEnd(std::size_t line) const { return line >= packed_.data.size() || packed_.data[line] == 0; }

std::size_t HelpPages::ExpandHelpLine(std::size_t line, std::string& out) const {
  if (line >= packed_.data.size()) {
    // Clearing keeps the text of an earlier line from showing again.
    out.clear();
    return packed_.data.size();
  }
  return line + expandPackedLine(packed_.data.subspan(line), packed_.dictionary, out);
}

const PackedHelp& HelpPages::packed() const { return packed_; }

}  // namespace tarvik

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvik {

// The packed manual as the program carries it.
struct PackedHelp {
  std::span<const std::uint8_t> data;            // the pages back to back
  std::span<const std::int32_t> topic_starts;    // kHelpTopicCount entries: a page's offset in data, or -1
  std::span<const std::string_view> dictionary;  // 119 words in the order of their codes
};
inline constexpr int kHelpTopicCount = 100;
inline constexpr std::size_t kHelpLineWidth = 80;
inline constexpr std::size_t kHelpDictionarySize = 119;
// 0xFF n stands for n blanks.
inline constexpr std::uint8_t kHelpBlankRun = 0xFF;

// The line and block characters a packed line carries as themselves;
// every other byte from 0x80 to 0xFD is a dictionary code.
inline constexpr bool isHelpDrawingCharacter(std::uint8_t byte) {
  switch (byte) {
    case 0xAB: case 0xB3: case 0xC0: case 0xC4: case 0xDB: case 0xDC: case 0xDF: case 0xFE:
      return true;
    default:
      return false;
  }
}
// The dictionary index a byte stands for, or none.
std::optional<std::size_t> helpDictionaryIndex(std::uint8_t byte);
// The byte that stands for dictionary word `index` (below kHelpDictionarySize).
std::uint8_t helpDictionaryCode(std::size_t index);

// The pages built into the program (generated at build time).
const PackedHelp& builtInHelp();

// Reads pages out of packed help. Offsets are into PackedHelp::data; every read is bounds-checked, so
// damaged data can only give short or empty text, never a read outside the data.
class HelpPages {
 public:
  explicit HelpPages(const PackedHelp& packed = builtInHelp());
  // The offset of the topic's page; none for a topic without one (or outside 0-99).
  std::optional<std::size_t> HelpPage(int topic) const;
  std::string_view pageTitle(std::size_t page) const;
  int pageColumn(std::size_t page) const;
  std::size_t firstLine(std::size_t page) const;
  // True when the line at this offset is the page's end (an empty line) or past the data.
  bool pageEnd(std::size_t line) const;
  // Expands the packed line at `line` into `out` (at most 80 characters); returns the offset after its NUL.
  std::size_t ExpandHelpLine(std::size_t line, std::string& out) const;
  const PackedHelp& packed() const;

 private:
  std::size_t titleEnd(std::size_t page) const;

  PackedHelp packed_;
};

// The unpacker alone, over any bytes (also for the fuzz target that will come): expands up to the first
// NUL or the end of `bytes`; returns the bytes consumed, the NUL included.
std::size_t expandPackedLine(std::span<const std::uint8_t> bytes, std::span<const std::string_view> dictionary,
                             std::string& out);

}  // namespace tarvik

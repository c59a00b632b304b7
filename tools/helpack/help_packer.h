#pragma once

// Packs help page sources into the form the program carries: a dictionary of
// the words that save the most bytes, blank runs and the pages back to back.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "help/help_pages.h"
#include "page_source.h"

namespace tarvik::helpack {

// kHelpDictionarySize words in the order of their codes; an empty word marks
// a code no word was worth.
using Dictionary = std::vector<std::string>;

// The words (whole words, with or without the blank before them) whose codes
// save the most bytes over the pages, each saving more than it costs to store.
Dictionary chooseDictionary(const std::vector<PageSource>& pages);

// One screen line in packed bytes, without its NUL.
std::vector<std::uint8_t> packLine(std::string_view line, const Dictionary& dictionary);

struct PackedPages {
  Dictionary dictionary;
  std::vector<std::uint8_t> data;
  std::array<std::int32_t, kHelpTopicCount> topic_starts{};
  std::size_t plain_size = 0;  // the same pages with every character as itself
};
PackedPages packPages(const std::vector<PageSource>& pages);

// A view of packed pages for HelpPages; `views` keeps the dictionary's views.
PackedHelp viewOf(const PackedPages& packed, std::vector<std::string_view>& views);

// The C++ source that builds the packed pages into the program.
std::string generateSource(const PackedPages& packed);

}  // namespace tarvik::helpack

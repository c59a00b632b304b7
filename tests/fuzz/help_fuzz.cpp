// The help unpacker over any bytes: one packed line alone, and whole pages
// through HelpPages over packed help made of the input. The input is a
// topic count k, a dictionary size, k topic offsets (two bytes each, 0xFFFF
// for none) and then the data.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_rig.h"
#include "help/help_pages.h"

namespace {

void checkLine(const std::string& line) {
  if (line.size() > tarvik::kHelpLineWidth) tarvik::fuzz::finding("a help line wider than the screen");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  const std::span<const std::string_view> words = tarvik::builtInHelp().dictionary;

  std::string line;
  const std::size_t used = tarvik::expandPackedLine(input, words, line);
  if (used > size) tarvik::fuzz::finding("the unpacker consumed more than it was given");
  checkLine(line);

  std::size_t at = 0;
  const auto take = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
  const int topics = take() % (tarvik::kHelpTopicCount + 1);
  const std::size_t dictionary_size = take() % (tarvik::kHelpDictionarySize + 1);
  std::vector<std::int32_t> starts(tarvik::kHelpTopicCount, -1);
  for (int t = 0; t < topics; ++t) {
    const int offset = take() | take() << 8;
    starts[static_cast<std::size_t>(t)] = offset == 0xFFFF ? -1 : offset;
  }
  const tarvik::PackedHelp packed{input.subspan(at), starts, words.first(dictionary_size)};
  const tarvik::HelpPages pages(packed);

  for (int topic = -1; topic <= tarvik::kHelpTopicCount; ++topic) {
    const std::optional<std::size_t> page = pages.HelpPage(topic);
    if (!page) continue;
    if (*page >= packed.data.size()) tarvik::fuzz::finding("a page outside the data");
    (void)pages.pageTitle(*page);
    const int column = pages.pageColumn(*page);
    if (column < 0 || column >= static_cast<int>(tarvik::kHelpLineWidth)) tarvik::fuzz::finding("a column off screen");
    for (std::size_t l = pages.firstLine(*page); !pages.pageEnd(l);) {
      const std::size_t next = pages.ExpandHelpLine(l, line);
      if (next <= l || next > packed.data.size()) tarvik::fuzz::finding("a help line that does not move on");
      checkLine(line);
      l = next;
    }
  }
  return 0;
}

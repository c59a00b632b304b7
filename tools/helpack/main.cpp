// helpack: packs the help page sources into a C++ source the program is built with.
//   helpack [--stats] PAGES_DIR OUTPUT
// Errors in the sources are printed as file:line: message; the exit status is 1.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "help_packer.h"
#include "page_source.h"

namespace {

using namespace tarvik;
using namespace tarvik::helpack;

// Every packed line must expand back to its source line; a packer fault
// stops the build rather than shipping a wrong manual.
bool expandsBack(const PackedPages& packed, const std::vector<PageSource>& pages) {
  std::vector<std::string_view> views;
  const HelpPages reader(viewOf(packed, views));
  std::string line;
  for (const auto& page : pages) {
    const auto start = reader.HelpPage(page.topic);
    if (!start || reader.pageTitle(*start) != page.title || reader.pageColumn(*start) != page.column) return false;
    std::size_t at = reader.firstLine(*start);
    for (const auto& source : page.lines) {
      if (reader.pageEnd(at)) return false;
      at = reader.ExpandHelpLine(at, line);
      if (line != (source.empty() ? " " : source)) return false;
    }
    if (!reader.pageEnd(at)) return false;
  }
  return true;
}

bool writeFile(const std::filesystem::path& path, const std::string& text) {
  // Written aside and renamed, so a failed run leaves no half file behind.
  const std::filesystem::path temporary = path.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return !error;
}

int usage() {
  std::cerr << "usage: helpack [--stats] PAGES_DIR OUTPUT\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  const bool stats = !args.empty() && args.front() == "--stats";
  if (stats) args.erase(args.begin());
  if (args.size() != 2) return usage();

  const PageDirectory directory = readPageDirectory(std::filesystem::path(args[0]));
  for (const auto& error : directory.errors) std::cerr << toString(error) << "\n";
  if (!directory.errors.empty()) return 1;

  const PackedPages packed = packPages(directory.pages);
  if (!expandsBack(packed, directory.pages)) {
    std::cerr << "helpack: the packed pages do not expand back to their sources\n";
    return 2;
  }
  if (!writeFile(std::filesystem::path(args[1]), generateSource(packed))) {
    std::cerr << "helpack: cannot write " << args[1] << "\n";
    return 2;
  }
  if (stats) {
    std::size_t dictionary_bytes = 0;
    for (const auto& word : packed.dictionary) dictionary_bytes += word.empty() ? 0 : word.size() + 1;
    std::cout << directory.pages.size() << " pages: plain " << packed.plain_size << " bytes, packed "
              << packed.data.size() << " bytes + dictionary " << dictionary_bytes << " bytes\n";
  }
  return 0;
}

// The layers build on one another in one order; a folder under src/ that
// includes a folder above it would tie a lower layer to a higher one.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace {

// From the bottom up.
constexpr std::array<std::string_view, 7> kLayers = {"platform", "tui", "colors", "help", "library", "music", "shell"};

// The rank is the position in kLayers, from 0 for platform to 6 for shell, and -1 for a folder
// that is not listed.
int rankOf(std::string_view folder) {
  for (std::size_t i = 0; i < kLayers.size(); ++i) {
    if (kLayers[i] == folder) return static_cast<int>(i);
  }
  return -1;
}

TEST(LayerOrder, EveryFolderUnderSrcIsALayer) {
  const std::filesystem::path src = std::filesystem::path(TARVIK_SOURCE_DIR) / "src";
  for (const auto& entry : std::filesystem::directory_iterator(src)) {
    if (!entry.is_directory()) continue;
    // A new folder under src fails here until it is given a place in kLayers, since the rank
    // comparison below depends on it.
    EXPECT_GE(rankOf(entry.path().filename().string()), 0) << entry.path();
  }
}

TEST(LayerOrder, NoLayerIncludesOneAboveIt) {
  const std::filesystem::path src = std::filesystem::path(TARVIK_SOURCE_DIR) / "src";
  // Captures the folder before the first slash of a quoted include. Includes in angle brackets, or
  // without a folder, do not match and are not counted.
  const std::regex include(R"(^\s*#\s*include\s*"([a-z_]+)/)");
  std::vector<std::string> upward;
  int includes = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const std::string extension = entry.path().extension().string();
    if (extension != ".h" && extension != ".cpp") continue;
    const std::string folder = entry.path().parent_path().filename().string();
    const int rank = rankOf(folder);
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch found;
      if (!std::regex_search(line, found, include)) continue;
      ++includes;
      // Equal ranks pass, so a layer may include itself. A music file (5) that includes a shell
      // header (6) is listed with its file and line number.
      if (rankOf(found[1].str()) > rank) {
        upward.push_back(folder + "/" + entry.path().filename().string() + ":" + std::to_string(number) + " " + line);
      }
    }
  }
  // Without this floor, a wrong source path or a pattern that matches nothing would leave the list
  // empty and the test would pass.
  EXPECT_GT(includes, 100) << "the sources were not found";
  EXPECT_TRUE(upward.empty()) << ::testing::PrintToString(upward);
}

}  // namespace

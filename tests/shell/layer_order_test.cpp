// The layers build on one another in one order; a folder under src/ that
// includes a folder above it would tie a lower layer to a higher one.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// From the bottom up. Folders of one rank are rooms side by side: neither
// includes the other. platform/ itself holds what all three rooms share.
constexpr std::array<std::pair<std::string_view, int>, 10> kLayers = {{
    {"platform", 0},
    {"platform/pc", 1},
    {"platform/terminal", 2},
    {"platform/audio", 2},
    {"tui", 3},
    {"colors", 4},
    {"help", 5},
    {"library", 6},
    {"music", 7},
    {"shell", 8},
}};

int rankOf(std::string_view folder) {
  for (const auto& [name, rank] : kLayers) {
    if (name == folder) return rank;
  }
  return -1;
}

const std::filesystem::path& sourceRoot() {
  static const std::filesystem::path src = std::filesystem::path(TARVIK_SOURCE_DIR) / "src";
  return src;
}

bool isSource(const std::filesystem::path& file) {
  const std::string extension = file.extension().string();
  return extension == ".h" || extension == ".cpp";
}

// A folder as includes name it: "platform/pc".
std::string folderOf(const std::filesystem::path& file) {
  return file.parent_path().lexically_relative(sourceRoot()).generic_string();
}

// Is `from` allowed to include a header of `to`?
bool mayInclude(const std::string& from, const std::string& to) {
  if (from == to) return true;
  const int fromRank = rankOf(from);
  const int toRank = rankOf(to);
  return toRank >= 0 && toRank < fromRank;
}

TEST(LayerOrder, TheRulesSayWhatTheyMean) {
  struct Case {
    const char* from;
    const char* to;
    bool allowed;
  };
  const Case cases[] = {
      {"platform/pc", "platform", true},      {"platform/audio", "platform/pc", true},
      {"platform/terminal", "platform/pc", true}, {"platform/audio", "platform/terminal", false},
      {"platform/terminal", "platform/audio", false}, {"platform/pc", "platform/audio", false},
      {"platform", "platform/pc", false},     {"tui", "platform/terminal", true},
      {"platform/terminal", "tui", false},    {"shell", "music", true},
      {"music", "shell", false},              {"tui", "nowhere", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mayInclude(c.from, c.to), c.allowed) << c.from << " -> " << c.to;
  }
}

TEST(LayerOrder, EveryFolderWithSourcesIsALayer) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(sourceRoot())) {
    if (!entry.is_regular_file() || !isSource(entry.path())) continue;
    EXPECT_GE(rankOf(folderOf(entry.path())), 0) << entry.path();
  }
}

TEST(LayerOrder, NoLayerIncludesOneAboveOrBesideIt) {
  const std::regex include(R"(^\s*#\s*include\s*"([a-z_/]+)/[A-Za-z_0-9]+\.h")");
  std::vector<std::string> upward;
  int includes = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(sourceRoot())) {
    if (!entry.is_regular_file() || !isSource(entry.path())) continue;
    const std::string folder = folderOf(entry.path());
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch found;
      if (!std::regex_search(line, found, include)) continue;
      ++includes;
      if (!mayInclude(folder, found[1].str())) {
        upward.push_back(folder + "/" + entry.path().filename().string() + ":" + std::to_string(number) + " " + line);
      }
    }
  }
  EXPECT_GT(includes, 100) << "the sources were not found";
  EXPECT_TRUE(upward.empty()) << ::testing::PrintToString(upward);
}

}  // namespace

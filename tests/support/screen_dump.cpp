#include "support/screen_dump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "platform/cp437.h"

namespace tarvik::test {
namespace {

constexpr const char* kLegendLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

void appendUtf8(std::ostringstream& out, char32_t ch) {
  if (ch < 0x80) {
    out << static_cast<char>(ch);
  } else if (ch < 0x800) {
    out << static_cast<char>(0xC0 | (ch >> 6)) << static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out << static_cast<char>(0xE0 | (ch >> 12)) << static_cast<char>(0x80 | ((ch >> 6) & 0x3F))
        << static_cast<char>(0x80 | (ch & 0x3F));
  }
}

const char* lookName(CursorLook look) {
  switch (look) {
    case CursorLook::Hidden: return "hidden";
    case CursorLook::Bar: return "bar";
    case CursorLook::Block: return "block";
  }
  return "?";
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A plain line diff: the longest common subsequence, shown with - and +.
std::string lineDiff(const std::string& expected, const std::string& actual) {
  const std::vector<std::string> a = lines(expected);
  const std::vector<std::string> b = lines(actual);
  std::vector<std::vector<int>> common(a.size() + 1, std::vector<int>(b.size() + 1, 0));
  for (std::size_t i = a.size(); i-- > 0;) {
    for (std::size_t j = b.size(); j-- > 0;) {
      common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    }
  }
  std::ostringstream out;
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (i < a.size() && j < b.size() && a[i] == b[j]) {
      ++i, ++j;
    } else if (j < b.size() && (i == a.size() || common[i][j + 1] >= common[i + 1][j])) {
      out << "+" << b[j++] << "\n";
    } else {
      out << "-" << a[i++] << "\n";
    }
  }
  return out.str();
}

}  // namespace

std::string glyph(std::uint8_t code) {
  std::ostringstream out;
  appendUtf8(out, cp437ToUnicode(code));
  return out.str();
}

std::string screenDump(const ScreenImage& image, const CursorView& cursor) {
  std::map<std::uint8_t, char> legend;
  for (int r = 0; r < ScreenImage::kRows; ++r) {
    for (int c = 0; c < ScreenImage::kColumns; ++c) legend.emplace(image.attribute(r, c), '?');
  }
  int n = 0;
  for (auto& [attribute, letter] : legend) letter = kLegendLetters[n++ % 62];

  std::ostringstream out;
  out << "legend:";
  for (const auto& [attribute, letter] : legend) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", attribute);
    out << " " << letter << "=" << hex;
  }
  out << "\n";
  for (int r = 0; r < ScreenImage::kRows; ++r) {
    for (int c = 0; c < ScreenImage::kColumns; ++c) appendUtf8(out, cp437ToUnicode(image.character(r, c)));
    out << "|\n";
  }
  for (int r = 0; r < ScreenImage::kRows; ++r) {
    for (int c = 0; c < ScreenImage::kColumns; ++c) out << legend[image.attribute(r, c)];
    out << "|\n";
  }
  out << "cursor: " << cursor.row << "," << cursor.column << " " << lookName(cursor.look) << "\n";
  return out.str();
}

void expectScreen(const std::string& dump, const std::string& name) {
  const std::string path = std::string(TARVIK_SOURCE_DIR) + "/tests/screens/" + name + ".txt";
  const char* update = std::getenv("TARVIK_UPDATE_GOLDENS");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << dump;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "no golden screen " << path << " (run with TARVIK_UPDATE_GOLDENS=1 to write it); screen:\n"
                  << dump;
    return;
  }
  std::ostringstream expected;
  expected << in.rdbuf();
  if (expected.str() == dump) return;
  ADD_FAILURE() << "screen differs from " << path << " (- expected, + actual):\n" << lineDiff(expected.str(), dump);
}

}  // namespace tarvik::test

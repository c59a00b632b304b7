/*
 * Turns a screen into text and compares it with a golden file. screenDump gives each attribute a
 * letter and writes legend, characters, letters and cursor; expectScreen then reads the golden,
 * has withLegendOf swap the letters for the golden's own, and either rewrites the file or reports
 * a line diff. The legend line is what ties these steps together: legendLine writes it and
 * legendOf reads it back, so the two must agree on its form.
 */
#include "support/screen_dump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/cp437.h"

namespace tarvik::test {
namespace {

// The order matters: free letters are handed out from the front, and the length sets how many
// attributes a dump can show.
constexpr std::string_view kLegendLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// The letter each attribute byte of a dump is shown by.
using Legend = std::map<std::uint8_t, char>;

// Three bytes are the longest form written, which reaches U+FFFF. U+2588, for example, becomes E2
// 96 88.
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
  // Reached only by a value outside the enumerators.
  return "?";
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  // getline drops the line ends, so a final newline adds no empty line.
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A plain line diff: the longest common subsequence, shown with - and +.
std::string lineDiff(const std::string& expected, const std::string& actual) {
  const std::vector<std::string> a = lines(expected);
  const std::vector<std::string> b = lines(actual);
  // common[i][j] is the length of the longest common subsequence of a from i on and b from j on.
  // The extra row and column stay 0 for an exhausted side, and filling runs from the end because
  // each cell needs its later neighbours.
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

// The legend of a dump's first line; empty when it has none.
Legend legendOf(std::string_view dump) {
  std::istringstream in(std::string(dump.substr(0, dump.find('\n'))));
  std::string word;
  if (!(in >> word) || word != "legend:") return {};
  Legend legend;
  while (in >> word) {
    // Entries look like a=07; words of another shape are skipped.
    if (word.size() != 4 || word[1] != '=') continue;
    legend[static_cast<std::uint8_t>(std::stoi(word.substr(2), nullptr, 16))] = word[0];
  }
  return legend;
}

// Letters for `attributes`: the one `kept` gives an attribute it knows, and
// for a new attribute the first letter nobody uses, the letters of kept
// attributes that are gone only when no other is left. A letter is never
// given twice: past 62 attributes the dump fails instead.
Legend assignLetters(const std::set<std::uint8_t>& attributes, const Legend& kept) {
  // ADD_FAILURE does not leave the function: the dump is still made, and attributes beyond the
  // last letter show as "?".
  if (attributes.size() > kLegendLetters.size()) {
    ADD_FAILURE() << "a screen of " << attributes.size() << " attributes: the golden legend has letters for "
                  << kLegendLetters.size() << " only";
  }
  Legend legend;
  std::set<char> taken;
  for (const std::uint8_t attribute : attributes) {
    if (const auto found = kept.find(attribute); found != kept.end()) {
      legend[attribute] = found->second;
      taken.insert(found->second);
    }
  }
  // Holds the letters of vanished attributes as well. With a=07 and b=1F kept and a screen of 07
  // and 70, 07 stays a and 70 gets c, not b.
  std::set<char> reserved = taken;
  for (const auto& [attribute, letter] : kept) reserved.insert(letter);
  const auto freeLetter = [&]() {
    // The second pass avoids only the letters in use now, which frees those of vanished
    // attributes.
    for (const std::set<char>* avoid : {&reserved, &taken}) {
      for (const char letter : kLegendLetters) {
        if (avoid->count(letter) == 0) return letter;
      }
    }
    return '?';
  };
  // The set runs in ascending order, so with nothing kept the lowest attribute gets a.
  for (const std::uint8_t attribute : attributes) {
    if (legend.count(attribute) != 0) continue;
    const char letter = freeLetter();
    legend[attribute] = letter;
    taken.insert(letter);
    reserved.insert(letter);
  }
  return legend;
}

std::string legendLine(const Legend& legend) {
  std::ostringstream out;
  out << "legend:";
  for (const auto& [attribute, letter] : legend) {
    char hex[8];
    // Padding to two digits keeps an entry at the four characters legendOf asks for.
    std::snprintf(hex, sizeof hex, "%02X", attribute);
    out << " " << letter << "=" << hex;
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
  // Collected before any output, since the legend comes first; legend.at() below then finds every
  // attribute.
  std::set<std::uint8_t> attributes;
  for (int r = 0; r < ScreenImage::kRows; ++r) {
    for (int c = 0; c < ScreenImage::kColumns; ++c) attributes.insert(image.attribute(r, c));
  }
  const Legend legend = assignLetters(attributes, {});

  std::ostringstream out;
  out << legendLine(legend) << "\n";
  for (int r = 0; r < ScreenImage::kRows; ++r) {
    for (int c = 0; c < ScreenImage::kColumns; ++c) appendUtf8(out, cp437ToUnicode(image.character(r, c)));
    out << "|\n";
  }
  for (int r = 0; r < ScreenImage::kRows; ++r) {
    for (int c = 0; c < ScreenImage::kColumns; ++c) out << legend.at(image.attribute(r, c));
    out << "|\n";
  }
  out << "cursor: " << cursor.row << "," << cursor.column << " " << lookName(cursor.look) << "\n";
  return out.str();
}

std::string withLegendOf(const std::string& dump, const std::string& golden) {
  const Legend kept = legendOf(golden);
  const Legend own = legendOf(dump);
  // Beyond 62 attributes several share "?", and a map from letter to letter could not tell them
  // apart.
  if (kept.empty() || own.empty() || own.size() > kLegendLetters.size()) return dump;
  std::set<std::uint8_t> attributes;
  for (const auto& [attribute, letter] : own) attributes.insert(attribute);
  const Legend legend = assignLetters(attributes, kept);
  std::map<char, char> relettered;
  for (const auto& [attribute, letter] : own) relettered[letter] = legend.at(attribute);

  std::vector<std::string> rows = lines(dump);
  rows[0] = legendLine(legend);
  // The attribute rows follow the legend and the character rows.
  for (std::size_t i = 1 + ScreenImage::kRows; i < rows.size() && i <= 2 * ScreenImage::kRows; ++i) {
    // Each cell is looked up once by its old letter, so two letters that trade places do not run
    // into each other.
    for (char& letter : rows[i]) {
      if (const auto found = relettered.find(letter); found != relettered.end()) letter = found->second;
    }
  }
  std::string out;
  for (const std::string& row : rows) out += row + "\n";
  return out;
}

void expectScreen(const std::string& dump, const std::string& name) {
  const std::string path = std::string(TARVIK_SOURCE_DIR) + "/tests/screens/" + name + ".txt";
  std::ifstream in(path, std::ios::binary);
  std::ostringstream expected;
  if (in) expected << in.rdbuf();
  // Lettered as the golden letters its attributes, so that a new attribute
  // changes only the cells that have it.
  const std::string actual = in ? withLegendOf(dump, expected.str()) : dump;
  const char* update = std::getenv("TARVIK_UPDATE_GOLDENS");
  // Only the exact value 1 rewrites the golden; the function then returns without comparing.
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << actual;
    return;
  }
  if (!in) {
    ADD_FAILURE() << "no golden screen " << path << " (run with TARVIK_UPDATE_GOLDENS=1 to write it); screen:\n"
                  << dump;
    return;
  }
  if (expected.str() == actual) return;
  ADD_FAILURE() << "screen differs from " << path << " (- expected, + actual):\n" << lineDiff(expected.str(), actual);
}

bool onScreen(const ScreenImage& image, std::string_view text) {
  // Rows are searched one at a time, so text that runs over the end of a row is not found.
  for (int r = 0; r < ScreenImage::kRows; ++r) {
    std::string row;
    for (int c = 0; c < ScreenImage::kColumns; ++c) row += static_cast<char>(image.character(r, c));
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace tarvik::test

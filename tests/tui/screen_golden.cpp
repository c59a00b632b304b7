/*
 * Turns a screen image into readable text and compares that text with a stored golden file. The
 * dump holds a legend of attributes, the characters as UTF-8, the attributes as legend letters and
 * the cursor, so a change in any of them shows up as a changed line. The comparison is byte for
 * byte; the line diff is worked out only after a mismatch, to explain it. An environment variable
 * switches from comparing to rewriting the golden file.
 */
#include "tui/screen_golden.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace tarvik::tui_test {
namespace {

// 26 + 26 + 10 = 62 letters, the same number as the modulus in screenDump; the two must change
// together.
constexpr const char* kLegendLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Code page 437 as the terminal shows it (0 as a blank).
constexpr char32_t kGlyphs[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Three bytes are enough because the code points in kGlyphs all lie below 0x10000. The full block
// 0x2588, for example, becomes E2 96 88.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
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

// The newlines are stripped, and one at the very end adds no empty line.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A unified-style line diff over the longest common subsequence.
std::string lineDiff(const std::string& expected, const std::string& actual) {
  const std::vector<std::string> a = lines(expected);
  const std::vector<std::string> b = lines(actual);
  // common[i][j] is the length of the longest common subsequence of a from i on and b from j on.
  // The extra row and column stay 0 and stand for an exhausted side, so the fill needs no bounds
  // checks.
  std::vector<std::vector<int>> common(a.size() + 1, std::vector<int>(b.size() + 1, 0));
  // Runs backwards because each entry depends on those at i + 1 and j + 1.
  for (std::size_t i = a.size(); i-- > 0;) {
    for (std::size_t j = b.size(); j-- > 0;) {
      common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    }
  }
  std::ostringstream out;
  out << "--- expected\n+++ actual\n";
  std::size_t i = 0, j = 0;
  // Walks forward along a longest common subsequence. On a tie the actual line comes first:
  // expected x, y against actual x, z prints " x", "+z", "-y". Testing for an exhausted side
  // before reading the table keeps i + 1 and j + 1 within it.
  while (i < a.size() || j < b.size()) {
    if (i < a.size() && j < b.size() && a[i] == b[j]) {
      out << " " << a[i] << "\n";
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
  std::string out;
  appendUtf8(out, kGlyphs[code]);
  return out;
}

std::string screenDump(const ScreenImage& image, const CursorView& cursor) {
  // The map sorts by attribute, so letters depend on which attributes occur and not on where they
  // appear. The '?' is a placeholder until all of them are known.
  std::map<std::uint8_t, char> legend;
  for (int r = 0; r < ScreenImage::kRows; ++r) {
    for (int c = 0; c < ScreenImage::kColumns; ++c) legend.emplace(image.attribute(r, c), '?');
  }
  int n = 0;
  // Attributes 07, 1E and 4F get a, b and c; if 17 appears as well, it takes b and moves the later
  // ones on. Past 62 attributes the letters repeat.
  for (auto& [attribute, letter] : legend) letter = kLegendLetters[n++ % 62];

  std::ostringstream out;
  out << "legend:";
  for (const auto& [attribute, letter] : legend) {
    char hex[8];
    // Formatted as a number, since streaming a std::uint8_t would write a raw character.
    std::snprintf(hex, sizeof hex, "%02X", attribute);
    out << " " << letter << "=" << hex;
  }
  out << "\n";
  for (int r = 0; r < ScreenImage::kRows; ++r) {
    for (int c = 0; c < ScreenImage::kColumns; ++c) out << glyph(image.character(r, c));
    // The bar marks the row end, so trailing blanks stay visible and survive editors that strip
    // them.
    out << "|\n";
  }
  for (int r = 0; r < ScreenImage::kRows; ++r) {
    for (int c = 0; c < ScreenImage::kColumns; ++c) out << legend[image.attribute(r, c)];
    out << "|\n";
  }
  out << "cursor: " << cursor.row << "," << cursor.column << " " << lookName(cursor.look) << "\n";
  return out.str();
}

// Failures are reported without being fatal, so the calling test goes on to its later checks.
void expectScreen(const std::string& dump, const std::string& name) {
  const std::string path = std::string(TARVIK_SOURCE_DIR) + "/tests/screens/" + name + ".txt";
  const char* update = std::getenv("TARVIK_UPDATE_GOLDENS");
  // Only the exact value "1" rewrites the file. Nothing is compared in that case, so the new file
  // has to be looked over by hand.
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << dump;
    return;
  }
  // Binary mode here and in the writer keeps line endings untouched, which the exact comparison
  // relies on.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "no golden screen " << path << " (TARVIK_UPDATE_GOLDENS=1 writes it); screen:\n" << dump;
    return;
  }
  std::ostringstream expected;
  expected << in.rdbuf();
  if (expected.str() == dump) return;
  ADD_FAILURE() << "screen differs from " << path << ":\n" << lineDiff(expected.str(), dump);
}

}  // namespace tarvik::tui_test

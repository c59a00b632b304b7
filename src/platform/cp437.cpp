#include "platform/cp437.h"

#include <array>
#include <string_view>

#include "platform/ascii.h"

namespace tarvik {
namespace {

// The glyphs of codes 0-31 and 127 are those the PC's character generator
// draws; 128-255 are the standard mapping of the code page.
constexpr std::array<char32_t, 32> kLowGlyphs = {
    U' ',     U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

constexpr std::array<char32_t, 128> kHighGlyphs = {
    // 80
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 90
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // A0
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // B0
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // C0
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // D0
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // E0
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // F0
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

constexpr char32_t kHouse = U'\u2302';  // code 127

// Characters people type for a glyph that has another code point in the
// table: the code page's Greek letters double as symbols.
struct Alias {
  char32_t ch;
  std::uint8_t code;
};
constexpr std::array<Alias, 9> kAliases = {{
    {U'\u03B2', 0xE1},  // Greek beta for sharp s
    {U'\u03BC', 0xE6},  // Greek mu for micro sign
    {U'\u2126', 0xEA},  // Ohm sign
    {U'\u2211', 0xE4},  // n-ary summation
    {U'\u2205', 0xED},  // empty set
    {U'\u03D5', 0xED},  // phi symbol
    {U'\u2208', 0xEE},  // element of
    {U'\u2202', 0xEB},  // partial differential
    {U'\u220F', 0xE3},  // n-ary product
}};

// The capitals of the code page that have their small letter in it too.
struct CasePair {
  std::uint8_t upper;
  std::uint8_t lower;
};
constexpr std::array<CasePair, 10> kCasePairs = {{
    {0x80, 0x87},  // C cedilla
    {0x8E, 0x84},  // A diaeresis
    {0x8F, 0x86},  // A ring
    {0x90, 0x82},  // E acute
    {0x92, 0x91},  // AE
    {0x99, 0x94},  // O diaeresis
    {0x9A, 0x81},  // U diaeresis
    {0xA5, 0xA4},  // N tilde
    {0xE4, 0xE5},  // Sigma
    {0xE8, 0xED},  // Phi
}};

constexpr char kUnknownNameCharacter = '?';

void appendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    // Every glyph of the code page lies in the Basic Multilingual Plane.
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

// The character that starts at `at` (moved past it); none for a byte that
// does not start a well-formed sequence (`at` then moves one byte on).
std::optional<char32_t> nextUtf8(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<std::uint8_t>(text[at++]);
  if (lead < 0x80) return lead;
  int more = 0;
  char32_t ch = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    more = 1, ch = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2, ch = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3, ch = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  std::size_t k = at;
  for (int i = 0; i < more; ++i, ++k) {
    if (k >= text.size() || (static_cast<std::uint8_t>(text[k]) & 0xC0) != 0x80) return std::nullopt;
    ch = (ch << 6) | (static_cast<std::uint8_t>(text[k]) & 0x3F);
  }
  if (ch < least || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return std::nullopt;
  at = k;
  return ch;
}

constexpr std::string_view kLowAscii = " @@v****#o#mfdd*><|!PS_|^v><L-^v";
constexpr std::string_view kHighAscii =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--24!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFTOd8fen"
    "=+><()/~o..vn2# ";
static_assert(kLowAscii.size() == 32 && kHighAscii.size() == 128);

}  // namespace

char32_t cp437ToUnicode(std::uint8_t code) {
  if (code < 0x20) return kLowGlyphs[code];
  if (code < 0x7F) return code;
  if (code == 0x7F) return kHouse;
  return kHighGlyphs[code - 0x80];
}

std::optional<std::uint8_t> unicodeToCp437(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return static_cast<std::uint8_t>(ch);
  if (ch == kHouse) return 0x7F;
  for (std::size_t i = 1; i < kLowGlyphs.size(); ++i) {
    if (kLowGlyphs[i] == ch) return static_cast<std::uint8_t>(i);
  }
  for (std::size_t i = 0; i < kHighGlyphs.size(); ++i) {
    if (kHighGlyphs[i] == ch) return static_cast<std::uint8_t>(0x80 + i);
  }
  for (const Alias& alias : kAliases) {
    if (alias.ch == ch) return alias.code;
  }
  return std::nullopt;
}

char cp437ToAscii(std::uint8_t code) {
  if (code < 0x20) return kLowAscii[code];
  if (code < 0x7F) return static_cast<char>(code);
  if (code == 0x7F) return '^';
  return kHighAscii[code - 0x80];
}

std::string cp437NameToUtf8(std::string_view shown) {
  std::string disk;
  disk.reserve(shown.size() * 2);
  for (char c : shown) {
    const auto code = static_cast<std::uint8_t>(c);
    appendUtf8(disk, code < 0x80 ? char32_t{code} : cp437ToUnicode(code));
  }
  return disk;
}

std::string utf8NameToCp437(std::string_view disk) {
  std::string shown;
  shown.reserve(disk.size());
  for (std::size_t at = 0; at < disk.size();) {
    const std::optional<char32_t> ch = nextUtf8(disk, at);
    if (ch && *ch < 0x80) {
      shown += static_cast<char>(*ch);
      continue;
    }
    // The glyphs of the control codes stand for codes no name holds.
    const std::optional<std::uint8_t> code = ch ? unicodeToCp437(*ch) : std::nullopt;
    shown += code && *code >= 0x80 ? static_cast<char>(*code) : kUnknownNameCharacter;
  }
  return shown;
}

std::uint8_t cp437Upper(std::uint8_t code) {
  if (code >= 'a' && code <= 'z') return static_cast<std::uint8_t>(code - 'a' + 'A');
  for (const CasePair& pair : kCasePairs) {
    if (pair.lower == code) return pair.upper;
  }
  return code;
}

std::uint8_t cp437Lower(std::uint8_t code) {
  if (ascii::isUpper(code)) return static_cast<std::uint8_t>(ascii::lower(static_cast<char>(code)));
  for (const CasePair& pair : kCasePairs) {
    if (pair.upper == code) return pair.lower;
  }
  return code;
}

}  // namespace tarvik

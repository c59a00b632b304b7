#pragma once

#include <array>
#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/ascii.h"

namespace tarvik {

// The pure parts of the PLAY language: tables and small readers that the
// interpreter builds on.
namespace play {

// Semitones of the note letters a..g (index letter - 'a').
inline constexpr std::array<int, 7> kLetterSemitones = {9, 11, 0, 2, 4, 5, 7};

inline constexpr int kKeySignatures = 15;
// Row k: the offsets of the natural semitones 0..11 under key signature k
// (0 none, 1..7 flats in the order B E A D G C F, 8..14 sharps in the order
// F C G D A E B).
using KeySignatureRow = std::array<std::int8_t, 12>;

constexpr std::array<KeySignatureRow, kKeySignatures> BuildKeySignatureTable() {
  constexpr std::array<int, 7> flat_order = {11, 4, 9, 2, 7, 0, 5};   // B E A D G C F
  constexpr std::array<int, 7> sharp_order = {5, 0, 7, 2, 9, 4, 11};  // F C G D A E B
  std::array<KeySignatureRow, kKeySignatures> table{};
  for (std::size_t k = 1; k <= 7; ++k) {
    for (std::size_t i = 0; i < k; ++i) {
      table[k][static_cast<std::size_t>(flat_order[i])] = -1;
      table[7 + k][static_cast<std::size_t>(sharp_order[i])] = 1;
    }
  }
  return table;
}

inline constexpr std::array<KeySignatureRow, kKeySignatures> kKeySignatureTable = BuildKeySignatureTable();

// The key signature a "K" letter gives (position in "CFBEADG", and the
// character after it, which is looked at but not consumed).
int KeySignatureForLetter(char letter, char next);

using ascii::isDigit;
using ascii::lower;

// The play string with every stretch from a "}" to the next "{" (both
// braces too) left out: the Brief version. At most `limit` characters.
std::string BriefVersion(std::string_view play, std::size_t limit = 2047);

}  // namespace play
}  // namespace tarvik

/*
 * Turns a key letter into a signature number and cuts the marked stretches out of a play string.
 */
#include "music/play_language.h"

#include <string_view>

namespace tarvik::play {
namespace {

constexpr std::string_view kKeyLetters = "cfbeadg";

}  // namespace

int KeySignatureForLetter(char letter, char next) {
  const std::size_t found = kKeyLetters.find(lower(letter));
  if (found == std::string_view::npos) return -1;
  const int i = static_cast<int>(found);
  if (next == '-') return i == 0 ? 7 : i;
  if (next == '+' || next == '#') return 14 - i;
  // C and F give 0 and 1; G, at index 6, gives 14 - 6 = 8, one sharp.
  return i <= 1 ? i : 14 - i;
}

std::string BriefVersion(std::string_view play, std::size_t limit) {
  std::string brief;
  bool skipping = false;
  for (const char c : play) {
    if (c == '\0' || brief.size() >= limit) break;
    if (!skipping && c == '}') {
      // Without a later "{", the rest is dropped.
      skipping = true;
    } else if (skipping) {
      if (c == '{') skipping = false;
    } else {
      brief.push_back(c);
    }
  }
  return brief;
}

}  // namespace tarvik::play

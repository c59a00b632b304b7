/*
 * Turns parsed help pages into compact bytes and writes those bytes out as C++ source. packPages
 * first runs chooseDictionary over the whole set of pages, because the codes must be settled
 * before packLine can encode a line. Both split lines with tokenise and price words with wordCost,
 * so the saving estimated for an entry matches the bytes packLine later emits. The resulting
 * PackedPages can be read back in memory through viewOf or printed as constant arrays by
 * generateSource.
 */
#include "help_packer.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>

#include "platform/ascii.h"

namespace tarvik::helpack {
namespace {

// A line is read as blank runs, whole words (letters and digits) and single
// other characters; a code stands for a whole word, maybe with one blank
// before it. The dictionary's saving estimate and the packing share this.
enum class TokenKind { Blanks, Word, Other };
// Views the tokenised line, so a token must not outlive the text it was cut from.
struct Token {
  TokenKind kind;
  std::string_view text;
};

bool isWordCharacter(char ch) { return ascii::isLetter(ch) || ascii::isDigit(ch); }

// Splits without loss: the tokens joined in order give the line back. "a  b." becomes the word a,
// a run of two blanks, the word b and the single character ".".
std::vector<Token> tokenise(std::string_view line) {
  std::vector<Token> tokens;
  std::size_t at = 0;
  while (at < line.size()) {
    std::size_t end = at + 1;
    TokenKind kind = TokenKind::Other;
    if (line[at] == ' ') {
      kind = TokenKind::Blanks;
      while (end < line.size() && line[end] == ' ') ++end;
    } else if (isWordCharacter(line[at])) {
      kind = TokenKind::Word;
      while (end < line.size() && isWordCharacter(line[end])) ++end;
    }
    tokens.push_back({kind, line.substr(at, end - at)});
    at = end;
  }
  return tokens;
}

// A run of three or more blanks is cheaper as 0xFF n.
constexpr std::size_t kShortestRun = 3;
// Two blanks cost two bytes either way and stay literal; three or more cost 2.
std::size_t blanksCost(std::size_t blanks) { return blanks < kShortestRun ? blanks : 2; }

void appendBlanks(std::vector<std::uint8_t>& out, std::size_t blanks) {
  if (blanks >= kShortestRun) {
    out.push_back(kHelpBlankRun);
    out.push_back(static_cast<std::uint8_t>(blanks));
  } else {
    out.insert(out.end(), blanks, ' ');
  }
}

// The bytes a word after `blanks` blanks packs to, with or without a code for
// the word alone (plain) and for the word with a blank before it (spaced).
std::size_t wordCost(std::size_t blanks, std::size_t length, bool plain, bool spaced) {
  const std::size_t apart = blanksCost(blanks) + (plain ? 1 : length);
  if (!spaced || blanks == 0) return apart;
  // The spaced code swallows one blank, so only the remaining ones are paid for. A five-letter
  // word after three blanks with only a spaced code costs min(2 + 5, 2 + 1) = 3.
  return std::min(apart, blanksCost(blanks - 1) + 1);
}

// Every place a word stands: how many times after how many blanks.
struct WordUse {
  std::map<std::size_t, std::size_t> count_by_blanks;
  bool plain = false;
  bool spaced = false;

  std::size_t cost(std::size_t length, bool with_plain, bool with_spaced) const {
    std::size_t total = 0;
    for (const auto& [blanks, count] : count_by_blanks) total += count * wordCost(blanks, length, with_plain, with_spaced);
    return total;
  }
};

void forEachWord(const std::vector<Token>& tokens, auto&& visit) {
  for (std::size_t index = 0; index < tokens.size(); ++index) {
    if (tokens[index].kind != TokenKind::Word) continue;
    const bool after_blanks = index > 0 && tokens[index - 1].kind == TokenKind::Blanks;
    visit(tokens[index].text, after_blanks ? tokens[index - 1].text.size() : 0);
  }
}

// A dictionary entry costs its characters and a terminator to store.
std::size_t storeCost(const std::string& entry) { return entry.size() + 1; }

}  // namespace

// Greedy: each round prices the words with one more code and keeps the entry with the largest net
// saving. A four-letter word seen ten times after one blank costs 50; a spaced code brings that to
// 10, saving 40 less 6 to store, net 34, while a plain code nets 30 - 5 = 25. Spaced wins, and a
// plain code would then save nothing more.
Dictionary chooseDictionary(const std::vector<PageSource>& pages) {
  std::map<std::string, WordUse, std::less<>> uses;
  for (const auto& page : pages) {
    for (const auto& line : page.lines) {
      forEachWord(tokenise(line), [&](std::string_view word, std::size_t blanks) {
        ++uses[std::string(word)].count_by_blanks[blanks];
      });
    }
  }
  Dictionary dictionary;
  while (dictionary.size() < kHelpDictionarySize) {
    // The entry saving the most now; the words' places are independent, so
    // only an entry's own word changes its saving.
    std::optional<std::string> best;
    std::size_t best_saving = 0;
    WordUse* best_use = nullptr;
    bool best_spaced = false;
    for (auto& [word, use] : uses) {
      const std::size_t now = use.cost(word.size(), use.plain, use.spaced);
      for (const bool spaced : {true, false}) {
        if (spaced ? use.spaced : use.plain) continue;
        const std::string entry = spaced ? " " + word : word;
        const std::size_t after = use.cost(word.size(), use.plain || !spaced, use.spaced || spaced);
        // Cannot wrap below zero: a plain code replaces at least one character by one byte, and a
        // spaced code is taken only through a minimum.
        const std::size_t saved = now - after;
        // The first test must come before the subtraction, which would wrap for an entry that does
        // not pay for itself. Ties keep the earlier entry, so the map's sorted order makes the
        // choice repeatable.
        if (saved <= storeCost(entry) || saved - storeCost(entry) <= best_saving) continue;
        best_saving = saved - storeCost(entry);
        best = entry;
        best_use = &use;
        best_spaced = spaced;
      }
    }
    if (!best) break;
    (best_spaced ? best_use->spaced : best_use->plain) = true;
    dictionary.push_back(*best);
  }
  dictionary.resize(kHelpDictionarySize);
  return dictionary;
}

std::vector<std::uint8_t> packLine(std::string_view line, const Dictionary& dictionary) {
  std::unordered_map<std::string_view, std::uint8_t> codes;
  for (std::size_t index = 0; index < dictionary.size(); ++index) {
    if (!dictionary[index].empty()) codes.emplace(dictionary[index], helpDictionaryCode(index));
  }
  const auto codeOf = [&](std::string_view entry) -> std::optional<std::uint8_t> {
    const auto found = codes.find(entry);
    if (found == codes.end()) return std::nullopt;
    return found->second;
  };

  std::vector<std::uint8_t> out;
  const std::vector<Token> tokens = tokenise(line);
  for (std::size_t index = 0; index < tokens.size(); ++index) {
    const Token& token = tokens[index];
    const bool word_follows = index + 1 < tokens.size() && tokens[index + 1].kind == TokenKind::Word;
    if (token.kind == TokenKind::Blanks && word_follows) {
      const std::string_view word = tokens[index + 1].text;
      const auto spaced = codeOf(" " + std::string(word));
      const auto plain = codeOf(word);
      const std::size_t blanks = token.text.size();
      // The spaced code is used only when strictly shorter: with both codes, one blank gives 1
      // byte against 2, but three blanks give 3 either way and fall through to the plain path.
      if (spaced && wordCost(blanks, word.size(), plain.has_value(), true) <
                        wordCost(blanks, word.size(), plain.has_value(), false)) {
        appendBlanks(out, blanks - 1);
        out.push_back(*spaced);
        // The spaced code has also covered the word, so its token is skipped; otherwise it would
        // be packed twice.
        ++index;
        continue;
      }
    }
    if (token.kind == TokenKind::Blanks) {
      appendBlanks(out, token.text.size());
    } else if (const auto plain = token.kind == TokenKind::Word ? codeOf(token.text) : std::nullopt) {
      out.push_back(*plain);
    } else {
      out.insert(out.end(), token.text.begin(), token.text.end());
    }
  }
  // An empty line would end the page: an empty screen row is one blank.
  if (out.empty()) out.push_back(' ');
  return out;
}

// Each page is laid out as title, NUL, column byte, lines each followed by NUL, and one more NUL.
// packLine never returns an empty line, so a NUL where a line would begin can only mean the page's
// end.
PackedPages packPages(const std::vector<PageSource>& pages) {
  PackedPages packed;
  packed.dictionary = chooseDictionary(pages);
  packed.topic_starts.fill(-1);
  auto& data = packed.data;
  for (const auto& page : pages) {
    packed.topic_starts.at(static_cast<std::size_t>(page.topic)) = static_cast<std::int32_t>(data.size());
    data.insert(data.end(), page.title.begin(), page.title.end());
    data.push_back(0);
    data.push_back(static_cast<std::uint8_t>(page.column));
    packed.plain_size += page.title.size() + 2;
    for (const auto& line : page.lines) {
      const auto bytes = packLine(line, packed.dictionary);
      data.insert(data.end(), bytes.begin(), bytes.end());
      data.push_back(0);
      packed.plain_size += std::max<std::size_t>(line.size(), 1) + 1;
    }
    data.push_back(0);
    packed.plain_size += 1;
  }
  return packed;
}

PackedHelp viewOf(const PackedPages& packed, std::vector<std::string_view>& views) {
  // The views point into packed's strings, so packed must outlive them with its dictionary
  // unchanged.
  views.assign(packed.dictionary.begin(), packed.dictionary.end());
  return {packed.data, packed.topic_starts, views};
}

std::string generateSource(const PackedPages& packed) {
  std::string out =
      "// Generated by helpack from the help page sources; edit the pages, not this file.\n"
      "#include <array>\n"
      "#include <cstdint>\n"
      "#include <string_view>\n"
      "\n"
      "#include \"help/help_pages.h\"\n"
      "\n"
      "namespace tarvik {\n"
      "namespace {\n"
      "\n";
  char number[16];
  out += "constexpr std::array<std::uint8_t, " + std::to_string(packed.data.size()) + "> kData = {";
  for (std::size_t index = 0; index < packed.data.size(); ++index) {
    std::snprintf(number, sizeof number, "0x%02x,", packed.data[index]);
    out += index % 16 == 0 ? "\n   " : "";
    out += " ";
    out += number;
  }
  out += "\n};\n\nconstexpr std::array<std::int32_t, kHelpTopicCount> kTopicStarts = {";
  for (std::size_t topic = 0; topic < packed.topic_starts.size(); ++topic) {
    out += topic % 10 == 0 ? "\n   " : "";
    out += " " + std::to_string(packed.topic_starts[topic]) + ",";
  }
  out += "\n};\n\nconstexpr std::array<std::string_view, kHelpDictionarySize> kDictionary = {\n";
  // Needs no escaping: chosen entries hold only letters and digits, with at most one leading
  // blank.
  for (const auto& word : packed.dictionary) out += "    \"" + word + "\",\n";
  out +=
      "};\n"
      "\n"
      "constexpr PackedHelp kBuiltInHelp{kData, kTopicStarts, kDictionary};\n"
      "\n"
      "}  // namespace\n"
      "\n"
      "const PackedHelp& builtInHelp() { return kBuiltInHelp; }\n"
      "\n"
      "}  // namespace tarvik\n";
  return out;
}

}  // namespace tarvik::helpack

#include "library/basic_strings.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/ascii.h"

namespace tarvik {
namespace {

constexpr char kQuote = '"';
constexpr char kApostrophe = '\'';

constexpr std::string_view kPlay = "PLAY";
constexpr std::string_view kRem = "REM";
constexpr std::string_view kThen = "THEN";
constexpr std::string_view kElse = "ELSE";
constexpr std::string_view kLet = "LET";
constexpr std::string_view kVarptr = "VARPTR$";
// Wherever it stands in a statement (LINE INPUT, INPUT #1, ...), the string
// variables after it get what the user types.
constexpr std::string_view kInput = "INPUT";
// Statements that give the string variables they name a value only the
// running program knows: from DATA, a file buffer, or part of another string.
constexpr std::array<std::string_view, 6> kRunTimeAssignments = {"READ", "LSET", "RSET", "FIELD", "MID$", "SWAP"};

// What the assignment of a variable costs in string space beyond its name
// and its value.
constexpr std::size_t kVariableOverhead = 32;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
using ascii::isDigit;
using ascii::isLetter;
bool isNameChar(char c) { return isLetter(c) || isDigit(c) || c == '.'; }
bool isTypeSuffix(char c) { return c == '$' || c == '%' || c == '!' || c == '#'; }
using ascii::upper;

// A name written in any case, as the program's variables know it.
std::string variableKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = upper(c);
  return key;
}

bool isStringName(std::string_view word) { return word.size() > 1 && word.back() == '$'; }

enum class TokenKind { End, String, Word, Number, Symbol };

struct Token {
  TokenKind kind = TokenKind::End;
  // A string's text without its quotes, a word with its type suffix, a
  // symbol's character.
  std::string_view text;

  bool is(char symbol) const { return kind == TokenKind::Symbol && text.front() == symbol; }
  bool isWord(std::string_view word) const { return kind == TokenKind::Word && text == word; }
};

}  // namespace

// One line of the program, read token by token: statements, their
// assignments and the expressions of PLAY statements.
class BasicStrings::Line {
 public:
  Line(BasicStrings& program, std::string_view line, std::vector<std::string>& plays)
      : program_(program), line_(line), plays_(plays) {}

  void read();

 private:
  Token next();
  Token peek();
  Token word();
  // Whether a keyword written in capitals begins at `at`: one that stands
  // after a character that is no letter, or run together with a THEN or
  // ELSE before it ("THENPLAY"), as condensed listings have it.
  bool keywordAt(std::size_t at, std::string_view keyword) const;
  bool playAt(std::size_t at) const;

  void playStatement();
  void assignment(std::string_view name);
  Value expression();
  void term(Value& value);
  // Passes over the rest of a parenthesised group whose "(" has been read.
  void skipGroup();

  BasicStrings& program_;
  std::string_view line_;
  std::vector<std::string>& plays_;
  std::size_t at_ = 0;
};

bool BasicStrings::Line::keywordAt(std::size_t at, std::string_view keyword) const {
  if (line_.substr(at, keyword.size()) != keyword) return false;
  if (at == 0 || !isLetter(line_[at - 1])) return true;
  const std::string_view before = line_.substr(0, at);
  return before.ends_with(kThen) || before.ends_with(kElse);
}

bool BasicStrings::Line::playAt(std::size_t at) const {
  // "PLAYER$" holds no PLAY.
  const std::size_t after = at + kPlay.size();
  return keywordAt(at, kPlay) && (after >= line_.size() || !(isLetter(line_[after]) || isDigit(line_[after])));
}

Token BasicStrings::Line::word() {
  const std::size_t start = at_;
  if (playAt(start)) {
    at_ += kPlay.size();
    return {TokenKind::Word, kPlay};
  }
  if (keywordAt(start, kRem)) {
    at_ = line_.size();
    return {};
  }
  for (std::string_view joined : {kThen, kElse}) {
    if (line_.substr(start, joined.size()) == joined) {
      at_ += joined.size();
      return {TokenKind::Word, joined};
    }
  }
  std::size_t end = start + 1;
  while (end < line_.size() && isNameChar(line_[end])) {
    const char c = line_[end];
    // A PLAY or REM run together with the name before it ends the name.
    if ((c == 'P' && playAt(end)) || (c == 'R' && keywordAt(end, kRem))) break;
    ++end;
  }
  if (end < line_.size() && isTypeSuffix(line_[end])) ++end;
  at_ = end;
  return {TokenKind::Word, line_.substr(start, end - start)};
}

Token BasicStrings::Line::next() {
  while (at_ < line_.size() && isBlank(line_[at_])) ++at_;
  if (at_ >= line_.size()) return {};
  const char c = line_[at_];
  if (c == kQuote) {
    const std::size_t close = line_.find(kQuote, at_ + 1);
    // A string without its closing quote runs to the end of the line.
    const std::size_t end = close == std::string_view::npos ? line_.size() : close;
    const Token string{TokenKind::String, line_.substr(at_ + 1, end - at_ - 1)};
    at_ = close == std::string_view::npos ? line_.size() : close + 1;
    return string;
  }
  if (c == kApostrophe) {
    at_ = line_.size();
    return {};
  }
  if (isLetter(c)) return word();
  if (isDigit(c)) {
    const std::size_t start = at_;
    while (at_ < line_.size() && (isDigit(line_[at_]) || line_[at_] == '.')) ++at_;
    return {TokenKind::Number, line_.substr(start, at_ - start)};
  }
  return {TokenKind::Symbol, line_.substr(at_++, 1)};
}

Token BasicStrings::Line::peek() {
  const std::size_t saved = at_;
  const Token token = next();
  at_ = saved;
  return token;
}

void BasicStrings::Line::read() {
  // Where a statement may begin: at the line's start (after its number),
  // after ":", THEN and ELSE.
  bool statement_start = true;
  // Inside a statement whose string variables get run-time values.
  bool run_time_values = false;
  for (Token token = next(); token.kind != TokenKind::End; token = next()) {
    if (token.kind == TokenKind::Number) continue;  // the line number, or THEN 100
    if (token.kind != TokenKind::Word) {
      if (token.is(':')) {
        statement_start = true;
        run_time_values = false;
      } else {
        // What stands left of "=" in LSET, RSET and MID$ is all they change.
        if (token.is('=')) run_time_values = false;
        statement_start = false;
      }
      continue;
    }
    if (token.isWord(kPlay)) {
      playStatement();
      statement_start = false;
      run_time_values = false;
      continue;
    }
    if (token.isWord(kThen) || token.isWord(kElse)) {
      statement_start = true;
      run_time_values = false;
      continue;
    }
    if (token.isWord(kInput)) {
      run_time_values = true;
      statement_start = false;
      continue;
    }
    if (statement_start) {
      statement_start = false;
      if (token.isWord(kLet)) token = next();
      for (std::string_view keyword : kRunTimeAssignments) {
        if (token.isWord(keyword)) run_time_values = true;
      }
      if (token.kind == TokenKind::Word && isStringName(token.text) && peek().is('=')) {
        next();
        assignment(token.text);
        continue;
      }
    }
    if (run_time_values && isStringName(token.text) && !peek().is('(')) program_.forget(variableKey(token.text));
  }
}

void BasicStrings::Line::playStatement() {
  // Only the first voice is taken; one left out ("PLAY , B$") gives way to
  // the next.
  while (peek().is(',')) next();
  std::string music = program_.resolve(expression());
  if (!music.empty()) plays_.push_back(std::move(music));
}

void BasicStrings::Line::assignment(std::string_view name) { program_.assign(variableKey(name), expression()); }

BasicStrings::Value BasicStrings::Line::expression() {
  Value value;
  term(value);
  while (peek().is('+')) {
    next();
    term(value);
  }
  return value;
}

void BasicStrings::Line::term(Value& value) {
  const Token token = peek();
  switch (token.kind) {
    case TokenKind::End: return;
    case TokenKind::String:
      next();
      value.appendText(token.text);
      return;
    case TokenKind::Number:
      // A number where a string belongs plays nothing.
      next();
      return;
    case TokenKind::Symbol:
      if (token.is('(')) {
        next();
        value.append(expression());
        if (peek().is(')')) next();
      }
      return;
    case TokenKind::Word: break;
  }
  // A keyword that ends the expression stays for the statement.
  if (token.isWord(kThen) || token.isWord(kElse) || token.isWord(kPlay)) return;
  next();
  if (!peek().is('(')) {
    // A plain string variable; a numeric one plays nothing.
    if (!isStringName(token.text)) return;
    if (const Value* known = program_.find(variableKey(token.text))) program_.copyInto(value, *known);
    return;
  }
  next();
  if (token.isWord(kVarptr)) {
    const Token name = peek();
    if (name.kind == TokenKind::Word && isStringName(name.text)) {
      next();
      if (peek().is(')')) {
        next();
        value.appendReference(variableKey(name.text));
        return;
      }
    }
  }
  // A function or an array element: only the running program knows it.
  skipGroup();
}

void BasicStrings::Line::skipGroup() {
  int depth = 1;
  for (Token token = peek(); token.kind != TokenKind::End && !token.is(':'); token = peek()) {
    next();
    if (token.is('(')) ++depth;
    if (token.is(')') && --depth == 0) return;
  }
}

void BasicStrings::Value::appendText(std::string_view text) {
  text = text.substr(0, kLongest - characters);
  if (text.empty()) return;
  if (parts.empty() || parts.back().reference) parts.push_back({});
  parts.back().text += text;
  characters += text.size();
}

void BasicStrings::Value::appendReference(std::string_view name) {
  if (characters >= kLongest || references >= kLongest) return;
  parts.push_back({true, std::string(name)});
  ++references;
}

void BasicStrings::Value::append(const Value& other) {
  for (const Part& part : other.parts) {
    if (part.reference) {
      appendReference(part.text);
    } else {
      appendText(part.text);
    }
  }
}

void BasicStrings::copyInto(Value& value, const Value& known) {
  // A copy costs its parts, as playing them does: strings doubled over and
  // over cannot make each line cost thousands.
  const std::size_t cost = std::max<std::size_t>(known.parts.size(), 1);
  if (work_left_ < cost) {
    work_left_ = 0;
    return;
  }
  work_left_ -= cost;
  parts_looked_at_ += cost;
  value.append(known);
}

void BasicStrings::ReadLine(std::string_view line, std::vector<std::string>& plays) {
  work_left_ += line.size();
  Line(*this, line, plays).read();
}

const BasicStrings::Value* BasicStrings::find(const std::string& name) const {
  const auto found = variables_.find(name);
  return found == variables_.end() ? nullptr : &found->second;
}

std::size_t BasicStrings::spaceOf(const std::string& name, const Value& value) {
  return name.size() + value.characters + value.references + kVariableOverhead;
}

void BasicStrings::assign(const std::string& name, Value value) {
  forget(name);
  const std::size_t space = spaceOf(name, value);
  if (space_used_ + space > kStringSpace) return;
  space_used_ += space;
  variables_.emplace(name, std::move(value));
}

void BasicStrings::forget(const std::string& name) {
  const auto found = variables_.find(name);
  if (found == variables_.end()) return;
  space_used_ -= spaceOf(found->first, found->second);
  variables_.erase(found);
}

std::string BasicStrings::resolve(const Value& value) {
  std::string music;
  int parts_left = kMaxParts;
  resolveInto(value, music, 0, parts_left);
  // Music given earns its cost back.
  work_left_ += music.size();
  return music;
}

namespace {

// An "X" command that names its variable in the music itself, as programs
// did before VARPTR$: "XA$;" plays A$. Where the next one stands in
// `text` from `from`: the X, and the name (with its "$") and the end of
// the ";" after it.
struct NamedX {
  std::size_t x = std::string_view::npos;
  std::string_view name;
  std::size_t end = 0;
};

NamedX findNamedX(std::string_view text, std::size_t from) {
  for (std::size_t x = from; x < text.size(); ++x) {
    if (upper(text[x]) != 'X') continue;
    std::size_t at = x + 1;
    while (at < text.size() && at - x - 1 < BasicStrings::kMaxBlanksAfterX && isBlank(text[at])) ++at;
    if (at >= text.size() || !isLetter(text[at])) continue;
    const std::size_t start = at;
    while (at < text.size() && isNameChar(text[at])) ++at;
    if (at + 1 >= text.size() || text[at] != '$' || text[at + 1] != ';') continue;
    return {x, text.substr(start, at + 1 - start), at + 2};
  }
  return {};
}

}  // namespace

bool BasicStrings::playReference(const std::string& name, std::string& music, int depth, int& parts_left) {
  if (depth >= kMaxNesting) return true;
  const Value* played = find(name);
  return played == nullptr || resolveInto(*played, music, depth + 1, parts_left);
}

bool BasicStrings::resolveText(std::string_view text, std::string& music, int depth, int& parts_left) {
  for (std::size_t at = 0;;) {
    const NamedX named = findNamedX(text, at);
    const std::string_view plain = text.substr(at, named.x == std::string_view::npos ? text.size() - at : named.x - at);
    const std::size_t room = kLongest - music.size();
    music.append(plain, 0, room);
    if (plain.size() >= room) return false;
    if (named.x == std::string_view::npos) return true;
    // Each one counts as a part of its own, as a VARPTR$ does.
    if (parts_left == 0 || work_left_ == 0) return true;
    --parts_left;
    --work_left_;
    ++parts_looked_at_;
    if (!playReference(variableKey(named.name), music, depth, parts_left)) return false;
    at = named.end;
  }
}

bool BasicStrings::resolveInto(const Value& value, std::string& music, int depth, int& parts_left) {
  for (const Part& part : value.parts) {
    if (parts_left == 0) return true;
    --parts_left;
    ++parts_looked_at_;
    if (!part.reference) {
      if (work_left_ == 0) return true;
      --work_left_;
      if (!resolveText(part.text, music, depth, parts_left)) return false;
      continue;
    }
    // The three bytes of VARPTR$ are what an "X" command plays; anywhere
    // else they are nothing that plays.
    std::size_t command = music.size();
    while (command > 0 && music.size() - command < kMaxBlanksAfterX && music[command - 1] == ' ') --command;
    if (command == 0 || upper(music[command - 1]) != 'X') continue;
    music.resize(command - 1);
    if (work_left_ == 0) return true;
    --work_left_;
    if (!playReference(part.text, music, depth, parts_left)) return false;
  }
  return true;
}

std::vector<std::string> PlayStringsOfLine(std::string_view line) {
  std::vector<std::string> plays;
  BasicStrings().ReadLine(line, plays);
  return plays;
}

}  // namespace tarvik

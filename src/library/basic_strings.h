#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvik {

// The string variables of a BASIC program as far as its text tells them,
// read line by line from the top: each variable holds what was last
// assigned to it above the line being read. Loops, GOSUBs and DATA are not
// followed; what only the running program could know (a function's result,
// an array element, what INPUT or READ brings) is taken as nothing.
//
// BASIC's rules as read here: keywords are in capitals (a "play" is no
// PLAY), variable names are not (a$ is A$), the whole name counts, and A$
// and A are different variables. REM and ' outside a string begin a
// comment; a string runs to its closing quote or the end of the line. An
// "X" command names the string it plays by VARPTR$ or, as older programs
// do, inside the music: "XA$;".
class BasicStrings {
 public:
  // A string is kept to one character past the longest PLAY string: one that
  // long is too long for a song whatever else it holds. A value keeps as
  // many references at most; more play nothing.
  static constexpr std::size_t kLongest = 1681;
  // "X" inside "X" inside ..., as deep as this; further down a reference
  // plays nothing, so a string that plays itself ends.
  static constexpr int kMaxNesting = 8;
  // The parts (text or reference) one PLAY statement's music is made of at
  // most, counted through every reference followed, against strings that
  // each play another several times over; past it nothing more plays.
  static constexpr int kMaxParts = 4096;
  // An "X" command may stand this many blanks before its VARPTR$.
  static constexpr std::size_t kMaxBlanksAfterX = 8;
  // The string space of all variables together (characters, references and
  // names), far beyond what a BASIC program can hold; an assignment that
  // would pass it leaves the variable holding nothing, so that no file can
  // make the import hold more than this.
  static constexpr std::size_t kStringSpace = std::size_t{4} << 20;
  // What playing and copying strings may cost over the whole program,
  // beyond this start: one part (text or reference) looked at or copied
  // for each byte of the program read so far and each character of music
  // given. A reference
  // that plays nothing still costs its part, so strings that multiply
  // references to nothing cannot make the import run for minutes: the work
  // stays within the file's size and the music it gives. Past the budget
  // the rest of a string plays nothing.
  static constexpr std::size_t kWorkBudget = std::size_t{64} << 10;

  // Reads one line of the program: its assignments change the variables,
  // and the non-empty strings of its PLAY statements, in their order, are
  // appended to `plays`. Only the first voice of a PLAY statement counts.
  // A string too long for a song comes cut to kLongest characters.
  void ReadLine(std::string_view line, std::vector<std::string>& plays);
  // The parts of strings looked at so far in playing them: the import's
  // work, which the budget keeps within the file's size and its music.
  std::size_t partsLookedAt() const { return parts_looked_at_; }

  // A string value: text, and the places where an "X" command plays another
  // variable (through VARPTR$), followed when the string is played.
  struct Part {
    bool reference = false;
    // The text, or the referenced variable's name in capitals.
    std::string text;
  };
  struct Value {
    std::vector<Part> parts;
    std::size_t characters = 0;
    std::size_t references = 0;

    void append(const Value& other);
    void appendText(std::string_view text);
    void appendReference(std::string_view name);
  };

 private:
  class Line;

  const Value* find(const std::string& name) const;
  // `known` appended to `value`, as far as the work budget pays for it
  // (nothing past it).
  void copyInto(Value& value, const Value& known);
  void assign(const std::string& name, Value value);
  void forget(const std::string& name);
  // The music a PLAY statement's value stands for, with each "X" before a
  // reference replaced by the referenced variable's music.
  std::string resolve(const Value& value);
  // False once the music has grown too long for a song.
  bool resolveInto(const Value& value, std::string& music, int depth, int& parts_left);
  // A string's text, with each "X" that names a variable ("XA$;") played
  // as an "X" with VARPTR$ is.
  bool resolveText(std::string_view text, std::string& music, int depth, int& parts_left);
  bool playReference(const std::string& name, std::string& music, int depth, int& parts_left);
  static std::size_t spaceOf(const std::string& name, const Value& value);

  std::unordered_map<std::string, Value> variables_;
  std::size_t space_used_ = 0;
  std::size_t work_left_ = kWorkBudget;
  std::size_t parts_looked_at_ = 0;
};

// The strings of the PLAY statements of one BASIC line read as a program of
// its own (no variable assigned before it).
std::vector<std::string> PlayStringsOfLine(std::string_view line);

}  // namespace tarvik

/*
 * Turns computer keys into PLAY text at a cursor and sounds each note as it is written. The text
 * ahead of the cursor is scanned for the octave, length, key signature and transposition in force,
 * and the pressed key is spelled to suit them. When the note is sounded, the same state goes in
 * front of it as commands, so that it is heard alone as it will be heard within the string. A
 * record of the insertions made since Play began lets a dot lengthen the last one and Backspace
 * take them back, newest first.
 */
#include "library/piano_keys.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "tui/keyboard_input.h"
#include "tui/tui_hooks.h"

namespace tarvik {
namespace {

constexpr int kHighestOctave = 6;
// Lengths divide a whole note, so a larger number is a shorter note: 64 is the shortest and 1 the
// longest that the brackets reach.
constexpr int kShortest = 64;
// The letters, and the order in which key signatures flat and sharp them.
constexpr std::string_view kLetters = "CDEFGAB";
constexpr std::string_view kFlatOrder = "BEADGCF";
constexpr std::string_view kSharpOrder = "FCGDAEB";
// A letter's index is the number of flats in its flat key (F 1, B- 2, up to G- 6); keySignature
// derives the sharp keys from the same index.
constexpr std::string_view kKeyLetters = "CFBEADG";
// For each semitone: its letter (index into kLetters) and whether it is
// that letter sharpened.
constexpr std::array<int, 12> kLetterOf = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
constexpr std::array<bool, 12> kSharp = {false, true, false, true, false, false, true, false, true, false, true, false};

// Division that rounds down for negative values too, for a positive b: -1 / 12 gives -1 here,
// where plain C++ division gives 0. Octave arithmetic needs this below C.
int floorDivide(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// What the key signature does to a letter: -1, 0 or +1.
int signatureOffset(int key_signature, char letter) {
  // Signatures are one number: 0 for none, 1 to 7 for that many flats, 8 to 14 for one to seven
  // sharps. So 2 flattens B and E, and 9 sharpens F and C.
  if (key_signature >= 1 && key_signature <= 7) {
    return kFlatOrder.substr(0, static_cast<std::size_t>(key_signature)).find(letter) != std::string_view::npos ? -1
                                                                                                                : 0;
  }
  if (key_signature >= 8) {
    return kSharpOrder.substr(0, static_cast<std::size_t>(key_signature - 7)).find(letter) != std::string_view::npos
               ? 1
               : 0;
  }
  return 0;
}

// Reads a PLAY string character by character in upper case. next() does not test for the end, so
// callers check done(), peek() or digitNext() first.
class Scanner {
 public:
  Scanner(std::string_view text) : text_(text) {}
  bool done() const { return at_ >= text_.size(); }
  char next() { return static_cast<char>(std::toupper(static_cast<unsigned char>(text_[at_++]))); }
  char peek() const { return done() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(text_[at_]))); }
  bool digitNext() const { return !done() && std::isdigit(static_cast<unsigned char>(text_[at_])) != 0; }
  // Gives 0 when no digit follows. Values wrap to a signed 16-bit number, so 40000 reads as
  // -25536.
  int number() {
    unsigned value = 0;
    while (digitNext()) value = (value * 10 + static_cast<unsigned>(next() - '0')) & 0xFFFF;
    return static_cast<int>(static_cast<std::int16_t>(value));
  }
  // Called with the opening quote already read; an unclosed comment takes the rest of the text.
  void skipComment() {
    while (!done() && text_[at_] != '"') ++at_;
    if (!done()) ++at_;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// Reads what follows K, either a count with a sign or a key letter. K3- and K3 give 3 (three
// flats), K3+ gives 3 + 7 = 10 (three sharps). Anything else leaves both the state and the scanner
// as they were.
void keySignature(Scanner& in, PlayStateAt& state) {
  int k = state.key_signature;
  if (in.digitNext()) {
    k = in.number();
    if (in.peek() == '-') {
      in.next();
    } else if (in.peek() == '+' || in.peek() == '#') {
      in.next();
      k += 7;
    }
  } else if (const std::size_t i = kKeyLetters.find(in.peek()); in.peek() != '\0' && i != std::string_view::npos) {
    in.next();
    const int index = static_cast<int>(i);
    const char after = in.peek();
    if (after == '-') {
      // C- has seven flats although its index is 0, the value plain C needs.
      k = index == 0 ? 7 : index;
    } else if (after == '+' || after == '#') {
      k = 14 - index;
    } else {
      // C and F keep 0 and 1; the other plain letters are sharp keys. D has index 5, so 14 - 5 =
      // 9, two sharps.
      k = index <= 1 ? index : 14 - index;
    }
  } else {
    return;
  }
  // Keeps the number within what signatureOffset and PlayStateCommands can tell apart: K9+ gives
  // 16, held to 14.
  state.key_signature = std::clamp(k, 0, 14);
}

}  // namespace

PlayStateAt ScanPlayState(std::string_view play, std::size_t position) {
  PlayStateAt state;
  // Only text before the position counts, and a position past the end means the whole string.
  Scanner in(play.substr(0, std::min(position, play.size())));
  while (!in.done()) {
    switch (in.next()) {
      case '"':
        in.skipComment();
        break;
      case 'O':
        state.octave = in.number();
        break;
      case '>':
        // A bare > or < steps the octave. With a number it transposes instead, adding up until a 0
        // clears it: >2>3 leaves 5, and a following >0 leaves 0.
        if (!in.digitNext()) {
          ++state.octave;
        } else if (const int n = in.number(); n == 0) {
          state.transposition = 0;
        } else {
          state.transposition += n;
        }
        break;
      case '<':
        if (!in.digitNext()) {
          --state.octave;
        } else if (const int n = in.number(); n == 0) {
          state.transposition = 0;
        } else {
          state.transposition -= n;
        }
        break;
      case 'L':
        state.length = in.number();
        break;
      case 'T':
        if (in.digitNext()) {
          // A tempo of 0 is passed over, so the one before it stays in force.
          if (const int n = in.number(); n != 0) state.tempo = n;
        }
        break;
      case 'M':
        if (in.done()) break;
        switch (in.next()) {
          case 'N':
            state.articulation = 7;
            break;
          case 'L':
            state.articulation = 8;
            break;
          case 'S':
            state.articulation = 6;
            break;
          default:
            break;
        }
        break;
      case 'K':
        keySignature(in, state);
        break;
      case 'N':
        // A note by number: its digits are not a length.
        in.number();
        break;
      default:
        break;
    }
  }
  return state;
}

std::string PianoNoteText(const PlayStateAt& state, int octave, int semitone, int length) {
  // The written semitone, which the transposition then moves (and with it
  // the note's octave).
  const int written = ((semitone - state.transposition) % 12 + 12) % 12;
  // With a transposition of 2, a wanted C is written as semitone 10 (A#). 10 + 2 = 12 crosses into
  // the next octave, so the A# must be written one octave below the wanted C.
  const int note_octave = octave - floorDivide(written + state.transposition, 12);
  std::string text;
  if (note_octave == state.octave + 1) {
    text += '>';
  } else if (note_octave == state.octave - 1) {
    text += '<';
  } else if (note_octave != state.octave) {
    text += "O" + std::to_string(note_octave);
  }
  const char letter = kLetters[static_cast<std::size_t>(kLetterOf[static_cast<std::size_t>(written)])];
  const int wanted = kSharp[static_cast<std::size_t>(written)] ? 1 : 0;
  const int given = signatureOffset(state.key_signature, letter);
  text += letter;
  // An accidental is written only where the signature does not already give the wanted pitch. With
  // one flat, semitone 11 becomes B=; with one sharp, semitone 6 is just F and semitone 5 is F=.
  if (given != wanted) {
    if (given != 0) text += '=';
    if (wanted == 1) text += '#';
  }
  if (length != state.length) text += std::to_string(length);
  return text;
}

std::string PlayStateCommands(const PlayStateAt& state) {
  std::string text = "T" + std::to_string(state.tempo) + "O" + std::to_string(state.octave) + "L" +
                     std::to_string(state.length) +
                     (state.articulation == 8 ? "ML" : state.articulation == 6 ? "MS" : "MN");
  if (state.key_signature > 0) {
    // Undoes the numbering of keySignature: 10 is written as K3+, which reads back as 3 + 7.
    text += state.key_signature > 7 ? "K" + std::to_string(state.key_signature - 7) + "+"
                                    : "K" + std::to_string(state.key_signature) + "-";
  }
  if (state.transposition > 0) text += ">" + std::to_string(state.transposition);
  if (state.transposition < 0) text += "<" + std::to_string(-state.transposition);
  return text;
}

PianoKeys::PianoKeys(KeyboardInput& input, const TuiHooks& tui_hooks) : input_(input), tui_hooks_(tui_hooks) {}

std::string PianoKeys::FunctionBarText() const {
  // One row of at most 79 characters.
  return "F7=Off ZSXDCVGBHNJM=O" + std::to_string(octave_) + " Q2W3ER5T6Y7U=O" + std::to_string(octave_ + 1) +
         " [ ]=L" + std::to_string(length_) + " .=Dot Space=Rest PgUp/PgDn Bksp";
}

// Inserts the text at the cursor and moves the cursor behind it. Text that would pass kLimit is
// refused whole with a beep, leaving play, cursor and written_ untouched.
bool PianoKeys::write(std::string& play, int& cursor, const std::string& text, const Hooks& hooks) {
  if (static_cast<int>(play.size() + text.size()) > kLimit) {
    tui_hooks_.Beep();
    return false;
  }
  // Taken before the insertion, as this is the state the new text itself starts from; replay needs
  // it.
  const PlayStateAt before = ScanPlayState(play, static_cast<std::size_t>(cursor));
  play.insert(static_cast<std::size_t>(cursor), text);
  written_.push_back({cursor, static_cast<int>(text.size()), before});
  cursor += static_cast<int>(text.size());
  if (hooks.show) hooks.show(play, cursor);
  return true;
}

int PianoKeys::Play(std::string& play, int& cursor, const Hooks& hooks) {
  // The records hold positions in the string, which may have been edited since the last call.
  written_.clear();
  cursor = std::clamp(cursor, 0, static_cast<int>(play.size()));
  const auto bar = [&] {
    if (hooks.functionBar) hooks.functionBar(FunctionBarText());
  };
  // Sounds one record alone, led by the commands for the state before it. The note's own text,
  // with its octave step and dot, is then read as it stands in the field.
  const auto replay = [&](const Written& note) {
    if (hooks.sound) {
      hooks.sound(PlayStateCommands(note.before) +
                  play.substr(static_cast<std::size_t>(note.start), static_cast<std::size_t>(note.size)));
    }
  };
  bar();
  if (hooks.show) hooks.show(play, cursor);
  for (;;) {
    input_.waitKey();
    const KeyRead pressed = input_.readKey();
    if (pressed.character == 0) {
      switch (key::extended(pressed.scan)) {
        case key::kF7:
          return key::kF7;
        case key::kF3:
          return key::kF3;
        case key::kPgUp:
          // The upper row plays octave_ + 1, so octave_ stops at 5 to keep that row within octave
          // 6.
          if (octave_ + 1 < kHighestOctave) {
            ++octave_;
            bar();
          } else {
            tui_hooks_.Beep();
          }
          continue;
        case key::kPgDn:
          if (octave_ > 0) {
            --octave_;
            bar();
          } else {
            tui_hooks_.Beep();
          }
          continue;
        default:
          tui_hooks_.Beep();
          continue;
      }
    }
    const int ch = pressed.character;
    if (ch == key::kTab || ch == key::kEnter || ch == key::kEsc) return ch;
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const std::size_t lower_key = kLowerRow.find(upper);
    const std::size_t upper_key = kUpperRow.find(upper);
    if (ch > ' ' && (lower_key != std::string_view::npos || upper_key != std::string_view::npos)) {
      // The rows share no character, so missing from the lower one means the upper. The place in
      // the row is the semitone: V is at 5 in the lower row, an F.
      const bool high = lower_key == std::string_view::npos;
      const int semitone = static_cast<int>(high ? upper_key : lower_key);
      const PlayStateAt state = ScanPlayState(play, static_cast<std::size_t>(cursor));
      if (write(play, cursor, PianoNoteText(state, octave_ + (high ? 1 : 0), semitone, length_), hooks)) {
        replay(written_.back());
      }
      continue;
    }
    switch (ch) {
      case '[':
      case ']': {
        // The left bracket shortens (4 to 8) and the right one lengthens (4 to 2). At 1, halving
        // gives 0, which is refused.
        const int next = ch == '[' ? length_ * 2 : length_ / 2;
        if (next < 1 || next > kShortest) {
          tui_hooks_.Beep();
        } else {
          length_ = next;
          bar();
        }
        break;
      }
      case '.':
        // Only right behind the note just written.
        if (written_.empty() || written_.back().start + written_.back().size != cursor ||
            static_cast<int>(play.size()) + 1 > kLimit) {
          tui_hooks_.Beep();
        } else {
          play.insert(static_cast<std::size_t>(cursor), ".");
          // The record grows with the dot, so that Backspace removes both together and replay
          // sounds the dotted length.
          ++written_.back().size;
          ++cursor;
          if (hooks.show) hooks.show(play, cursor);
          replay(written_.back());
        }
        break;
      case ' ': {
        const PlayStateAt state = ScanPlayState(play, static_cast<std::size_t>(cursor));
        // A rest is recorded like a note, so a dot or Backspace works on it, but it is not sounded
        // when written.
        write(play, cursor, length_ == state.length ? "P" : "P" + std::to_string(length_), hooks);
        break;
      }
      case key::kBackspace:
        if (written_.empty()) {
          tui_hooks_.Beep();
        } else {
          // Insertions all happen at the cursor, so the records lie end to end. Removing the
          // newest leaves the positions of the earlier ones right and puts the cursor at the end
          // of the one before.
          const Written last = written_.back();
          written_.pop_back();
          play.erase(static_cast<std::size_t>(last.start), static_cast<std::size_t>(last.size));
          cursor = last.start;
          if (hooks.show) hooks.show(play, cursor);
        }
        break;
      default:
        tui_hooks_.Beep();
        break;
    }
  }
}

}  // namespace tarvik

#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class KeyboardInput;
struct TuiHooks;

// What a PLAY string has set at a place in it: the state a note written
// there plays in. Comments are passed over; a repeat group counts once.
struct PlayStateAt {
  int octave = 4;
  int length = 4;
  int tempo = 120;
  int articulation = 7;
  int key_signature = 0;
  int transposition = 0;
};
PlayStateAt ScanPlayState(std::string_view play, std::size_t position);

// The PLAY text of one key at a place whose state is `state`: the octave
// (">", "<" or O), a length only where it differs from the string's, and
// the accidentals the key signature and transposition there call for.
std::string PianoNoteText(const PlayStateAt& state, int octave, int semitone, int length);
// Commands that put an interpreter in `state` from the play defaults.
std::string PlayStateCommands(const PlayStateAt& state);

// The computer keyboard as a piano over the PLAY field: the lower rows
// play the keyboard's octave, the upper rows the octave above; each key
// sounds its note at once (through `sound`, under the Conductor) and
// writes it at the cursor, so that what was heard is what plays back.
class PianoKeys {
 public:
  // The letters of the two rows, C to B.
  static constexpr std::string_view kLowerRow = "ZSXDCVGBHNJM";
  static constexpr std::string_view kUpperRow = "Q2W3ER5T6Y7U";
  static constexpr int kLimit = 1680;

  struct Hooks {
    // Plays a PLAY string at once (a key pressed meanwhile cuts it short
    // and stays waiting).
    std::function<void(std::string_view play)> sound;
    // Shows the field with the cursor at a place in it.
    std::function<void(std::string_view play, int cursor)> show;
    // Writes the Function Bar.
    std::function<void(std::string_view text)> functionBar;
  };

  PianoKeys(KeyboardInput& input, const TuiHooks& tui_hooks);

  // Until F7 (back to editing: returns F7) or a key that ends the field
  // (Tab, Enter, Esc, F3: returned). `cursor` is the place in `play`.
  int Play(std::string& play, int& cursor, const Hooks& hooks);

  int octave() const { return octave_; }
  int length() const { return length_; }
  // The Function Bar while the keys are on.
  std::string FunctionBarText() const;

 private:
  struct Written {
    int start = 0;
    int size = 0;
    PlayStateAt before;
  };
  bool write(std::string& play, int& cursor, const std::string& text, const Hooks& hooks);

  KeyboardInput& input_;
  const TuiHooks& tui_hooks_;
  // The keyboard's octave (its lower rows) and the length of the next note.
  int octave_ = 4;
  int length_ = 4;
  std::vector<Written> written_;
};

}  // namespace tarvik

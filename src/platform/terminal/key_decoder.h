#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pit_time.h"

namespace tarvik {

// The keys a terminal reports, before they become BIOS key words.
enum class TermKey : std::uint8_t {
  None,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  Delete,
  Centre,  // keypad 5
  Backspace,
  Enter,    // keypad Enter
  BackTab,  // Shift-Tab
  Function,
};

inline constexpr std::uint8_t kShiftModifier = 1;
inline constexpr std::uint8_t kAltModifier = 2;
inline constexpr std::uint8_t kCtrlModifier = 4;

// One thing read from the terminal: a typed character (Unicode, control
// characters included) or a key the terminal library recognised.
struct TermEvent {
  enum class Kind : std::uint8_t { Character, Key };
  Kind kind = Kind::Character;
  char32_t character = 0;
  TermKey key = TermKey::None;
  std::uint8_t function = 0;  // F1-F12 when key is Function
  std::uint8_t modifiers = 0;
  // The key's own bytes began with an Escape (a sequence such as "ESC [21~").
  bool escaped = false;

  static TermEvent typed(char32_t ch) { return {Kind::Character, ch, TermKey::None, 0, 0, false}; }
  static TermEvent named(TermKey key, std::uint8_t modifiers = 0) {
    return {Kind::Key, 0, key, 0, modifiers, false};
  }
  static TermEvent functionKey(int number, std::uint8_t modifiers = 0) {
    return {Kind::Key, 0, TermKey::Function, static_cast<std::uint8_t>(number), modifiers, false};
  }
  TermEvent sentAsSequence() const {
    TermEvent event = *this;
    event.escaped = true;
    return event;
  }
  bool operator==(const TermEvent&) const = default;
};

// What a terminal event means for the program.
struct KeyAction {
  enum class Kind : std::uint8_t {
    Key,      // key_word goes to the keyboard buffer
    Refused,  // a character code page 437 cannot hold: the caller beeps
    Suspend,  // Ctrl-Z: stop as terminal programs do
    Pasted,   // key_word is a character of pasted text: text, never a command
  };
  Kind kind = Kind::Key;
  std::uint16_t key_word = 0;

  static KeyAction key(std::uint16_t word) { return {Kind::Key, word}; }
  bool operator==(const KeyAction&) const = default;
};

// The BIOS key word (scan code high byte, character low byte) of a key
// pressed without an Escape before it; none for combinations a PC keyboard
// does not report (Ctrl-Alt arrows, say).
std::optional<KeyAction> keyActionFor(const TermEvent& event);

// Terminal bytes after an Escape ("[1;5D", "OA", "[21~" ...) as a key, for
// sequences the terminal description lacks.
std::optional<TermEvent> parseKeySequence(std::string_view after_escape);

// Every sequence the program knows, Escape included, each of which
// parseKeySequence understands: xterm, rxvt and Linux console forms, with
// Shift, Alt and Ctrl. The terminal library is taught those it does not have.
std::vector<std::string> knownKeySequences();

// Turns terminal events into key actions. Times are when the bytes arrived.
// An Escape that is followed within `escape_window` by another key makes it
// an Alt key (Escape a is Alt-A); an Escape with nothing after it for
// `escape_window` is the Esc key, and so is one followed by a key whose own
// bytes begin with an Escape (Esc pressed just before F10). "Escape [" and
// "Escape O" start a sequence the terminal library did not recognise: it is
// read to its end and decoded here, or dropped, never typed as text.
//
// A bracketed paste ("Escape [200~" ... "Escape [201~") is text: its line
// ends (CR, LF, CR LF) become blanks; control characters, characters code
// page 437 cannot hold and the keys the terminal library found in it are
// dropped, so nothing in a paste acts as Enter, Esc or a function key. A
// paste whose end marker never comes ends once the terminal has been silent
// for `paste_silence`.
class KeyDecoder {
 public:
  static constexpr PitClocks kPasteSilence = kPitClocksPerSecond;

  explicit KeyDecoder(PitClocks escape_window, PitClocks paste_silence = kPasteSilence)
      : escape_window_(escape_window), paste_silence_(paste_silence) {}

  // An event that arrived at `now` (never earlier than the one before).
  void feed(const TermEvent& event, PitClocks now, std::vector<KeyAction>& out);
  // Nothing more to read at `now`: settles an Escape that has waited long enough.
  void idle(PitClocks now, std::vector<KeyAction>& out);
  // When idle must be called again to settle a waiting Escape; kForever if
  // nothing waits.
  PitClocks settleTime() const;

 private:
  // Paste: inside a paste; PasteEscape: an Escape came in it; PasteSequence:
  // "Escape [" came in it, read to its end (the end marker, or dropped).
  enum class State : std::uint8_t { Ground, Escape, Sequence, Paste, PasteEscape, PasteSequence };

  bool pasting() const { return state_ >= State::Paste; }
  bool pasteOver(PitClocks now) const { return now - paste_time_ >= paste_silence_; }
  void feedAfterEscape(const TermEvent& event, PitClocks now, std::vector<KeyAction>& out);
  void feedSequence(const TermEvent& event, PitClocks now, std::vector<KeyAction>& out);
  void feedPaste(const TermEvent& event, std::vector<KeyAction>& out);
  void feedPasteSequence(const TermEvent& event, std::vector<KeyAction>& out);
  void emitPasted(char32_t ch, std::vector<KeyAction>& out);
  void emitPlain(const TermEvent& event, std::vector<KeyAction>& out);

  PitClocks escape_window_;
  PitClocks paste_silence_;
  State state_ = State::Ground;
  PitClocks escape_time_{0};
  // When the last byte of a paste came.
  PitClocks paste_time_{0};
  // The paste's last character was a CR: an LF after it ends the same line.
  bool after_cr_ = false;
  std::string sequence_;
};

}  // namespace tarvik

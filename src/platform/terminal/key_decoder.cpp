#include "platform/terminal/key_decoder.h"

#include <array>
#include <charconv>

#include "platform/cp437.h"
#include "platform/pc/key_words.h"

namespace tarvik {
namespace {

constexpr char32_t kEscape = 0x1B;

// The PC keyboard's rows: the scan code of the first key, then the keys'
// characters unshifted and shifted.
struct KeyRow {
  std::uint8_t first_scan;
  std::string_view plain;
  std::string_view shifted;
};
constexpr std::array<KeyRow, 4> kKeyRows = {{
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
}};
constexpr std::uint8_t kSpaceScan = 0x39;

// Scan code of the key that types an ASCII character; 0 if none.
std::uint8_t scanCodeOf(char32_t ch) {
  if (ch == U' ') return kSpaceScan;
  for (const KeyRow& row : kKeyRows) {
    for (std::size_t i = 0; i < row.plain.size(); ++i) {
      if (ch == static_cast<unsigned char>(row.plain[i]) || ch == static_cast<unsigned char>(row.shifted[i])) {
        return static_cast<std::uint8_t>(row.first_scan + i);
      }
    }
  }
  return 0;
}

std::uint16_t word(std::uint8_t scan, std::uint8_t ch) { return static_cast<std::uint16_t>(scan << 8 | ch); }

// Control characters as the PC reports the Ctrl keys that type them.
std::optional<KeyAction> controlCharacter(char32_t ch) {
  switch (ch) {
    case 0x00: return KeyAction::key(0x0300);  // Ctrl-@ (Ctrl-2, Ctrl-Space)
    case 0x03: return KeyAction::key(bios_key::kCtrlBreak);
    // Terminals whose Backspace sends DEL send ^H for Ctrl-Backspace.
    case 0x08: return KeyAction::key(0x0E7F);
    case 0x09: return KeyAction::key(0x0F09);
    case 0x0D: return KeyAction::key(0x1C0D);
    case 0x1A: return KeyAction{KeyAction::Kind::Suspend, 0};
    case 0x1B: return KeyAction::key(bios_key::kEsc);
    case 0x1C: return KeyAction::key(0x2B1C);
    case 0x1D: return KeyAction::key(0x1B1D);
    case 0x1E: return KeyAction::key(0x071E);
    case 0x1F: return KeyAction::key(0x0C1F);
    case 0x7F: return KeyAction::key(0x0E08);
    default: break;
  }
  if (ch >= 0x01 && ch <= 0x1A) {
    const char letter = static_cast<char>('a' + ch - 1);
    return KeyAction::key(word(scanCodeOf(static_cast<unsigned char>(letter)), static_cast<std::uint8_t>(ch)));
  }
  return std::nullopt;
}

std::optional<KeyAction> altCharacter(char32_t ch) {
  switch (ch) {
    case 0x08:
    case 0x7F: return KeyAction::key(0x0E00);
    case 0x09: return KeyAction::key(0xA500);
    case 0x0D: return KeyAction::key(0x1C00);
    case U' ': return KeyAction::key(0x3920);
    default: break;
  }
  const std::uint8_t scan = scanCodeOf(ch);
  if (scan == 0) return std::nullopt;
  // The digit row, - and = have codes of their own with Alt (78h-83h).
  if (scan >= 0x02 && scan <= 0x0D) return KeyAction::key(word(static_cast<std::uint8_t>(scan + 0x76), 0));
  return KeyAction::key(word(scan, 0));
}

std::optional<KeyAction> typedCharacter(const TermEvent& event) {
  const char32_t ch = event.character;
  if ((event.modifiers & kAltModifier) != 0) return altCharacter(ch);
  if (ch < 0x20 || ch == 0x7F) return controlCharacter(ch);
  if (ch < 0x7F) return KeyAction::key(word(scanCodeOf(ch), static_cast<std::uint8_t>(ch)));
  // Other characters have no key of their own; like Alt and the keypad
  // digits on the PC they arrive with scan code 0. The glyphs of the control
  // codes are refused with the rest, since they would act as Ctrl keys.
  const std::optional<std::uint8_t> code = unicodeToCp437(ch);
  if (!code || *code < 0x80) return KeyAction{KeyAction::Kind::Refused, 0};
  return KeyAction::key(word(0, *code));
}

// Scan codes of the grey keys: plain, with Ctrl, with Alt (0: none).
struct NamedKeyCodes {
  TermKey key;
  std::uint16_t plain;
  std::uint16_t ctrl;
  std::uint16_t alt;
};
constexpr std::array<NamedKeyCodes, 14> kNamedKeys = {{
    {TermKey::Up, 0x4800, 0x8D00, 0x9800},
    {TermKey::Down, 0x5000, 0x9100, 0xA000},
    {TermKey::Left, 0x4B00, 0x7300, 0x9B00},
    {TermKey::Right, 0x4D00, 0x7400, 0x9D00},
    {TermKey::Home, 0x4700, 0x7700, 0x9700},
    {TermKey::End, 0x4F00, 0x7500, 0x9F00},
    {TermKey::PageUp, 0x4900, 0x8400, 0x9900},
    {TermKey::PageDown, 0x5100, 0x7600, 0xA100},
    {TermKey::Insert, 0x5200, 0x9200, 0xA200},
    {TermKey::Delete, 0x5300, 0x9300, 0xA300},
    {TermKey::Centre, 0x4C00, 0x8F00, 0},
    {TermKey::Backspace, 0x0E08, 0x0E7F, 0x0E00},
    {TermKey::Enter, 0x1C0D, 0x1C0A, 0x1C00},
    {TermKey::BackTab, 0x0F00, 0x9400, 0xA500},
}};

std::optional<KeyAction> functionKey(int number, std::uint8_t modifiers) {
  if (number < 1 || number > 12) return std::nullopt;
  // F1-F10 are 3Bh-44h, then with Shift 54h-5Dh, Ctrl 5Eh-67h, Alt 68h-71h;
  // F11 and F12 came later and sit at 85h-8Ch.
  int scan;
  const bool alt = (modifiers & kAltModifier) != 0;
  const bool ctrl = (modifiers & kCtrlModifier) != 0;
  const bool shift = (modifiers & kShiftModifier) != 0;
  if (number <= 10) {
    scan = alt ? 0x67 + number : ctrl ? 0x5D + number : shift ? 0x53 + number : 0x3A + number;
  } else {
    scan = (alt ? 0x8B : ctrl ? 0x89 : shift ? 0x87 : 0x85) + (number - 11);
  }
  return KeyAction::key(word(static_cast<std::uint8_t>(scan), 0));
}

std::optional<KeyAction> namedKey(const TermEvent& event) {
  const bool alt = (event.modifiers & kAltModifier) != 0;
  const bool ctrl = (event.modifiers & kCtrlModifier) != 0;
  if (alt && ctrl) return std::nullopt;  // the PC BIOS reports none of these
  if (event.key == TermKey::Function) return functionKey(event.function, event.modifiers);
  for (const NamedKeyCodes& codes : kNamedKeys) {
    if (codes.key != event.key) continue;
    // Shift leaves the grey keys as they are.
    const std::uint16_t code = alt ? codes.alt : ctrl ? codes.ctrl : codes.plain;
    if (code == 0) return std::nullopt;
    return KeyAction::key(code);
  }
  return std::nullopt;
}

// Parameters of a sequence: "1;5" -> {1, 5}; empty fields are 0.
std::optional<std::array<int, 2>> parameters(std::string_view text) {
  std::array<int, 2> values{0, 0};
  std::size_t index = 0;
  while (!text.empty()) {
    if (index >= values.size()) return std::nullopt;
    const std::size_t semicolon = text.find(';');
    const std::string_view field = text.substr(0, semicolon);
    if (!field.empty()) {
      const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), values[index]);
      if (error != std::errc{} || end != field.data() + field.size()) return std::nullopt;
    }
    ++index;
    if (semicolon == std::string_view::npos) break;
    text.remove_prefix(semicolon + 1);
  }
  return values;
}

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
std::uint8_t modifiersFromParameter(int value) {
  if (value < 2) return 0;
  const int bits = value - 1;
  std::uint8_t modifiers = static_cast<std::uint8_t>(bits & 7);
  if ((bits & 8) != 0) modifiers |= kAltModifier;
  return modifiers;
}

std::optional<TermEvent> letterKey(char final_byte, std::uint8_t modifiers) {
  switch (final_byte) {
    case 'A': return TermEvent::named(TermKey::Up, modifiers);
    case 'B': return TermEvent::named(TermKey::Down, modifiers);
    case 'C': return TermEvent::named(TermKey::Right, modifiers);
    case 'D': return TermEvent::named(TermKey::Left, modifiers);
    case 'H': return TermEvent::named(TermKey::Home, modifiers);
    case 'F': return TermEvent::named(TermKey::End, modifiers);
    case 'E': return TermEvent::named(TermKey::Centre, modifiers);
    case 'P': return TermEvent::functionKey(1, modifiers);
    case 'Q': return TermEvent::functionKey(2, modifiers);
    case 'R': return TermEvent::functionKey(3, modifiers);
    case 'S': return TermEvent::functionKey(4, modifiers);
    default: return std::nullopt;
  }
}

// "ESC [ n ~" keys (VT220 numbering).
std::optional<TermEvent> tildeKey(int number, std::uint8_t modifiers) {
  switch (number) {
    case 1:
    case 7: return TermEvent::named(TermKey::Home, modifiers);
    case 2: return TermEvent::named(TermKey::Insert, modifiers);
    case 3: return TermEvent::named(TermKey::Delete, modifiers);
    case 4:
    case 8: return TermEvent::named(TermKey::End, modifiers);
    case 5: return TermEvent::named(TermKey::PageUp, modifiers);
    case 6: return TermEvent::named(TermKey::PageDown, modifiers);
    default: break;
  }
  if (number >= 11 && number <= 15) return TermEvent::functionKey(number - 10, modifiers);
  if (number >= 17 && number <= 21) return TermEvent::functionKey(number - 11, modifiers);
  if (number == 23 || number == 24) return TermEvent::functionKey(number - 12, modifiers);
  return std::nullopt;
}

std::optional<TermEvent> parseCsi(std::string_view body) {
  if (body.empty()) return std::nullopt;
  // The Linux console's F1-F5: ESC [ [ A ... ESC [ [ E.
  if (body.size() == 2 && body[0] == '[' && body[1] >= 'A' && body[1] <= 'E') {
    return TermEvent::functionKey(body[1] - 'A' + 1);
  }
  const char final_byte = body.back();
  const std::optional<std::array<int, 2>> params = parameters(body.substr(0, body.size() - 1));
  if (!params) return std::nullopt;
  const auto [first, second] = *params;
  switch (final_byte) {
    case '~': return tildeKey(first, modifiersFromParameter(second));
    // rxvt's modified keys: ^ Ctrl, $ Shift, @ Ctrl-Shift.
    case '^': return second == 0 ? tildeKey(first, kCtrlModifier) : std::nullopt;
    case '$': return second == 0 ? tildeKey(first, kShiftModifier) : std::nullopt;
    case '@': return second == 0 ? tildeKey(first, kCtrlModifier | kShiftModifier) : std::nullopt;
    case 'Z': return TermEvent::named(TermKey::BackTab, modifiersFromParameter(second));
    case 'a': return body.size() == 1 ? TermEvent::named(TermKey::Up, kShiftModifier) : std::optional<TermEvent>{};
    case 'b': return body.size() == 1 ? TermEvent::named(TermKey::Down, kShiftModifier) : std::optional<TermEvent>{};
    case 'c': return body.size() == 1 ? TermEvent::named(TermKey::Right, kShiftModifier) : std::optional<TermEvent>{};
    case 'd': return body.size() == 1 ? TermEvent::named(TermKey::Left, kShiftModifier) : std::optional<TermEvent>{};
    default: break;
  }
  if (first > 1) return std::nullopt;
  return letterKey(final_byte, modifiersFromParameter(second));
}

std::optional<TermEvent> parseSs3(std::string_view body) {
  if (body.empty()) return std::nullopt;
  const char final_byte = body.back();
  const std::optional<std::array<int, 2>> params = parameters(body.substr(0, body.size() - 1));
  if (!params) return std::nullopt;
  const std::uint8_t modifiers = modifiersFromParameter((*params)[0]);
  // The keypad in application mode.
  constexpr std::string_view kKeypadFinals = "pqrstuvwxynkmjoX";
  constexpr std::string_view kKeypadCharacters = "0123456789.+-*/=";
  if (const std::size_t at = kKeypadFinals.find(final_byte); at != std::string_view::npos) {
    return TermEvent::typed(static_cast<unsigned char>(kKeypadCharacters[at]));
  }
  switch (final_byte) {
    case 'M': return TermEvent::named(TermKey::Enter, modifiers);
    // rxvt's Ctrl arrows.
    case 'a': return TermEvent::named(TermKey::Up, kCtrlModifier);
    case 'b': return TermEvent::named(TermKey::Down, kCtrlModifier);
    case 'c': return TermEvent::named(TermKey::Right, kCtrlModifier);
    case 'd': return TermEvent::named(TermKey::Left, kCtrlModifier);
    default: return letterKey(final_byte, modifiers);
  }
}

bool isFinalByte(std::string_view sequence, char32_t ch) {
  if (sequence[0] == 'O') return !((ch >= U'0' && ch <= U'9') || ch == U';');
  if (sequence == "[" && ch == U'[') return false;  // the Linux console's ESC [ [
  if (sequence == "[[") return true;
  // rxvt ends Shift keys with "$", which ECMA-48 counts as an intermediate.
  return (ch >= 0x40 && ch <= 0x7E) || ch == U'$';
}

constexpr std::size_t kLongestSequence = 16;

// The markers a terminal in bracketed paste mode puts around pasted text,
// after their Escape.
constexpr std::string_view kPasteStart = "[200~";
constexpr std::string_view kPasteEnd = "[201~";

}  // namespace

std::optional<KeyAction> keyActionFor(const TermEvent& event) {
  if (event.kind == TermEvent::Kind::Character) return typedCharacter(event);
  return namedKey(event);
}

std::optional<TermEvent> parseKeySequence(std::string_view after_escape) {
  if (after_escape.size() < 2) return std::nullopt;
  if (after_escape[0] == '[') return parseCsi(after_escape.substr(1));
  if (after_escape[0] == 'O') return parseSs3(after_escape.substr(1));
  return std::nullopt;
}

std::vector<std::string> knownKeySequences() {
  std::vector<std::string> sequences;
  const std::string esc = "\x1b";
  for (char final_byte : std::string_view("ABCDHFE")) {
    sequences.push_back(esc + "[" + final_byte);
    sequences.push_back(esc + "O" + final_byte);
  }
  for (char final_byte : std::string_view("ABCDHFEPQRS")) {
    for (int m = 2; m <= 8; ++m) sequences.push_back(esc + "[1;" + std::to_string(m) + final_byte);
  }
  for (char final_byte : std::string_view("PQRSMabcdpqrstuvwxynkmjoX")) sequences.push_back(esc + "O" + final_byte);
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24}) {
    const std::string base = esc + "[" + std::to_string(n);
    sequences.push_back(base + "~");
    for (int m = 2; m <= 8; ++m) sequences.push_back(base + ";" + std::to_string(m) + "~");
    for (char rxvt : std::string_view("^$@")) sequences.push_back(base + rxvt);
  }
  for (char final_byte : std::string_view("ABCDE")) sequences.push_back(esc + "[[" + final_byte);
  for (char final_byte : std::string_view("abcdZ")) sequences.push_back(esc + "[" + final_byte);
  return sequences;
}

void KeyDecoder::emitPlain(const TermEvent& event, std::vector<KeyAction>& out) {
  if (const std::optional<KeyAction> action = keyActionFor(event)) out.push_back(*action);
}

void KeyDecoder::emitPasted(char32_t ch, std::vector<KeyAction>& out) {
  if (ch < 0x20 || ch == 0x7F) return;
  if (ch < 0x7F) {
    out.push_back({KeyAction::Kind::Pasted, word(scanCodeOf(ch), static_cast<std::uint8_t>(ch))});
    return;
  }
  // As typed, but a character without a code page 437 form is dropped
  // quietly: one beep for each would sound like an alarm.
  const std::optional<std::uint8_t> code = unicodeToCp437(ch);
  if (code && *code >= 0x80) out.push_back({KeyAction::Kind::Pasted, word(0, *code)});
}

void KeyDecoder::feedPaste(const TermEvent& event, std::vector<KeyAction>& out) {
  if (state_ == State::PasteSequence) {
    feedPasteSequence(event, out);
    return;
  }
  if (state_ == State::PasteEscape) {
    // The Escape itself is dropped; only "Escape [" may begin the end marker.
    state_ = State::Paste;
    if (event.kind == TermEvent::Kind::Character && event.character == U'[') {
      state_ = State::PasteSequence;
      sequence_.assign(1, '[');
      return;
    }
  }
  const bool cr_before = after_cr_;
  after_cr_ = false;
  // A key the terminal library found among the pasted bytes is not pressed.
  if (event.kind == TermEvent::Kind::Key) return;
  const char32_t ch = event.character;
  if (ch == kEscape) {
    state_ = State::PasteEscape;
    return;
  }
  if (ch == U'\r' || ch == U'\n') {
    after_cr_ = ch == U'\r';
    // CR LF ends one line, not two.
    if (!(ch == U'\n' && cr_before)) emitPasted(U' ', out);
    return;
  }
  emitPasted(ch, out);
}

void KeyDecoder::feedPasteSequence(const TermEvent& event, std::vector<KeyAction>& out) {
  const bool sequence_byte = event.kind == TermEvent::Kind::Character && event.character >= 0x20 &&
                             event.character < 0x7F;
  if (!sequence_byte) {
    // Broken off: the fragment is dropped, the event counts by itself.
    state_ = State::Paste;
    feedPaste(event, out);
    return;
  }
  const bool final_byte = isFinalByte(sequence_, event.character);
  sequence_.push_back(static_cast<char>(event.character));
  if (final_byte) {
    // Any sequence but the end marker is dropped, like the keys in a paste.
    state_ = sequence_ == kPasteEnd ? State::Ground : State::Paste;
  } else if (sequence_.size() > kLongestSequence) {
    state_ = State::Paste;
  }
}

void KeyDecoder::feed(const TermEvent& event, PitClocks now, std::vector<KeyAction>& out) {
  if (pasting()) {
    // A paste whose end marker was lost ends when the terminal fell silent.
    if (pasteOver(now)) {
      state_ = State::Ground;
    } else {
      paste_time_ = now;
      feedPaste(event, out);
      return;
    }
  }
  // An Escape that waited longer than its window was the Esc key, whatever
  // follows it.
  if (state_ != State::Ground && now - escape_time_ > escape_window_) idle(now, out);
  switch (state_) {
    case State::Ground:
      if (event.kind == TermEvent::Kind::Character && event.character == kEscape) {
        state_ = State::Escape;
        escape_time_ = now;
      } else {
        emitPlain(event, out);
      }
      return;
    case State::Escape: feedAfterEscape(event, now, out); return;
    case State::Sequence: feedSequence(event, now, out); return;
    default: return;
  }
}

void KeyDecoder::feedAfterEscape(const TermEvent& event, PitClocks now, std::vector<KeyAction>& out) {
  state_ = State::Ground;
  if (event.kind == TermEvent::Kind::Character) {
    if (event.character == kEscape) {
      // Esc pressed twice: two Esc keys, the second one still open for Alt.
      out.push_back(KeyAction::key(bios_key::kEsc));
      state_ = State::Escape;
      escape_time_ = now;
      return;
    }
    if (event.character == U'[' || event.character == U'O') {
      state_ = State::Sequence;
      sequence_.assign(1, static_cast<char>(event.character));
      return;
    }
  } else if (event.escaped) {
    // As with Esc Esc: the byte after this Escape was the next key's Escape.
    out.push_back(KeyAction::key(bios_key::kEsc));
    emitPlain(event, out);
    return;
  }
  TermEvent with_alt = event;
  with_alt.modifiers |= kAltModifier;
  if (const std::optional<KeyAction> action = keyActionFor(with_alt); action && action->kind == KeyAction::Kind::Key) {
    out.push_back(*action);
    return;
  }
  // No Alt form: it was Esc, then the key.
  out.push_back(KeyAction::key(bios_key::kEsc));
  emitPlain(event, out);
}

void KeyDecoder::feedSequence(const TermEvent& event, PitClocks now, std::vector<KeyAction>& out) {
  const bool sequence_byte = event.kind == TermEvent::Kind::Character && event.character >= 0x20 &&
                             event.character < 0x7F;
  if (!sequence_byte) {
    // Broken off: "Escape O" and "Escape [" on their own were Alt keys, a
    // longer fragment is dropped; the new event counts by itself.
    if (sequence_ == "[" || sequence_ == "O") {
      TermEvent alt = TermEvent::typed(static_cast<unsigned char>(sequence_[0]));
      alt.modifiers = kAltModifier;
      emitPlain(alt, out);
    }
    state_ = State::Ground;
    feed(event, now, out);
    return;
  }
  const char32_t ch = event.character;
  const bool final_byte = isFinalByte(sequence_, ch);
  sequence_.push_back(static_cast<char>(ch));
  if (final_byte) {
    state_ = State::Ground;
    if (sequence_ == kPasteStart) {
      state_ = State::Paste;
      paste_time_ = now;
      after_cr_ = false;
      return;
    }
    if (const std::optional<TermEvent> key = parseKeySequence(sequence_)) emitPlain(*key, out);
  } else if (sequence_.size() > kLongestSequence) {
    state_ = State::Ground;
  }
}

void KeyDecoder::idle(PitClocks now, std::vector<KeyAction>& out) {
  if (pasting()) {
    if (pasteOver(now)) state_ = State::Ground;
    return;
  }
  if (state_ == State::Ground || now - escape_time_ < escape_window_) return;
  if (state_ == State::Escape) {
    out.push_back(KeyAction::key(bios_key::kEsc));
  } else if (sequence_ == "[" || sequence_ == "O") {
    TermEvent alt = TermEvent::typed(static_cast<unsigned char>(sequence_[0]));
    alt.modifiers = kAltModifier;
    emitPlain(alt, out);
  }
  state_ = State::Ground;
}

PitClocks KeyDecoder::settleTime() const {
  // A paste that ends by silence has nothing left to hand over.
  return state_ == State::Ground || pasting() ? kForever : escape_time_ + escape_window_;
}

}  // namespace tarvik

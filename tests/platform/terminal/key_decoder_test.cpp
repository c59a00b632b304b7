/*
 * Checks how a stream of terminal events turns into 16-bit key words, refusals, suspends and
 * pasted text. Most tests are tables: small helpers build the events, decode() feeds them to a
 * fresh KeyDecoder at time 0 and calls idle() one second later, and runCases() compares the
 * resulting actions in order. The tests about time drive the decoder by hand, because an Escape
 * may be the Esc key, the start of an Alt key or the start of a sequence, and the stamps given to
 * feed() and idle() help decide which. Paste tests put text between two markers and expect actions
 * of kind Pasted. The two KeySequences tests call the sequence parser directly, without a decoder.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik {
namespace {

// How long an Escape may wait for what follows it. The times in the tests below are picked around
// this value: 10 ms is inside, 25 ms is the edge, 40 ms and more are outside.
constexpr PitClocks kWindow = pitFromMilliseconds(25);

using Events = std::vector<TermEvent>;
using Actions = std::vector<KeyAction>;

TermEvent ch(char32_t c) { return TermEvent::typed(c); }
TermEvent key(TermKey k, std::uint8_t modifiers = 0) { return TermEvent::named(k, modifiers); }
TermEvent fn(int n, std::uint8_t modifiers = 0) { return TermEvent::functionKey(n, modifiers); }
// The high byte of a key word is the scan code, the low byte the character: 0x1E61 is scan code 1E
// with 'a' (61h).
KeyAction word(std::uint16_t w) { return KeyAction::key(w); }
const KeyAction kRefused{KeyAction::Kind::Refused, 0};
const KeyAction kSuspend{KeyAction::Kind::Suspend, 0};

// Characters of a string, as a terminal library hands over bytes it did
// not recognise as a key: one after another, at once.
Events chars(const std::string& text) {
  Events events;
  // The loop variable must be unsigned: where char is signed, a byte of 80h or more would
  // otherwise widen to a huge char32_t.
  for (unsigned char c : text) events.push_back(ch(c));
  return events;
}

Events join(Events a, const Events& b) {
  // `a` is a copy, so a shared prefix such as `esc` or `start` can be joined again in the next
  // row.
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Everything arrives at time 0; then the terminal falls silent.
Actions decode(const Events& events) {
  KeyDecoder decoder(kWindow);
  Actions out;
  for (const TermEvent& event : events) decoder.feed(event, PitClocks{0}, out);
  // One second is well past the 25 ms window, so a lone Escape or an unfinished sequence is
  // settled before the actions are returned.
  decoder.idle(kPitClocksPerSecond, out);
  return out;
}

// One table row; `name` appears in failure messages, because the loop would otherwise not tell
// which row went wrong.
struct Case {
  const char* name;
  Events events;
  Actions expected;
};

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Actions got = decode(c.events);
    // The sizes must agree before the loop indexes `expected` by positions of `got`. A mismatch
    // returns from runCases(), so the later rows of that table do not run.
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].kind, c.expected[i].kind) << c.name << " #" << i;
      EXPECT_EQ(got[i].key_word, c.expected[i].key_word)
          << c.name << " #" << i << ": got 0x" << std::hex << got[i].key_word << ", want 0x" << c.expected[i].key_word;
    }
  }
}

TEST(KeyDecoder, TypedCharacters) {
  // Shift changes the character but not the scan code: 'a' is 1E61 and 'A' is 1E41. A character
  // with no key of its own here, such as e acute, gets scan code 0 and its code page 437 byte. One
  // with no usable byte gives a Refused action, not silence.
  runCases({
      {"a", {ch('a')}, {word(0x1E61)}},
      {"A", {ch('A')}, {word(0x1E41)}},
      {"z", {ch('z')}, {word(0x2C7A)}},
      {"1", {ch('1')}, {word(0x0231)}},
      {"0", {ch('0')}, {word(0x0B30)}},
      {"!", {ch('!')}, {word(0x0221)}},
      {"@", {ch('@')}, {word(0x0340)}},
      {"space", {ch(' ')}, {word(0x3920)}},
      {"-", {ch('-')}, {word(0x0C2D)}},
      {"=", {ch('=')}, {word(0x0D3D)}},
      {"[", {ch('[')}, {word(0x1A5B)}},
      {"{", {ch('{')}, {word(0x1A7B)}},
      {";", {ch(';')}, {word(0x273B)}},
      {"quote", {ch('"')}, {word(0x2822)}},
      {"~", {ch('~')}, {word(0x297E)}},
      {"backslash", {ch('\\')}, {word(0x2B5C)}},
      {"|", {ch('|')}, {word(0x2B7C)}},
      {"/", {ch('/')}, {word(0x352F)}},
      {"?", {ch('?')}, {word(0x353F)}},
      {"e acute is 82h without scan code", {ch(U'\u00E9')}, {word(0x0082)}},
      {"pound sign", {ch(U'\u00A3')}, {word(0x009C)}},
      {"box drawing", {ch(U'\u2550')}, {word(0x00CD)}},
      {"euro sign refused", {ch(U'\u20AC')}, {kRefused}},
      {"emoji refused", {ch(U'\U0001F3B5')}, {kRefused}},
      // The glyphs of control codes would type Ctrl keys (13 is Enter).
      {"note glyph refused", {ch(U'\u266A')}, {kRefused}},
      {"house glyph refused", {ch(U'\u2302')}, {kRefused}},
  });
}

TEST(KeyDecoder, ControlCharacters) {
  // A Ctrl letter keeps the scan code of its key and puts the control code in the low byte: 'a' is
  // 1E61, Ctrl-A 1E01. Bytes 0Dh and 09h count as Enter and Tab, not Ctrl-M and Ctrl-I. The two
  // Backspace codes cross over: byte 7Fh becomes 0E08, and byte 08h becomes 0E7F.
  runCases({
      {"Enter", {ch(0x0D)}, {word(0x1C0D)}},
      {"Tab", {ch(0x09)}, {word(0x0F09)}},
      {"Backspace as DEL", {ch(0x7F)}, {word(0x0E08)}},
      {"Ctrl-Backspace as ^H", {ch(0x08)}, {word(0x0E7F)}},
      {"Ctrl-A", {ch(0x01)}, {word(0x1E01)}},
      {"Ctrl-E", {ch(0x05)}, {word(0x1205)}},
      {"Ctrl-F", {ch(0x06)}, {word(0x2106)}},
      {"Ctrl-J", {ch(0x0A)}, {word(0x240A)}},
      {"Ctrl-Q", {ch(0x11)}, {word(0x1011)}},
      {"Ctrl-S", {ch(0x13)}, {word(0x1F13)}},
      {"Ctrl-Y", {ch(0x19)}, {word(0x1519)}},
      {"Ctrl-C is Ctrl-Break", {ch(0x03)}, {word(0x0000)}},
      {"Ctrl-@", {ch(0x00)}, {word(0x0300)}},
      {"Ctrl-backslash", {ch(0x1C)}, {word(0x2B1C)}},
      {"Ctrl-]", {ch(0x1D)}, {word(0x1B1D)}},
      {"Ctrl-Z suspends", {ch(0x1A)}, {kSuspend}},
  });
}

TEST(KeyDecoder, NamedKeys) {
  // These words mostly have a zero low byte, so a modifier has to show in the scan code. Function
  // keys run in blocks of ten: F1 is 3B and F10 is 3B + 9 = 44, with Shift 54 to 5D, and with Alt
  // 68 to 71; F11 starts elsewhere, at 85. A combination without a word, such as Ctrl-Alt-Left,
  // yields no action at all, which differs from Refused.
  runCases({
      {"Up", {key(TermKey::Up)}, {word(0x4800)}},
      {"Down", {key(TermKey::Down)}, {word(0x5000)}},
      {"Left", {key(TermKey::Left)}, {word(0x4B00)}},
      {"Right", {key(TermKey::Right)}, {word(0x4D00)}},
      {"Home", {key(TermKey::Home)}, {word(0x4700)}},
      {"End", {key(TermKey::End)}, {word(0x4F00)}},
      {"PgUp", {key(TermKey::PageUp)}, {word(0x4900)}},
      {"PgDn", {key(TermKey::PageDown)}, {word(0x5100)}},
      {"Ins", {key(TermKey::Insert)}, {word(0x5200)}},
      {"Del", {key(TermKey::Delete)}, {word(0x5300)}},
      {"Backspace key", {key(TermKey::Backspace)}, {word(0x0E08)}},
      {"keypad Enter", {key(TermKey::Enter)}, {word(0x1C0D)}},
      {"Shift-Tab", {key(TermKey::BackTab)}, {word(0x0F00)}},
      {"Shift-Left is Left", {key(TermKey::Left, kShiftModifier)}, {word(0x4B00)}},
      {"Ctrl-Left", {key(TermKey::Left, kCtrlModifier)}, {word(0x7300)}},
      {"Ctrl-Right", {key(TermKey::Right, kCtrlModifier)}, {word(0x7400)}},
      {"Ctrl-End", {key(TermKey::End, kCtrlModifier)}, {word(0x7500)}},
      {"Ctrl-PgDn", {key(TermKey::PageDown, kCtrlModifier)}, {word(0x7600)}},
      {"Ctrl-Home", {key(TermKey::Home, kCtrlModifier)}, {word(0x7700)}},
      {"Ctrl-PgUp", {key(TermKey::PageUp, kCtrlModifier)}, {word(0x8400)}},
      {"Ctrl-Shift-Right is Ctrl-Right", {key(TermKey::Right, kCtrlModifier | kShiftModifier)}, {word(0x7400)}},
      {"Ctrl-Backspace key", {key(TermKey::Backspace, kCtrlModifier)}, {word(0x0E7F)}},
      {"Alt-Up", {key(TermKey::Up, kAltModifier)}, {word(0x9800)}},
      {"Ctrl-Alt-Left has no key word", {key(TermKey::Left, kCtrlModifier | kAltModifier)}, {}},
      {"F1", {fn(1)}, {word(0x3B00)}},
      {"F5", {fn(5)}, {word(0x3F00)}},
      {"F10", {fn(10)}, {word(0x4400)}},
      {"F11", {fn(11)}, {word(0x8500)}},
      {"F12", {fn(12)}, {word(0x8600)}},
      {"Shift-F1", {fn(1, kShiftModifier)}, {word(0x5400)}},
      {"Shift-F10", {fn(10, kShiftModifier)}, {word(0x5D00)}},
      {"Ctrl-F1", {fn(1, kCtrlModifier)}, {word(0x5E00)}},
      {"Alt-F1", {fn(1, kAltModifier)}, {word(0x6800)}},
      {"Alt-F10", {fn(10, kAltModifier)}, {word(0x7100)}},
  });
}

TEST(KeyDecoder, EscapeBeforeAKeyIsAlt) {
  const TermEvent esc = ch(0x1B);
  // Alt drops the character and for letters keeps the scan code, so 'a' and 'A' both give 1E00.
  // The digit row has codes of its own, from 78 for 1 to 81 for 0. If the second event has no Alt
  // form, the Escape comes out as Esc and the event as itself. After two Escapes the first is
  // settled as Esc and the second is still free to make Alt.
  runCases({
      {"Alt-a", {esc, ch('a')}, {word(0x1E00)}},
      {"Alt-A", {esc, ch('A')}, {word(0x1E00)}},
      {"Alt-H", {esc, ch('h')}, {word(0x2300)}},
      {"Alt-R", {esc, ch('r')}, {word(0x1300)}},
      {"Alt-1", {esc, ch('1')}, {word(0x7800)}},
      {"Alt-9", {esc, ch('9')}, {word(0x8000)}},
      {"Alt-0", {esc, ch('0')}, {word(0x8100)}},
      {"Alt--", {esc, ch('-')}, {word(0x8200)}},
      {"Alt-=", {esc, ch('=')}, {word(0x8300)}},
      {"Alt-+ (Shift-=)", {esc, ch('+')}, {word(0x8300)}},
      {"Alt-space", {esc, ch(' ')}, {word(0x3920)}},
      {"Alt-Enter", {esc, ch(0x0D)}, {word(0x1C00)}},
      {"Alt-Backspace", {esc, ch(0x7F)}, {word(0x0E00)}},
      {"Alt-F10 as Escape F10", {esc, fn(10)}, {word(0x7100)}},
      {"Alt-Up as Escape Up", {esc, key(TermKey::Up)}, {word(0x9800)}},
      {"Esc then e acute: no Alt form", {esc, ch(U'\u00E9')}, {word(0x011B), word(0x0082)}},
      {"Esc Esc", {esc, esc}, {word(0x011B), word(0x011B)}},
      {"Esc Esc a: the second Escape makes Alt", {esc, esc, ch('a')}, {word(0x011B), word(0x1E00)}},
      {"Esc alone", {esc}, {word(0x011B)}},
  });
}

TEST(KeyDecoder, SequencesTheLibraryMissed) {
  const Events esc = {ch(0x1B)};
  // Here the sequences come as plain characters, so the decoder has to assemble them itself. The
  // number after the semicolon is 1 plus the modifier bits (Shift 1, Alt 2, Ctrl 4): "[1;5D" has 5
  // = 1 + 4, which is Ctrl-Left. When silence cuts a sequence short, a lone "[" or "O" after the
  // Escape is read as an Alt key, while a longer fragment such as "[1;" is dropped.
  runCases({
      {"CSI A", join(esc, chars("[A")), {word(0x4800)}},
      {"SS3 A", join(esc, chars("OA")), {word(0x4800)}},
      {"xterm Home", join(esc, chars("[H")), {word(0x4700)}},
      {"xterm End", join(esc, chars("OF")), {word(0x4F00)}},
      {"VT220 Home", join(esc, chars("[1~")), {word(0x4700)}},
      {"Ctrl-Left", join(esc, chars("[1;5D")), {word(0x7300)}},
      {"Ctrl-End", join(esc, chars("[1;5F")), {word(0x7500)}},
      {"Ctrl-PgDn", join(esc, chars("[6;5~")), {word(0x7600)}},
      {"Del", join(esc, chars("[3~")), {word(0x5300)}},
      {"F1", join(esc, chars("OP")), {word(0x3B00)}},
      {"F5", join(esc, chars("[15~")), {word(0x3F00)}},
      {"F10", join(esc, chars("[21~")), {word(0x4400)}},
      {"Shift-F1", join(esc, chars("[1;2P")), {word(0x5400)}},
      {"Shift-F10", join(esc, chars("[21;2~")), {word(0x5D00)}},
      {"Alt-F10", join(esc, chars("[21;3~")), {word(0x7100)}},
      {"Shift-Tab", join(esc, chars("[Z")), {word(0x0F00)}},
      {"Linux console F1", join(esc, chars("[[A")), {word(0x3B00)}},
      {"rxvt Ctrl-PgUp", join(esc, chars("[5^")), {word(0x8400)}},
      {"rxvt Ctrl-Left", join(esc, chars("Od")), {word(0x7300)}},
      {"keypad 1 in application mode", join(esc, chars("Oq")), {word(0x0231)}},
      {"keypad Enter", join(esc, chars("OM")), {word(0x1C0D)}},
      {"unknown sequence dropped, not typed", join(join(esc, chars("[99~")), chars("x")), {word(0x2D78)}},
      {"mouse report dropped", join(esc, chars("[<0;12;5M")), {}},
      {"Escape [ alone is Alt-[", join(esc, chars("[")), {word(0x1A00)}},
      {"Escape O alone is Alt-O", join(esc, chars("O")), {word(0x1800)}},
      {"broken-off fragment dropped", join(esc, chars("[1;")), {}},
      {"Escape O then Enter", join(join(esc, chars("O")), {ch(0x0D)}), {word(0x1800), word(0x1C0D)}},
  });
}

TEST(KeyDecoder, EscapeWaitsForItsWindow) {
  KeyDecoder decoder(kWindow);
  Actions out;
  // With nothing pending there is no moment to wake up for.
  EXPECT_EQ(decoder.settleTime(), kForever);
  decoder.feed(ch(0x1B), pitFromMilliseconds(100), out);
  // The stamp of the Escape plus the window: 100 + 25 = 125 ms.
  EXPECT_EQ(decoder.settleTime(), pitFromMilliseconds(125));
  // Calling idle() before the settle time must change nothing, or an early wake-up would split
  // Alt-F into Esc and f.
  decoder.idle(pitFromMilliseconds(110), out);
  EXPECT_TRUE(out.empty());
  // Still inside the window: Alt.
  decoder.feed(ch('f'), pitFromMilliseconds(112), out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].key_word, 0x2100);
  // The Alt key used up the Escape, so no deadline may remain.
  EXPECT_EQ(decoder.settleTime(), kForever);

  out.clear();
  decoder.feed(ch(0x1B), pitFromMilliseconds(200), out);
  // Calling idle() exactly at the end of the window, 200 + 25 = 225 ms, already settles the
  // Escape.
  decoder.idle(pitFromMilliseconds(225), out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].key_word, 0x011B);
  // Too late for Alt: a plain f.
  decoder.feed(ch('f'), pitFromMilliseconds(226), out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].key_word, 0x2166);
}

// Events stamped with when their bytes arrived, fed in one go as a busy
// program reads them late.
TEST(KeyDecoder, ArrivalTimesDecideBetweenEscAndAlt) {
  struct Timed {
    TermEvent event;
    int at_ms;
  };
  struct TimedCase {
    const char* name;
    std::vector<Timed> events;
    Actions expected;
  };
  const TermEvent esc = ch(0x1B);
  // sentAsSequence() marks a key whose bytes had an Escape of their own. An Escape before it is
  // then a separate Esc key, even at the same instant; the unmarked fn(10) in the Alt test above
  // merges into Alt-F10 instead.
  const TermEvent f10 = fn(10).sentAsSequence();
  // A character stamped exactly at the end of the window still makes Alt. In the broken-off row
  // '[' comes within the window but 'A' 95 ms after it, so the result is Alt-[ and a typed 'A';
  // with a gap of 3 ms the same characters are the Up key.
  const TimedCase cases[] = {
      {"Esc, x 200 ms later", {{esc, 0}, {ch('x'), 200}}, {word(0x011B), word(0x2D78)}},
      {"Esc, x 10 ms later is Alt-X", {{esc, 0}, {ch('x'), 10}}, {word(0x2D00)}},
      {"Esc, x just at the window's end is Alt-X", {{esc, 0}, {ch('x'), 25}}, {word(0x2D00)}},
      {"Esc, Down 150 ms later", {{esc, 0}, {key(TermKey::Down).sentAsSequence(), 150}}, {word(0x011B), word(0x5000)}},
      {"Esc, then a sequence at once: Esc and the key", {{esc, 0}, {f10, 0}}, {word(0x011B), word(0x4400)}},
      {"F10 Esc pairs", {{f10, 0}, {esc, 40}, {f10, 80}, {esc, 120}, {f10, 160}, {esc, 200}},
       {word(0x4400), word(0x011B), word(0x4400), word(0x011B), word(0x4400), word(0x011B)}},
      {"Escape [ broken off by a pause", {{esc, 0}, {ch('['), 5}, {ch('A'), 100}}, {word(0x1A00), word(0x1E41)}},
      {"a sequence split over two reads", {{esc, 0}, {ch('['), 0}, {ch('A'), 3}}, {word(0x4800)}},
  };
  for (const TimedCase& c : cases) {
    KeyDecoder decoder(kWindow);
    Actions got;
    // No idle() between the events: feed() has to notice from the new stamp alone that an earlier
    // Escape is overdue, and put out Esc first.
    for (const Timed& t : c.events) decoder.feed(t.event, pitFromMilliseconds(t.at_ms), got);
    decoder.idle(pitFromMilliseconds(10'000), got);
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].key_word, c.expected[i].key_word) << c.name << " #" << i;
  }
}

TEST(KeyDecoder, ZeroWindowSettlesAtTheFirstPause) {
  // Even a window of zero joins events with the same stamp: Escape and x at 50 make Alt-X. The
  // Escape at 60 is settled by an idle() at that same 60.
  KeyDecoder decoder(PitClocks{0});
  Actions out;
  decoder.feed(ch(0x1B), PitClocks{50}, out);
  decoder.feed(ch('x'), PitClocks{50}, out);
  decoder.feed(ch(0x1B), PitClocks{60}, out);
  decoder.idle(PitClocks{60}, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].key_word, 0x2D00);
  EXPECT_EQ(out[1].key_word, 0x011B);
}

TEST(KeyDecoder, PastedTextArrivesWhole) {
  std::string text;
  // 21 characters, 200 times, make 4200 events. There are no paste markers here, so these are
  // ordinary keys, one action for each character.
  for (int i = 0; i < 200; ++i) text += "T120 L8 O3 CDEFGAB>C ";
  const Actions got = decode(chars(text));
  ASSERT_EQ(got.size(), text.size());
  for (std::size_t i = 0; i < text.size(); ++i) ASSERT_EQ(got[i].key_word & 0xFF, static_cast<unsigned char>(text[i]));
}

// What a paste should give for a character: the same key word as when typed, with the kind
// changed. The result of keyActionFor() is dereferenced unchecked, so `c` must be a character that
// has an action.
KeyAction pasted(char c) {
  const KeyAction typed = *keyActionFor(ch(static_cast<unsigned char>(c)));
  return {KeyAction::Kind::Pasted, typed.key_word};
}
// For characters outside ASCII, which a single char cannot name; the caller gives the key word
// itself.
KeyAction pastedWord(std::uint16_t w) { return {KeyAction::Kind::Pasted, w}; }
Actions pastedText(const std::string& text) {
  Actions actions;
  for (char c : text) actions.push_back(pasted(c));
  return actions;
}
// The markers a terminal in bracketed paste mode sends around pasted text.
const std::string kPasteStart = "\x1b[200~";
const std::string kPasteEnd = "\x1b[201~";
Events paste(const std::string& text) { return chars(kPasteStart + text + kPasteEnd); }

TEST(KeyDecoder, APasteIsTextNeverKeys) {
  // The markers as events, so that rows can put named keys and non-ASCII characters between them,
  // which paste() cannot take from a string.
  const Events start = chars(kPasteStart);
  const Events end = chars(kPasteEnd);
  // A line end of any form becomes one blank, with CR LF counted once, so "a\r\n\r\nb" gives two.
  // Inside a paste a character with no code page byte is dropped rather than refused. An Escape
  // typed just before the start marker is still the Esc key, since the marker brings its own. One
  // literal is split after "\x1b" because a following 'b' would be read as another hex digit.
  runCases({
      {"letters keep their key words", paste("aB1"), pastedText("aB1")},
      {"CR LF, CR and LF each end a line as one blank", paste("a\r\nb\rc\nd"), pastedText("a b c d")},
      {"an empty line is a blank of its own", paste("a\r\n\r\nb"), pastedText("a  b")},
      {"Tab, Backspace, Ctrl-C, Ctrl-Z and NUL are dropped", join(join(start, {ch(0x09), ch(0x7F), ch(0x08), ch(0x03), ch(0x1A), ch(0x00),
                                                       ch('x')}),
                                          end),
       pastedText("x")},
      {"an Escape in a paste is no Esc", paste("a\x1b" "b"), pastedText("ab")},
      {"sequences in a paste are dropped, not keys", paste("a\x1b[Ab\x1b[31mc\x1b[21~"), pastedText("abc")},
      {"keys the terminal library found in a paste are dropped",
       join(join(start, {ch('a'), key(TermKey::Up).sentAsSequence(), fn(10).sentAsSequence(), key(TermKey::Enter),
                         ch('b')}),
            end),
       pastedText("ab")},
      {"code page 437 characters kept, others dropped without a beep",
       join(join(start, {ch(U'\u00E9'), ch(U'\u20AC'), ch(U'\U0001F3B5'), ch(U'\u266A'), ch(U'\u2550')}), end),
       {pastedWord(0x0082), pastedWord(0x00CD)}},
      {"keys are keys again after the end marker", join(paste("x"), chars("\rq")),
       {pasted('x'), word(0x1C0D), word(0x1071)}},
      {"a start marker inside a paste is dropped", paste("a" + kPasteStart + "b"), pastedText("ab")},
      {"Escape just before the end marker", chars(kPasteStart + "a\x1b" + kPasteEnd + "q"),
       {pasted('a'), word(0x1071)}},
      {"a sequence broken off by a line end", paste("a\x1b[1\rb"), pastedText("a b")},
      {"Esc pressed just before a paste", join({ch(0x1B)}, paste("a")), {word(0x011B), pasted('a')}},
      {"an empty paste", join(paste(""), chars("q")), {word(0x1071)}},
  });
}

TEST(KeyDecoder, PasteMarkersSplitOverReadsAndALostEndMarker) {
  // Bytes that come together in one read, all with the same stamp.
  struct Timed {
    std::string bytes;
    int at_ms;
  };
  struct TimedCase {
    const char* name;
    std::vector<Timed> reads;
    Actions expected;
  };
  // The pauses lie on both sides of one second: after 900 ms of silence CR is still a blank in the
  // paste, after 1100 ms it is Enter again. An end marker that comes after the paste was given up
  // must still be swallowed, and the q behind it typed.
  const TimedCase cases[] = {
      {"markers split over reads",
       {{"\x1b[20", 0}, {"0~ab\x1b", 2}, {"[2", 3}, {"01~", 4}, {"\r", 500}},
       {pasted('a'), pasted('b'), word(0x1C0D)}},
      {"the start marker's Escape alone in a read", {{"\x1b", 0}, {"[200~a" + kPasteEnd, 1}}, {pasted('a')}},
      {"an end marker late by a pause is still the end", {{kPasteStart + "a\x1b[", 0}, {"201~\r", 800}},
       {pasted('a'), word(0x1C0D)}},
      {"a paste goes on over a pause", {{kPasteStart + "a", 0}, {"\rb" + kPasteEnd, 900}}, pastedText("a b")},
      {"no end marker: after a second of silence keys are keys",
       {{kPasteStart + "a", 0}, {"\r", 1100}, {"\x1b", 1200}},
       {pasted('a'), word(0x1C0D), word(0x011B)}},
      {"a late end marker types nothing", {{kPasteStart + "a", 0}, {kPasteEnd + "q", 2000}}, {pasted('a'), word(0x1071)}},
  };
  for (const TimedCase& c : cases) {
    KeyDecoder decoder(kWindow);
    Actions got;
    for (const Timed& t : c.reads) {
      for (unsigned char byte : t.bytes) decoder.feed(ch(byte), pitFromMilliseconds(t.at_ms), got);
      // As between two reads: idle() at the stamp just fed. No time has passed, so an Escape at
      // the end of a read must stay pending, or a marker cut after its first byte would turn into
      // Esc and typed text.
      decoder.idle(pitFromMilliseconds(t.at_ms), got);
    }
    decoder.idle(pitFromMilliseconds(10'000), got);
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      // Compares the kind as well as the word; a typed and a pasted 'a' have the same word, 1E61.
      EXPECT_EQ(got[i], c.expected[i]) << c.name << " #" << i << ": got 0x" << std::hex << got[i].key_word;
    }
  }
}

TEST(KeyDecoder, APasteNeedsNoWakeUp) {
  KeyDecoder decoder(kWindow);
  Actions out;
  for (unsigned char byte : kPasteStart + "a") decoder.feed(ch(byte), PitClocks{0}, out);
  // An open paste sets no deadline, so a caller that sleeps until settleTime() is not woken for
  // it.
  EXPECT_EQ(decoder.settleTime(), kForever);
  decoder.feed(ch(0x1B), PitClocks{0}, out);
  // The same holds for an Escape inside the paste. It can never become an Esc key there, so there
  // is nothing to settle by the clock.
  EXPECT_EQ(decoder.settleTime(), kForever);
  decoder.idle(pitFromMilliseconds(100), out);
  EXPECT_EQ(out, (Actions{pasted('a')}));
}

TEST(KeyDecoder, ALongPasteArrivesWholeAsText) {
  std::string text;
  while (text.size() < 1500) text += "T120 L8 O3 CDEFGAB>C\r\n";
  const Actions got = decode(paste(text));
  std::string expected;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Dropping LF and turning CR into a blank matches the decoder here because each line of the
    // text ends in CR LF; a lone LF would have to become a blank too.
    if (text[i] == '\n') continue;
    expected.push_back(text[i] == '\r' ? ' ' : text[i]);
  }
  EXPECT_EQ(got, pastedText(expected));
}

TEST(KeySequences, EveryKnownSequenceDecodes) {
  const std::vector<std::string> sequences = knownKeySequences();
  // Guards against a list that has shrunk or is empty, with which the loop below would check
  // little or nothing.
  EXPECT_GT(sequences.size(), 200u);
  for (const std::string& sequence : sequences) {
    // Comes before substr(1), which would throw on an empty string; for an empty string, index 0
    // reads as a NUL, and this assertion fails first.
    ASSERT_EQ(sequence[0], '\x1b');
    EXPECT_TRUE(parseKeySequence(std::string_view(sequence).substr(1)).has_value()) << sequence.substr(1);
  }
}

TEST(KeySequences, Parsing) {
  struct SequenceCase {
    const char* after_escape;
    std::optional<TermEvent> event;
  };
  // Modifier 9 is 1 + 8, the Meta bit. The rows without an event show what the parser turns down:
  // a number that belongs to no key (16, between F5 at 15 and F6 at 17), a first number other than
  // 1 before a letter ("[2;5A"), an unknown letter, an unfinished sequence and an unknown
  // introducer.
  const SequenceCase cases[] = {
      {"[1;5D", TermEvent::named(TermKey::Left, kCtrlModifier)},
      {"[1;3A", TermEvent::named(TermKey::Up, kAltModifier)},
      {"[1;9A", TermEvent::named(TermKey::Up, kAltModifier)},  // Meta counts as Alt
      {"[5;5~", TermEvent::named(TermKey::PageUp, kCtrlModifier)},
      {"[2$", TermEvent::named(TermKey::Insert, kShiftModifier)},
      {"[24;2~", TermEvent::functionKey(12, kShiftModifier)},
      {"[17~", TermEvent::functionKey(6)},
      {"OH", TermEvent::named(TermKey::Home)},
      {"OE", TermEvent::named(TermKey::Centre)},
      {"[a", TermEvent::named(TermKey::Up, kShiftModifier)},
      {"[16~", std::nullopt},
      {"[2;5A", std::nullopt},
      {"[x", std::nullopt},
      {"[", std::nullopt},
      {"Xa", std::nullopt},
  };
  for (const SequenceCase& c : cases) EXPECT_EQ(parseKeySequence(c.after_escape), c.event) << c.after_escape;
}

}  // namespace
}  // namespace tarvik

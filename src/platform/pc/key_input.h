#pragma once

#include <cstdint>

#include "platform/pc/clock.h"
#include "platform/pit_time.h"

namespace tarvik {

// Receives BIOS key words (scan code high byte, character low byte).
class KeySink {
 public:
  virtual ~KeySink() = default;
  virtual void pushKey(std::uint16_t key_word) = 0;
  // A character of pasted text: text for a field being edited, never a
  // command. A sink without fields drops it.
  virtual void pushPasted(std::uint16_t /*key_word*/) {}
  // A typed character the keyboard cannot give (code page 437 has no form
  // for it): no key, but the program refuses it audibly.
  virtual void refuseKey() {}
};

// Lock states in the bits of the BIOS shift flags.
inline constexpr std::uint8_t kCapsLockBit = 0x40;
inline constexpr std::uint8_t kNumLockBit = 0x20;
inline constexpr std::uint8_t kScrollLockBit = 0x10;
inline constexpr std::uint8_t kInsertBit = 0x80;

// Where keys come from: the terminal, or a test's script.
class KeyInput {
 public:
  virtual ~KeyInput() = default;
  // Hands over every key that has arrived, without blocking.
  virtual void pump(KeySink& sink) = 0;
  // Blocks until input may be there or the deadline passes (kForever: no
  // deadline). Waiting for ever with nothing left to come is a test failure,
  // which the script reports itself.
  virtual void waitForInput(PitClocks deadline) = 0;
  // Sleeps on `clock` until the deadline, or until a key may have arrived or
  // a signal came: the wait of a playing note, which a key cuts short.
  // Unlike waitForInput nothing is typed because of it: the program is busy,
  // not asking. Callers look at the keys and loop.
  virtual void sleepUntilInput(Clock& clock, PitClocks deadline) { clock.waitUntil(deadline); }
  // Drops every key that has arrived and not been handed over, and whatever
  // the terminal holds still unread: around a shell, keys meant for it.
  virtual void discardInput() {}
  // Caps, Num and Scroll Lock as the BIOS shift-flag bits.
  virtual std::uint8_t lockStates() const { return 0; }
};

}  // namespace tarvik

/*
 * Queues key words: pushKey appends them, readKey takes them from the front, and the calls that
 * look for a key pump the input first.
 */
#include "platform/keyboard_bios.h"

namespace tarvik {

KeyboardBios::KeyboardBios(KeyInput& input, Clock& clock) : input_(input), clock_(clock) {}

bool KeyboardBios::keyAvailable() {
  input_.pump(*this);
  return !buffer_.empty();
}

std::uint16_t KeyboardBios::peekKey() {
  if (!keyAvailable()) return 0;
  return buffer_.front();
}

// Loops because waitForKey waits only once and may return at its deadline with the queue still
// empty.
std::uint16_t KeyboardBios::readKey() {
  while (!keyAvailable()) waitForKey(kForever);
  const std::uint16_t key = buffer_.front();
  buffer_.pop_front();
  return key;
}

// Does not pump, so the insert bit is as of the last pushKey.
std::uint8_t KeyboardBios::shiftFlags() const {
  return static_cast<std::uint8_t>((insert_on_ ? kInsertBit : 0) |
                                   (input_.lockStates() & (kCapsLockBit | kNumLockBit | kScrollLockBit)));
}

void KeyboardBios::waitForKey(PitClocks deadline) {
  if (keyAvailable()) return;
  // The screen is brought up to date before the program sits waiting.
  clock_.announceWait(deadline);
  input_.waitForInput(deadline);
  input_.pump(*this);
}

bool KeyboardBios::anyKeyWaiting(const std::function<bool(std::uint16_t key_word)>& test) {
  input_.pump(*this);
  for (const std::uint16_t key_word : buffer_) {
    if (test(key_word)) return true;
  }
  return false;
}

void KeyboardBios::pushKey(std::uint16_t key_word) {
  // Flips as the key arrives, not when it is read; the word is still queued.
  if (key_word == kInsKeyWord) insert_on_ = !insert_on_;
  buffer_.push_back(key_word);
}

}  // namespace tarvik

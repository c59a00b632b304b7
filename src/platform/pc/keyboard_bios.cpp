#include "platform/pc/keyboard_bios.h"

#include <algorithm>

#include "platform/pc/key_words.h"

namespace tarvik {

KeyboardBios::KeyboardBios(KeyInput& input, Clock& clock) : input_(input), clock_(clock) {}

void KeyboardBios::fetch() {
  input_.pump(*this);
  // Not while the key source is handing keys over: the Beep takes time.
  for (; refusals_ > 0; --refusals_) {
    if (on_refusal_) on_refusal_();
  }
  // Pasted keys are dropped as they come to the front for a reader that
  // takes none; those behind a key wait for whoever reads them.
  while (!pastes_accepted_ && !buffer_.empty() && buffer_.front().pasted) take();
}

KeyboardBios::BufferedKey KeyboardBios::take() {
  const BufferedKey key = buffer_.front();
  buffer_.pop_front();
  if (key.pasted) --pasted_waiting_;
  return key;
}

bool KeyboardBios::keyAvailable() {
  fetch();
  return !buffer_.empty();
}

std::uint16_t KeyboardBios::peekKey() { return peekBufferedKey().word; }

KeyboardBios::BufferedKey KeyboardBios::peekBufferedKey() {
  if (!keyAvailable()) return {};
  return buffer_.front();
}

std::uint16_t KeyboardBios::readKey() { return readBufferedKey().word; }

KeyboardBios::BufferedKey KeyboardBios::readBufferedKey() {
  while (!keyAvailable()) waitForKey(kForever);
  return take();
}

std::uint8_t KeyboardBios::shiftFlags() const {
  return static_cast<std::uint8_t>((insert_on_ ? kInsertBit : 0) |
                                   (input_.lockStates() & (kCapsLockBit | kNumLockBit | kScrollLockBit)));
}

void KeyboardBios::waitForKey(PitClocks deadline) {
  if (keyAvailable()) return;
  // The screen is brought up to date before the program sits waiting.
  clock_.announceWait(deadline);
  input_.waitForInput(deadline);
  fetch();
}

bool KeyboardBios::anyKeyWaiting(const std::function<bool(std::uint16_t key_word)>& test) {
  fetch();
  // Only typed keys count, and a paste does not make the look long.
  if (buffer_.size() == pasted_waiting_) return false;
  return std::any_of(buffer_.begin(), buffer_.end(), [&](const BufferedKey& key) { return !key.pasted && test(key.word); });
}

void KeyboardBios::pushKey(std::uint16_t key_word) {
  // Ctrl-Break (Ctrl-C) stops a paste under way: what of it still waits
  // goes, so that the break acts at once.
  if (key_word == 0 && pasted_waiting_ > 0) {
    std::erase_if(buffer_, [](const BufferedKey& key) { return key.pasted; });
    pasted_waiting_ = 0;
  }
  buffer_.push_back({key_word, false});
}

void KeyboardBios::pushPasted(std::uint16_t key_word) {
  if (pasted_waiting_ >= kMostPastedWaiting) return;
  buffer_.push_back({key_word, true});
  ++pasted_waiting_;
}

}  // namespace tarvik

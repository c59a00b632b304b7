#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

#include "platform/pc/clock.h"
#include "platform/pc/key_input.h"

namespace tarvik {

// The keyboard services of interrupt 16h over a key buffer that, unlike the
// PC's, holds any number of typed keys and a paste longer than the longest
// field (a pasted PLAY string arrives whole). Pasted characters past that
// are dropped as they arrive: no field could take them, and a paste of many
// megabytes must neither fill the memory nor keep the program busy.
class KeyboardBios final : public KeySink {
 public:
  KeyboardBios(KeyInput& input, Clock& clock);

  // A key and whether it came from a paste.
  struct BufferedKey {
    std::uint16_t word = 0;
    bool pasted = false;
  };

  // 01h: is a key waiting? (fetches what has arrived first)
  bool keyAvailable();
  // The waiting key, left in the buffer; 0 when none (Ctrl-Break is a
  // waiting key word 0, so callers check keyAvailable first).
  std::uint16_t peekKey();
  // 00h: waits for a key and removes it.
  std::uint16_t readKey();
  // The same with where the key came from.
  BufferedKey peekBufferedKey();
  BufferedKey readBufferedKey();
  // 02h: Insert (emulated), Caps, Num and Scroll Lock.
  std::uint8_t shiftFlags() const;
  // Blocks until a key is waiting or the deadline passes.
  void waitForKey(PitClocks deadline);
  // Whether a waiting key passes `test` (fetches what has arrived first).
  bool anyKeyWaiting(const std::function<bool(std::uint16_t key_word)>& test);
  // Sleeps until the deadline or until input may have arrived (a playing
  // note's wait); types nothing.
  void sleepUntilInput(PitClocks deadline) { input_.sleepUntilInput(clock_, deadline); }

  // From the key source.
  void pushKey(std::uint16_t key_word) override;
  void pushPasted(std::uint16_t key_word) override;
  // Each refusal runs the refusal handler (the Beep) once, as soon as the
  // keys that came with it are fetched.
  void refuseKey() override { ++refusals_; }
  void setRefusalHandler(std::function<void()> handler) { on_refusal_ = std::move(handler); }
  // Drops every waiting key.
  void flush() {
    buffer_.clear();
    pasted_waiting_ = 0;
  }
  // The Insert state changes only where Ins is pressed inside a text field,
  // so an Ins taken as a command (create a song) leaves the mode alone.
  void toggleInsert() { insert_on_ = !insert_on_; }
  // Drops every key typed so far, the key source's and the terminal's
  // unread ones too, and their refusals.
  void discardTyped() {
    input_.discardInput();
    buffer_.clear();
    pasted_waiting_ = 0;
    refusals_ = 0;
  }

  // Pasted characters reach only a reader that takes them (a field being
  // edited); for any other they are dropped as they come to the front, so
  // that a paste never acts as commands (letters that choose menu items, a
  // Y that answers a question).
  bool pastesAccepted() const { return pastes_accepted_; }
  void setPastesAccepted(bool accepted) { pastes_accepted_ = accepted; }

  // The most pasted characters that wait at a time: more than the longest
  // field (a PLAY string of 1680) holds.
  static constexpr std::size_t kMostPastedWaiting = 2048;

 private:
  KeyInput& input_;
  Clock& clock_;
  // Fetches what has arrived, then drops the pasted keys the reader does
  // not take.
  void fetch();
  BufferedKey take();

  std::deque<BufferedKey> buffer_;
  int refusals_ = 0;
  std::function<void()> on_refusal_;
  bool insert_on_ = true;
  bool pastes_accepted_ = false;
  std::size_t pasted_waiting_ = 0;
};

}  // namespace tarvik

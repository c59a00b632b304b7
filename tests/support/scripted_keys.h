#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "platform/pc/clock.h"
#include "platform/pc/key_input.h"
#include "platform/pc/key_words.h"

namespace tarvik::test {

// Thrown when the program waits for a key and the script has none left.
struct ScriptExhausted {
  std::string screen;
};

// Keys a test types. An untimed key is typed when the program waits for
// input (as a user answers what they see); a timed key arrives at its time
// on the virtual clock, even while the program is busy playing.
class ScriptedKeys final : public KeyInput {
 public:
  explicit ScriptedKeys(VirtualClock& clock) : clock_(clock) {}

  ScriptedKeys& key(std::uint16_t key_word);
  // Each character as the key word a PC keyboard gives for it.
  ScriptedKeys& text(std::string_view characters);
  // Characters as a terminal reports them, turned into keys as the
  // terminal's are: one with no code page 437 form (the euro sign) is a
  // refusal, not a key.
  ScriptedKeys& typed(std::u32string_view characters);
  ScriptedKeys& keyAt(PitClocks when, std::uint16_t key_word);
  // Runs `action` when the program next waits for a key at this point of
  // the script (to look at the screen then), and goes on with the script.
  ScriptedKeys& then(std::function<void()> action);
  void setLockStates(std::uint8_t locks) { locks_ = locks; }
  bool empty() const { return script_.empty(); }
  // Called with the screen dump when the script runs dry.
  void setOnExhausted(std::function<std::string()> describe) { describe_ = std::move(describe); }

  void pump(KeySink& sink) override;
  void waitForInput(PitClocks deadline) override;
  // A busy program's sleep (a note): only timed keys arrive meanwhile.
  void sleepUntilInput(Clock& clock, PitClocks deadline) override;
  // Timed keys whose time has come are dropped as a terminal's would be;
  // the keys still to come are not.
  void discardInput() override;
  std::uint8_t lockStates() const override { return locks_; }

  // The BIOS key word of a printable ASCII character.
  static std::uint16_t keyWordFor(char c);

 private:
  struct Entry {
    std::uint16_t key_word;
    PitClocks when;  // -1: when the program waits
    std::function<void()> action;
    bool refused = false;
  };
  static void hand(KeySink& sink, const Entry& entry);
  VirtualClock& clock_;
  std::deque<Entry> script_;
  std::deque<Entry> released_;
  std::uint8_t locks_ = 0;
  std::function<std::string()> describe_;
};

// Key words the tests use by name: the BIOS's own.
namespace keys = bios_key;

}  // namespace tarvik::test

#pragma once

#include <functional>

namespace tarvik {

// The few calls the text screen makes upwards: the tone generator's Beep and
// Delay, the Hot Keys dispatcher, the Ctrl-Break handler and the Conductor
// text on the Status Line. The shell fills the slots at start-up; an empty
// slot does nothing, which is what tests of this layer want.
struct TuiHooks {
  std::function<void()> beep;
  // A silent wait as long as a note of that length at tempo 120 and 100%.
  std::function<void(int length)> delay;
  // Offered every waiting key; true when the dispatcher took (and removed) it.
  std::function<bool(int character, int scan)> hotKey;
  // Whether the dispatcher would take the key, asked without acting on it:
  // a playing note goes on through Hot Keys, which act between notes.
  std::function<bool(int character, int scan)> isHotKey;
  // Ends the program; never returns in the real program (it throws).
  std::function<void()> breakHandler;
  // Writes the Conductor status at the logical cursor.
  std::function<void()> conductorStatusText;
  // Called while a key wait sits idle (about twice a second): the shell
  // shows a notice that arrived meanwhile.
  std::function<void()> keyWait;

  void Beep() const {
    if (beep) beep();
  }
  void Delay(int length) const {
    if (delay) delay(length);
  }
  bool HotKey(int character, int scan) const { return hotKey ? hotKey(character, scan) : false; }
  bool IsHotKey(int character, int scan) const { return isHotKey ? isHotKey(character, scan) : false; }
  void BreakHandler() const {
    if (breakHandler) breakHandler();
  }
  void ConductorStatusText() const {
    if (conductorStatusText) conductorStatusText();
  }
  void KeyWait() const {
    if (keyWait) keyWait();
  }
};

}  // namespace tarvik

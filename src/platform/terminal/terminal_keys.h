#pragma once

#include <functional>
#include <memory>

#include "platform/pc/clock.h"
#include "platform/pc/key_input.h"
#include "platform/terminal/terminal_display.h"

namespace tarvik {

// Keys from the terminal of a TerminalDisplay, as BIOS key words. Reading
// keys takes the terminal over if nothing was shown yet. Ctrl-Z stops the
// program as it does any terminal program; a typed character that code page
// 437 cannot hold gives no key, only a refusal (KeySink::refuseKey). While
// the window is too small for the screen, every key but Ctrl-C is dropped:
// nothing acts on a screen the user cannot see.
//
// A reader thread takes the terminal's bytes as they arrive, even while the
// program is busy, and stamps each burst with its time of arrival; ncurses
// decodes them burst by burst, so an Escape is told from an Alt key by when
// its bytes came, not by when the program got round to them.
//
// The terminal is in bracketed paste mode (TerminalDisplay): pasted text
// arrives as pasted characters (KeySink::pushPasted), never as keys.
class TerminalKeys final : public KeyInput {
 public:
  TerminalKeys(TerminalDisplay& display, Clock& clock);
  ~TerminalKeys() override;
  TerminalKeys(const TerminalKeys&) = delete;
  TerminalKeys& operator=(const TerminalKeys&) = delete;

  // Everything that had arrived at the terminal when it was called.
  void pump(KeySink& sink) override;
  // Sleeps in poll() until input, a signal or the deadline.
  void waitForInput(PitClocks deadline) override;
  void sleepUntilInput(Clock& clock, PitClocks deadline) override;
  // Also while the terminal is handed back (a shell): nothing of ncurses is
  // touched, and the terminal's own input queue is flushed.
  void discardInput() override;
  // From the Linux console's LEDs where the terminal is one; 0 elsewhere.
  std::uint8_t lockStates() const override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvik

#pragma once

#include <functional>
#include <memory>

#include "platform/clock.h"
#include "platform/key_input.h"
#include "platform/terminal_display.h"

namespace tarvik {

// Keys from the terminal of a TerminalDisplay, as BIOS key words. Reading
// keys takes the terminal over if nothing was shown yet. Ctrl-Z stops the
// program as it does any terminal program; a typed character that code page
// 437 cannot hold gives no key, only the refused-character signal (by
// default the terminal's bell).
class TerminalKeys final : public KeyInput {
 public:
  TerminalKeys(TerminalDisplay& display, Clock& clock);
  ~TerminalKeys() override;
  TerminalKeys(const TerminalKeys&) = delete;
  TerminalKeys& operator=(const TerminalKeys&) = delete;

  void pump(KeySink& sink) override;
  // Sleeps in poll() on the terminal until input, a signal or the deadline.
  void waitForInput(PitClocks deadline) override;
  // From the Linux console's LEDs where the terminal is one; 0 elsewhere.
  std::uint8_t lockStates() const override;

  void setRefusedHandler(std::function<void()> handler);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvik

#pragma once

#include <csignal>
#include <memory>
#include <string_view>

#include "platform/pc/clock.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_keys.h"

namespace tarvik {

// The program's hold on the user's terminal, from before the screen is
// taken over until it is given back. It keeps the terminal settings as they
// were and gives them back on every way out: close() or the destructor,
// Ctrl-Break, every signal that ends a process (breakSignals(): the first
// sets the break flag for the key wait, a second restores the terminal and
// exits with code 1 at once), and crashes (crashSignals(): restored, then
// the signal's own action). A stop signal from outside restores the
// terminal for the time of the stop and repaints after it.
//
// One session at a time: signal handlers can reach only one.
class TerminalSession {
 public:
  explicit TerminalSession(Clock& clock, TerminalDisplayOptions options = optionsFromEnvironment());
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Standard input and output, $TERM, and no colours when NO_COLOR is set
  // to anything but the empty string.
  static TerminalDisplayOptions optionsFromEnvironment();

  TerminalDisplay& display() { return display_; }
  TerminalKeys& keys() { return keys_; }

  // Gives the terminal back; later calls do nothing.
  void close();
  // Closes the session, then writes the text (a start-up failure, say) to
  // the user's terminal, ending the line.
  void printAfterClose(std::string_view text);

 private:
  TerminalDisplay display_;
  TerminalKeys keys_;
  int output_fd_;
  bool closed_ = false;
  struct SavedHandlers;
  std::unique_ptr<SavedHandlers> saved_handlers_;
};

}  // namespace tarvik

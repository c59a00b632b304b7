#pragma once

#include <string>
#include <string_view>

namespace tarvik {

// What the terminal description says, read without taking the terminal
// over (nothing is sent to it).
struct TerminalInfo {
  bool known = false;  // the type is in the terminal database
  std::string type;    // the type asked for
  // It can put the cursor anywhere on the screen: without that (a paper
  // terminal, TERM=dumb) no full screen can be drawn.
  bool addressable = false;
  int colours = 0;
  // Cursor shapes (DECSCUSR) where the terminal has them; empty otherwise.
  std::string cursor_underline;
  std::string cursor_block;
  std::string cursor_default;
  // What puts the terminal back as the user had it: plain attributes,
  // visible cursor, its own shape, keypad back in normal mode, normal screen.
  std::string reset;
  // What takes it over again after a stop: the alternate screen, keypad
  // transmit mode, hidden cursor (the repaint shows it where it belongs).
  std::string resume;
};

// `type` empty: $TERM. A type the database does not hold is not known: its
// capabilities would be a guess.
TerminalInfo probeTerminal(std::string_view type, int fd);

}  // namespace tarvik

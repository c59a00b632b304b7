#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/pc/display.h"

namespace tarvik {

struct TerminalDisplayOptions {
  int input_fd = 0;
  int output_fd = 1;
  // The terminal type; empty: $TERM.
  std::string term;
  // False when the user asked for no colours (NO_COLOR).
  bool colour_allowed = true;
};

// The 80x25 screen on a real terminal, through ncursesw. Nothing is sent to
// the terminal until the first show() (or the first key read), so start-up
// can measure the window and refuse a small one without touching the
// screen. A larger window shows the screen centred; one that shrinks below
// 80x25 shows a one-line notice, as long as the window allows, until it is
// large enough again.
//
// ncurses keeps one current screen per process: one TerminalDisplay at a time.
class TerminalDisplay final : public Display {
 public:
  explicit TerminalDisplay(TerminalDisplayOptions options = {});
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  // The window size now, asked of the terminal itself; 0 when there is none.
  int columns() const override;
  int rows() const override;
  bool hasColour() const override;
  void allowColour() override;
  void show(const ScreenImage& image, const CursorView& cursor) override;
  void suspend() override;
  void resume() override;
  void close() override;
  bool isTerminal() const override;

  // Whether the terminal can show the screen at all: its type is known and
  // it can put the cursor anywhere. Asked before anything is sent to it.
  bool canShowScreen() const;
  // The terminal type as asked for ($TERM when none was given), and whether
  // the terminal database knows it.
  const std::string& terminalType() const;
  bool terminalKnown() const;

  // Takes the terminal over unless that has happened; false when it cannot
  // be (no terminal, no usable terminal type) or the display is closed.
  bool start();
  bool running() const;  // started, and neither suspended nor closed
  // The window changed size, or its contents were lost: repaint everything.
  void windowChanged();
  // The window is too small: the notice shows instead of the screen.
  bool showingNotice() const;
  int inputFd() const;

  // Set before the terminal is taken over, by whoever reads the terminal
  // itself (the key reader): ncurses then decodes what it is given on
  // `curses_input_fd` instead of reading the terminal, without an escape
  // delay of its own, and `reading` is told when the terminal is the
  // program's (true: taken over or back from a suspension) and when it is
  // not (false: suspended or closed), so that nothing reads it meanwhile.
  // Terminal modes still act on the terminal itself.
  void setInputFeed(int curses_input_fd, std::function<void(bool reading)> reading);

  // For signal handlers, which can only write prepared bytes: what puts the
  // terminal back as the user had it (attributes, cursor, keypad mode,
  // paste mode, normal screen), and what takes it over again after a stop.
  // While the display runs the terminal is in bracketed paste mode.
  const std::string& resetSequence() const;
  const std::string& resumeSequence() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvik

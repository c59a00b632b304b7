#pragma once

#include <memory>
#include <string>

#include "platform/display.h"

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
// 80x25 shows a one-line notice until it is large enough again.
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
  void show(const ScreenImage& image, const CursorView& cursor) override;
  void suspend() override;
  void resume() override;
  void close() override;
  bool isTerminal() const override;

  // Takes the terminal over unless that has happened; false when it cannot
  // be (no terminal, no usable terminal type) or the display is closed.
  bool start();
  bool running() const;  // started, and neither suspended nor closed
  // The window changed size, or its contents were lost: repaint everything.
  void windowChanged();
  int inputFd() const;

  // For signal handlers, which can only write prepared bytes: what puts the
  // terminal back as the user had it (attributes, cursor, keypad mode,
  // normal screen), and what takes it over again after a stop.
  const std::string& resetSequence() const;
  const std::string& resumeSequence() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvik

#pragma once

#include <functional>

#include "platform/screen_image.h"

namespace tarvik {

// The host screen that shows the ScreenImage: a terminal, or memory.
class Display {
 public:
  virtual ~Display() = default;
  virtual int columns() const = 0;
  virtual int rows() const = 0;
  virtual bool hasColour() const = 0;
  // The user asked for colour after all (a command line over NO_COLOR): a
  // screen that can show colours shows them from now on.
  virtual void allowColour() {}
  // Shows the image and cursor; only cells that changed need to be sent.
  virtual void show(const ScreenImage& image, const CursorView& cursor) = 0;
  // Hands the terminal back to the user (shell, suspend) and takes it again.
  virtual void suspend() {}
  virtual void resume() {}
  // Ends the session: the terminal as it was before the program started.
  virtual void close() {}
  // Text for the program's own stdout before the screen is up (start-up
  // failure messages and the like).
  virtual bool isTerminal() const = 0;
};

// Tests and batch runs without a terminal.
class MemoryDisplay final : public Display {
 public:
  MemoryDisplay(int columns = 80, int rows = 25, bool colour = true)
      : columns_(columns), rows_(rows), colour_(colour) {}
  int columns() const override { return columns_; }
  int rows() const override { return rows_; }
  bool hasColour() const override { return colour_ && !colour_refused_; }
  void allowColour() override { colour_refused_ = false; }
  // As NO_COLOR does: a colour screen that shows none until allowed.
  void refuseColour() { colour_refused_ = true; }
  void show(const ScreenImage& image, const CursorView& cursor) override {
    shown_ = image;
    cursor_ = cursor;
    ++shows_;
    if (on_show_) on_show_();
  }
  bool isTerminal() const override { return false; }

  const ScreenImage& shown() const { return shown_; }
  const CursorView& cursor() const { return cursor_; }
  int shows() const { return shows_; }
  // Called after every show: a test looks at the screen while the program
  // is busy (a song playing), not only when it waits for a key.
  void setOnShow(std::function<void()> on_show) { on_show_ = std::move(on_show); }

 private:
  int columns_;
  int rows_;
  bool colour_;
  bool colour_refused_ = false;
  ScreenImage shown_{};
  CursorView cursor_{};
  int shows_ = 0;
  std::function<void()> on_show_;
};

}  // namespace tarvik

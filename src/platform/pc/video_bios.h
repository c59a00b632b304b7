#pragma once

#include <cstdint>

#include "platform/pc/clock.h"
#include "platform/pc/display.h"
#include "platform/screen_image.h"

namespace tarvik {

// The video services of interrupt 10h and the text video memory they share.
// The video memory is a ScreenImage that the display shows whenever the
// program waits (at most 60 times a second).
class VideoBios final : public WaitObserver {
 public:
  VideoBios(Display& display, Clock& clock);

  // Video memory: what "memory-mapped output" reads and writes.
  ScreenImage& memory() { return memory_; }
  const ScreenImage& memory() const { return memory_; }

  // 0Fh: current mode (low byte) and columns (high byte).
  std::uint16_t readMode() const;
  // 00h: set a text mode (2, 3 or 7); clears the screen.
  void setMode(std::uint8_t mode);
  // 05h.
  void selectPage(std::uint8_t page) { page_ = page; }

  // 01h and 03h: cursor shape as start and end scan lines; start bit 20h hides.
  void setCursorShape(std::uint8_t start, std::uint8_t end);
  std::uint8_t cursorStart() const { return cursor_start_; }
  std::uint8_t cursorEnd() const { return cursor_end_; }
  // 02h and 03h. Positions off the screen are kept (the cursor is then not
  // visible), as on the PC.
  void setCursorPosition(int row, int column);
  int cursorRow() const { return cursor_row_; }
  int cursorColumn() const { return cursor_column_; }

  // 06h: scroll a window up; 0 lines clears it.
  void scrollUp(int lines, int top, int left, int bottom, int right, std::uint8_t attribute);
  // 08h: character (low byte) and attribute (high byte) at the cursor.
  std::uint16_t readCell() const;
  // 09h: character and attribute, count copies from the cursor on.
  void writeCell(std::uint8_t ch, std::uint8_t attribute, int count);
  // 0Ah: character only.
  void writeCharacter(std::uint8_t ch, int count);

  // The display's picture of the cursor.
  CursorView cursorView() const;
  // Shows memory and cursor on the display if they changed; unless forced,
  // at most once per 1/60 second.
  void present(bool force);

  Display& display() { return display_; }
  void beforeWait(PitClocks until) override;

 private:
  Display& display_;
  Clock& clock_;
  ScreenImage memory_{};
  std::uint8_t mode_ = 3;
  std::uint8_t page_ = 0;
  std::uint8_t cursor_start_ = 6;
  std::uint8_t cursor_end_ = 7;
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  ScreenImage presented_{};
  CursorView presented_cursor_{};
  bool presented_valid_ = false;
  PitClocks last_present_ = -kPitClocksPerSecond;
};

}  // namespace tarvik

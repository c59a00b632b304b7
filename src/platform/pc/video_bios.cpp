/*
 * Keeps the text screen, the cursor and the video mode in memory, and copies them to the display
 * only when present finds a difference. The writing calls touch memory alone, so many of them can
 * make up one frame. beforeWait is the point where a finished picture is brought out before the
 * program pauses.
 */
#include "platform/pc/video_bios.h"

#include <algorithm>

namespace tarvik {

VideoBios::VideoBios(Display& display, Clock& clock) : display_(display), clock_(clock) {
  mode_ = display_.hasColour() ? 3 : 7;
  memory_.fill(' ', 0x07);
}

std::uint16_t VideoBios::readMode() const {
  // The column count has just the high byte to itself, hence the cap. 80 columns in mode 3 read as
  // 0x5003.
  const int columns = std::min(display_.columns(), 255);
  return static_cast<std::uint16_t>(columns << 8 | mode_);
}

void VideoBios::setMode(std::uint8_t mode) {
  // A terminal without colours can only be the monochrome adapter.
  if (mode == 7 || !display_.hasColour()) {
    mode_ = 7;
  } else if (mode == 2 || mode == 3) {
    mode_ = mode;
  }
  // Reached for an unsupported mode number too: the mode then stays, but the screen is still
  // cleared and the cursor sent home.
  memory_.fill(' ', 0x07);
  cursor_row_ = cursor_column_ = 0;
}

void VideoBios::setCursorShape(std::uint8_t start, std::uint8_t end) {
  cursor_start_ = start;
  cursor_end_ = end;
}

void VideoBios::setCursorPosition(int row, int column) {
  cursor_row_ = row;
  cursor_column_ = column;
}

void VideoBios::scrollUp(int lines, int top, int left, int bottom, int right, std::uint8_t attribute) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, ScreenImage::kRows - 1);
  right = std::min(right, ScreenImage::kColumns - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  // Zero lines, or more than the window holds, blanks the whole window.
  if (lines <= 0 || lines > height) lines = height;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      // Rows are copied in place from the top down, so a source row is read before it is
      // overwritten. With rows 5 to 9 and 2 lines, row 5 takes row 7, and rows 8 and 9 become
      // blank.
      const int from = r + lines;
      if (from <= bottom) {
        memory_.set(r, c, memory_.character(from, c), memory_.attribute(from, c));
      } else {
        memory_.set(r, c, ' ', attribute);
      }
    }
  }
}

std::uint16_t VideoBios::readCell() const {
  if (!ScreenImage::inside(cursor_row_, cursor_column_)) return 0;
  return static_cast<std::uint16_t>(memory_.attribute(cursor_row_, cursor_column_) << 8 |
                                    memory_.character(cursor_row_, cursor_column_));
}

void VideoBios::writeCell(std::uint8_t ch, std::uint8_t attribute, int count) {
  int offset = ScreenImage::offset(cursor_row_, cursor_column_);
  if (!ScreenImage::inside(cursor_row_, cursor_column_)) return;
  // The run goes on through memory past the end of a row and stops at the end of the screen. The
  // cursor does not move.
  for (int i = 0; i < count && offset < ScreenImage::kBytes; ++i, offset += 2) {
    memory_.bytes[offset] = ch;
    memory_.bytes[offset + 1] = attribute;
  }
}

void VideoBios::writeCharacter(std::uint8_t ch, int count) {
  int offset = ScreenImage::offset(cursor_row_, cursor_column_);
  if (!ScreenImage::inside(cursor_row_, cursor_column_)) return;
  for (int i = 0; i < count && offset < ScreenImage::kBytes; ++i, offset += 2) memory_.bytes[offset] = ch;
}

CursorView VideoBios::cursorView() const {
  CursorView view;
  view.row = cursor_row_;
  view.column = cursor_column_;
  const bool hidden = (cursor_start_ & 0x20) != 0 || cursor_start_ > cursor_end_ ||
                      !ScreenImage::inside(cursor_row_, cursor_column_);
  if (hidden) {
    view.look = CursorLook::Hidden;
  } else {
    // Three scan lines or fewer is the thin insert cursor.
    view.look = cursor_end_ - cursor_start_ <= 2 ? CursorLook::Bar : CursorLook::Block;
  }
  return view;
}

void VideoBios::present(bool force) {
  const CursorView cursor = cursorView();
  // An unchanged picture is skipped even when forced.
  if (presented_valid_ && presented_ == memory_ && presented_cursor_ == cursor) return;
  const PitClocks now = clock_.now();
  // A frame held back here is not recorded as presented, so the next call still sees the
  // difference and can show it.
  if (!force && presented_valid_ && now - last_present_ < kPitClocksPerSecond / 60) return;
  display_.show(memory_, cursor);
  presented_ = memory_;
  presented_cursor_ = cursor;
  presented_valid_ = true;
  last_present_ = now;
}

}  // namespace tarvik

namespace tarvik {

void VideoBios::beforeWait(PitClocks until) {
  // A short wait between two quick notes may skip a frame; a long one never.
  present(until == kForever || until - clock_.now() > kPitClocksPerSecond / 60);
}

}  // namespace tarvik

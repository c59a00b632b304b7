/*
 * Puts characters and attributes on a text screen by one of two paths: straight into the bytes of
 * a ScreenImage, or through the BIOS at the hardware cursor. memory_mapped_ selects the path and
 * target_ the image; testMemoryMapped finds out which path the screen allows, and
 * redirectToOffscreen forces the memory path until restoreScreenTarget brings the finding back.
 * Output starts at a logical cursor that gotoCell sets and that writing does not advance. Hiding
 * the cursor nests, and the hardware cursor may lag behind the logical one until the outermost
 * showCursor.
 */
#include "tui/screen_driver.h"

#include <algorithm>
#include <cstring>

#include "platform/pc/key_input.h"
#include "platform/pc/keyboard_bios.h"
#include "platform/pc/video_bios.h"

namespace tarvik {
namespace {

// The BIOS bit in the start line that switches the cursor off.
constexpr std::uint8_t kCursorOffBit = 0x20;

// These undo row * kColumns + column: with 80 columns, cell 165 is row 2, column 5.
int cellRow(int cell) { return cell / ScreenDriver::kColumns; }
int cellColumn(int cell) { return cell % ScreenDriver::kColumns; }

}  // namespace

ScreenDriver::ScreenDriver(VideoBios& video, KeyboardBios& keyboard, InterruptVectors& vectors)
    : video_(video),
      keyboard_(keyboard),
      vectors_(vectors),
      target_(&video.memory()),
      screen_image_(&video.memory()) {}

ScreenImage& ScreenDriver::target() { return *target_; }

// Gives -1 for a position off the grid, which gotoCell accepts; the output methods then draw
// nothing instead of writing outside the image.
int ScreenDriver::logicalCell() const {
  if (!ScreenImage::inside(cursor_row_, cursor_column_)) return -1;
  return cursor_row_ * kColumns + cursor_column_;
}

void ScreenDriver::biosCursorTo(int cell) { video_.setCursorPosition(cellRow(cell), cellColumn(cell)); }

// Keeps mode 2, 3 or 7 if one is set and otherwise tries them in that order. A mode counts when
// the BIOS reports it back in the low byte; the last attempt, 7, is not compared, so the returned
// word tells the caller the outcome.
std::uint16_t ScreenDriver::selectTextMode(std::uint8_t page) {
  video_page_ = page;
  video_.selectPage(page);
  std::uint16_t mode = video_.readMode();
  const auto monochrome_settings = [this] {
    // The steps say how far the cursor's start line lies above its end line; applyCursorShape
    // subtracts them.
    overwrite_step_ = 6;
    insert_step_ = 2;
  };
  const auto read_mode = [&mode, this] {
    mode = video_.readMode();
    return mode & 0xFF;
  };
  switch (mode & 0xFF) {
    case 7:
      monochrome_settings();
      return mode;
    case 2:
    case 3:
      break;
    default:
      video_.setMode(2);
      if (read_mode() == 2) break;
      video_.setMode(3);
      if (read_mode() == 3) break;
      video_.setMode(7);
      read_mode();
      monochrome_settings();
      return mode;
  }
  overwrite_step_ = 4;
  insert_step_ = 2;
  target_ = &video_.memory();
  return mode;
}

// Writes cell after cell through the BIOS and looks for it in the image, stopping at the first
// difference. k serves as both character and attribute and wraps after 255, so cell 256 gets 0
// again. The test destroys what is on the screen and blanks it afterwards; with try_flag false the
// current setting is returned and nothing is drawn.
bool ScreenDriver::testMemoryMapped(bool try_flag) {
  if (!try_flag) return memory_mapped_;
  bool passed = true;
  std::uint8_t k = 0;
  const ScreenImage& image = target();
  for (int cell = 0; cell < kCells && passed; ++cell, ++k) {
    biosCursorTo(cell);
    video_.writeCell(k, k, 1);
    const int offset = 2 * cell;
    passed = image.bytes[offset] == k && image.bytes[offset + 1] == k;
  }
  // The second flag keeps the finding for restoreScreenTarget, because redirectToOffscreen
  // overwrites the first.
  memory_mapped_ = screen_memory_mapped_ = passed;
  if (passed) screen_image_ = target_;
  video_.setCursorPosition(0, 0);
  cursor_row_ = cursor_column_ = 0;
  video_.writeCell(' ', kPlainAttribute, kCells);
  return memory_mapped_;
}

void ScreenDriver::gotoCell(int row, int column) {
  cursor_row_ = row;
  cursor_column_ = column;
  // BIOS output happens at the hardware cursor, so on that path it has to move even while hidden.
  // With memory output and a hidden cursor the position is just noted, and showCursor catches up.
  if (!memory_mapped_ || hide_depth_ == 0) video_.setCursorPosition(row, column);
}

int ScreenDriver::cursorRow() {
  if (!memory_mapped_) syncCursor();
  return cursor_row_;
}

int ScreenDriver::cursorColumn() {
  if (!memory_mapped_) syncCursor();
  return cursor_column_;
}

// On the BIOS path the hardware cursor is the authority, so the logical one is refreshed from it
// before it is relied on.
void ScreenDriver::syncCursor() {
  cursor_row_ = video_.cursorRow();
  cursor_column_ = video_.cursorColumn();
}

// Changes the character byte and leaves the attribute byte that follows it as it was.
void ScreenDriver::putChar(std::uint8_t ch) {
  const int cell = logicalCell();
  if (cell < 0) return;
  if (memory_mapped_) {
    target().bytes[2 * cell] = ch;
  } else {
    video_.writeCharacter(ch, 1);
  }
}

void ScreenDriver::putCell(std::uint8_t ch, std::uint8_t attribute) {
  const int cell = logicalCell();
  if (cell < 0) return;
  if (memory_mapped_) {
    target().bytes[2 * cell] = ch;
    target().bytes[2 * cell + 1] = attribute;
  } else {
    video_.writeCell(ch, attribute, 1);
  }
}

// A run goes on into the following rows and stops at the end of the screen: with 80 by 25 cells,
// 20 cells from row 24, column 70 are cut to 10.
void ScreenDriver::putRun(std::uint8_t ch, std::uint8_t attribute, int count) {
  const int cell = logicalCell();
  if (cell < 0 || count <= 0) return;
  count = std::min(count, kCells - cell);
  if (memory_mapped_) {
    ScreenImage& image = target();
    for (int i = cell; i < cell + count; ++i) {
      image.bytes[2 * i] = ch;
      image.bytes[2 * i + 1] = attribute;
    }
  } else {
    video_.writeCell(ch, attribute, count);
  }
}

void ScreenDriver::setCellAttribute(std::uint8_t attribute) {
  const int cell = logicalCell();
  if (cell < 0) return;
  if (memory_mapped_) {
    target().bytes[2 * cell + 1] = attribute;
  } else {
    // The BIOS writes an attribute only along with a character, so the character already there is
    // read and written back.
    video_.writeCell(video_.readCell() & 0xFF, attribute, 1);
  }
}

// Ends at the first NUL even if the view is longer, keeps the attributes of the cells, and runs on
// into the next row when one is full. The cursor is left at the start of the text.
void ScreenDriver::putText(std::string_view text) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  if (memory_mapped_) {
    const int cell = logicalCell();
    if (cell < 0) return;
    const int count = std::min<int>(static_cast<int>(text.size()), kCells - cell);
    for (int i = 0; i < count; ++i) target().bytes[2 * (cell + i)] = static_cast<std::uint8_t>(text[i]);
    return;
  }
  syncCursor();
  const int cell = logicalCell();
  if (cell < 0) return;
  const int count = std::min<int>(static_cast<int>(text.size()), kCells - cell);
  for (int i = 0; i < count; ++i) {
    if (i > 0) biosCursorTo(cell + i);
    video_.writeCharacter(static_cast<std::uint8_t>(text[i]), 1);
  }
  video_.setCursorPosition(cursor_row_, cursor_column_);
}

// Leaves the cursor on the first cell. Pick lists call it twice on the same cells to show and
// remove the bar, so invertAttribute has to be its own inverse.
void ScreenDriver::invertCells(int row, int column, int count) {
  gotoCell(row, column);
  const int cell = logicalCell();
  if (cell < 0 || count <= 0) return;
  count = std::min(count, kCells - cell);
  if (memory_mapped_) {
    ScreenImage& image = target();
    for (int i = cell; i < cell + count; ++i) image.bytes[2 * i + 1] = invertAttribute(image.bytes[2 * i + 1]);
    return;
  }
  for (int i = 0; i < count; ++i) {
    if (i > 0) biosCursorTo(cell + i);
    // The attribute is in the high byte and the character in the low one: 0x0741 is 'A' with
    // attribute 0x07.
    const std::uint16_t cell_word = video_.readCell();
    video_.writeCell(cell_word & 0xFF, invertAttribute(static_cast<std::uint8_t>(cell_word >> 8)), 1);
  }
  video_.setCursorPosition(row, column);
}

std::uint16_t ScreenDriver::readCell() {
  const int cell = logicalCell();
  if (cell < 0) return 0;
  if (!memory_mapped_) return video_.readCell();
  const ScreenImage& image = target();
  return static_cast<std::uint16_t>(image.bytes[2 * cell + 1] << 8 | image.bytes[2 * cell]);
}

std::uint8_t ScreenDriver::readAttribute() { return static_cast<std::uint8_t>(readCell() >> 8); }

// Returns the unused rest of the buffer, so a caller can go on with the next row where this one
// ended. The count is cut to the cells left on the screen and to whole cells in the buffer: 100
// cells into 160 bytes become 80, and the rest is empty. Off the grid the buffer comes back whole.
std::span<std::uint8_t> ScreenDriver::readCells(std::span<std::uint8_t> buffer, int count) {
  if (!memory_mapped_) syncCursor();
  const int cell = logicalCell();
  if (cell < 0 || count <= 0) return buffer;
  count = std::min({count, kCells - cell, static_cast<int>(buffer.size() / 2)});
  if (memory_mapped_) {
    std::memcpy(buffer.data(), target().bytes.data() + 2 * cell, 2 * static_cast<std::size_t>(count));
  } else {
    for (int i = 0; i < count; ++i) {
      if (i > 0) biosCursorTo(cell + i);
      const std::uint16_t cell_word = video_.readCell();
      buffer[2 * i] = cell_word & 0xFF;
      buffer[2 * i + 1] = cell_word >> 8;
    }
    video_.setCursorPosition(cursor_row_, cursor_column_);
  }
  return buffer.subspan(2 * static_cast<std::size_t>(count));
}

// The counterpart of readCells, with the same clipping, byte order and returned rest.
std::span<const std::uint8_t> ScreenDriver::writeCells(std::span<const std::uint8_t> buffer, int count) {
  if (!memory_mapped_) syncCursor();
  const int cell = logicalCell();
  if (cell < 0 || count <= 0) return buffer;
  count = std::min({count, kCells - cell, static_cast<int>(buffer.size() / 2)});
  if (memory_mapped_) {
    std::memcpy(target().bytes.data() + 2 * cell, buffer.data(), 2 * static_cast<std::size_t>(count));
  } else {
    for (int i = 0; i < count; ++i) {
      if (i > 0) biosCursorTo(cell + i);
      video_.writeCell(buffer[2 * i], buffer[2 * i + 1], 1);
    }
    video_.setCursorPosition(cursor_row_, cursor_column_);
  }
  return buffer.subspan(2 * static_cast<std::size_t>(count));
}

// Goes to the BIOS even while output is redirected, so the OffscreenImage stays unchanged.
void ScreenDriver::scrollUp(int lines, int top, int left, int bottom, int right, std::uint8_t attribute) {
  video_.scrollUp(lines, top, left, bottom, right, attribute);
}

// Zero lines makes the BIOS blank the whole window. The cursor stays where it was.
void ScreenDriver::clearScreen() { video_.scrollUp(0, 0, 0, kRows - 1, kColumns - 1, kPlainAttribute); }

void ScreenDriver::hideCursor() {
  ++hide_depth_;
  // BIOS output hides the cursor by its shape; memory-mapped output simply
  // stops moving the hardware cursor until the drawing is done.
  if (hide_depth_ == 1 && !memory_mapped_) {
    hidden_start_ = video_.cursorStart();
    hidden_end_ = video_.cursorEnd();
    shape_hidden_ = true;
    video_.setCursorShape(kCursorOffBit, hidden_end_);
  }
}

void ScreenDriver::showCursor() {
  if (hide_depth_ == 0) return;
  if (--hide_depth_ > 0) return;
  // The output path may have switched (to or from the OffscreenImage) since
  // the cursor was hidden: undo whatever the hiding did.
  if (shape_hidden_) {
    video_.setCursorShape(hidden_start_, hidden_end_);
    shape_hidden_ = false;
  }
  // The hardware cursor may have stood still during the drawing, so it is moved to the logical
  // position now.
  video_.setCursorPosition(cursor_row_, cursor_column_);
}

// Drops the nested levels at once; showCursor calls still due from them find a depth of zero and
// do nothing.
void ScreenDriver::forceShowCursor() {
  if (hide_depth_ == 0) return;
  hide_depth_ = 1;
  showCursor();
}

// The depth goes on counting when the stack is full, so pushes and pops still pair up. The push
// that found no room returns false, and so does its pop, which shows the cursor without moving it.
bool ScreenDriver::pushCursor() {
  if (position_depth_ < kPositionStackSize) positions_[position_depth_] = {cursor_row_, cursor_column_};
  hideCursor();
  ++position_depth_;
  return position_depth_ <= kPositionStackSize;
}

bool ScreenDriver::popCursor() {
  if (position_depth_ == 0) return false;
  --position_depth_;
  const bool saved = position_depth_ < kPositionStackSize;
  if (saved) gotoCell(positions_[position_depth_][0], positions_[position_depth_][1]);
  showCursor();
  return saved;
}

std::uint8_t ScreenDriver::applyCursorShape() {
  const std::uint8_t flags = keyboard_.shiftFlags();
  std::uint8_t start = 0xFF;
  std::uint8_t end = 0xFE;
  if (!cursor_suppressed_) {
    end = startup_end_;
    const std::uint8_t step = (flags & kInsertBit) != 0 ? insert_step_ : overwrite_step_;
    start = static_cast<std::uint8_t>(end > step ? end - step : 0);
  }
  if (shape_hidden_) {
    // Drawing is going on: the shape takes effect when it ends.
    hidden_start_ = start;
    hidden_end_ = end;
  } else {
    video_.setCursorShape(start, end);
  }
  return flags;
}

void ScreenDriver::saveStartupCursorShape() {
  startup_start_ = video_.cursorStart();
  startup_end_ = video_.cursorEnd();
  applyCursorShape();
}

void ScreenDriver::restoreStartupCursorShape() {
  // While the shape is hidden the saved values are replaced instead, and showCursor puts them into
  // effect.
  if (shape_hidden_) {
    hidden_start_ = startup_start_;
    hidden_end_ = startup_end_;
  } else {
    video_.setCursorShape(startup_start_, startup_end_);
  }
}

// Replacing the image during a redirection first sends output back to the screen, or target_ would
// still point at the old one. The pointer is merely stored, so the image must outlive its use
// here.
void ScreenDriver::installOffscreenImage(ScreenImage* image) {
  if (redirected_ && image != offscreen_) restoreScreenTarget();
  offscreen_ = image;
}

void ScreenDriver::redirectToOffscreen() {
  // Without an image the output simply stays on the screen.
  if (offscreen_ == nullptr) return;
  target_ = offscreen_;
  memory_mapped_ = true;
  redirected_ = true;
}

void ScreenDriver::restoreScreenTarget() {
  // Comes before the test below, which asks about the screen's own path and not the redirected
  // one.
  memory_mapped_ = screen_memory_mapped_;
  target_ = screen_image_;
  if (redirected_ && !memory_mapped_) {
    // BIOS output works at the hardware cursor, which stood still while the
    // OffscreenImage was drawn.
    video_.setCursorPosition(cursor_row_, cursor_column_);
  }
  redirected_ = false;
}

}  // namespace tarvik

#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/pc/interrupt_vectors.h"
#include "platform/scope_guard.h"
#include "platform/screen_image.h"

namespace tarvik {

class VideoBios;
class KeyboardBios;

// The PC text attribute with its two halves exchanged: the highlight bar.
constexpr std::uint8_t invertAttribute(std::uint8_t attribute) {
  return static_cast<std::uint8_t>((attribute >> 4) | (attribute << 4));
}

inline constexpr std::uint8_t kPlainAttribute = 0x07;
inline constexpr std::uint8_t kBrightBit = 0x08;
inline constexpr std::uint8_t kBlinkBit = 0x80;

// The monitorKind() of a monochrome display: the text mode found at start-up.
inline constexpr std::uint8_t kMonochromeMode = 7;

// The only code that touches the display. Output goes either straight into
// video memory ("memory-mapped output") or cell by cell through the video
// BIOS ("BIOS output"), chosen once at start-up by a read-back test; and
// either to the screen or to an OffscreenImage in which a Portal is built.
// Every cell operation works at the logical cursor and none moves it. Cells
// outside the 80x25 grid are never written: such writes are clipped.
class ScreenDriver {
 public:
  static constexpr int kRows = ScreenImage::kRows;
  static constexpr int kColumns = ScreenImage::kColumns;
  static constexpr int kCells = kRows * kColumns;
  static constexpr int kPositionStackSize = 10;

  ScreenDriver(VideoBios& video, KeyboardBios& keyboard, InterruptVectors& vectors);
  ScreenDriver(const ScreenDriver&) = delete;
  ScreenDriver& operator=(const ScreenDriver&) = delete;

  // Start-up. Returns the mode (low byte) and the number of columns (high
  // byte).
  std::uint16_t selectTextMode(std::uint8_t page);
  // The read-back test; returns the memoryMapped flag. Ends with a blank
  // screen and the cursor at (0, 0) whenever it runs (try_flag set).
  bool testMemoryMapped(bool try_flag);
  // The Print Screen handler found at start-up, kept for the song editor,
  // which sets it back (SetVector).
  void savePrintScreenVector() { saved_print_screen_ = vectors_.get(Vector::PrintScreen); }
  void restorePrintScreenVector() { vectors_.set(Vector::PrintScreen, saved_print_screen_); }

  // The logical cursor.
  void gotoCell(int row, int column);
  int cursorRow();
  int cursorColumn();
  void syncCursor();

  // Cell writes at the logical cursor.
  void putChar(std::uint8_t ch);
  void putCell(std::uint8_t ch, std::uint8_t attribute);
  // count cells from the cursor on, continuing into the following rows.
  void putRun(std::uint8_t ch, std::uint8_t attribute, int count);
  void setCellAttribute(std::uint8_t attribute);
  // Characters only, into successive cells; stops at a NUL.
  void putText(std::string_view text);
  void invertCells(int row, int column, int count);

  // Cell reads at the logical cursor: character low byte, attribute high.
  std::uint16_t readCell();
  std::uint8_t readAttribute();
  // Copy count cells (character, attribute) out of / into a buffer; return
  // the part of the buffer after the last cell used. Never goes past either
  // the buffer or the grid.
  std::span<std::uint8_t> readCells(std::span<std::uint8_t> buffer, int count);
  std::span<const std::uint8_t> writeCells(std::span<const std::uint8_t> buffer, int count);

  // Always on the real screen. lines 0 clears the window.
  void scrollUp(int lines, int top, int left, int bottom, int right, std::uint8_t attribute);
  void clearScreen();

  // Nested cursor hiding and the position stack; every hide and push is
  // matched by a show and pop in the same routine.
  void hideCursor();
  void showCursor();
  void forceShowCursor();
  bool pushCursor();
  bool popCursor();
  int hideDepth() const { return hide_depth_; }
  int positionDepth() const { return position_depth_; }

  // Cursor shape from the Insert state; returns the BIOS shift flags.
  std::uint8_t applyCursorShape();
  void saveStartupCursorShape();
  void restoreStartupCursorShape();
  bool cursorSuppressed() const { return cursor_suppressed_; }
  void setCursorSuppressed(bool suppressed) { cursor_suppressed_ = suppressed; }

  // The OffscreenImage (owned by the Portals) and the output target.
  void installOffscreenImage(ScreenImage* image);
  bool offscreenAvailable() const { return offscreen_ != nullptr; }
  void redirectToOffscreen();
  void restoreScreenTarget();
  bool memoryMapped() const { return memory_mapped_; }
  bool screenMemoryMapped() const { return screen_memory_mapped_; }
  bool redirected() const { return redirected_; }

  // The display kind (2 or 3 colour, 7 monochrome); the Qualifiers may
  // override it after the start-up check.
  std::uint8_t monitorKind() const { return monitor_kind_; }
  void setMonitorKind(std::uint8_t kind) { monitor_kind_ = kind; }
  bool monochrome() const { return monitor_kind_ == kMonochromeMode; }
  // The character of the main screen's background.
  std::uint8_t fillCharacter() const { return fill_character_; }
  void setFillCharacter(std::uint8_t ch) { fill_character_ = ch; }

  VideoBios& video() { return video_; }

 private:
  // The image memory-mapped output reads and writes.
  ScreenImage& target();
  // BIOS output: the hardware cursor at logical cell index `cell`.
  void biosCursorTo(int cell);
  // Cell index of the logical cursor, or -1 outside the grid.
  int logicalCell() const;

  VideoBios& video_;
  KeyboardBios& keyboard_;
  InterruptVectors& vectors_;

  ScreenImage* target_ = nullptr;
  bool memory_mapped_ = false;
  ScreenImage* screen_image_ = nullptr;
  bool screen_memory_mapped_ = false;
  ScreenImage* offscreen_ = nullptr;
  bool redirected_ = false;
  std::uint8_t video_page_ = 0;

  int cursor_row_ = 0;
  int cursor_column_ = 0;
  int hide_depth_ = 0;
  // BIOS output hid the cursor by its shape, which showCursor puts back.
  bool shape_hidden_ = false;
  std::uint8_t hidden_start_ = 6;
  std::uint8_t hidden_end_ = 7;
  std::uint8_t startup_start_ = 6;
  std::uint8_t startup_end_ = 7;
  // Scan lines above the end line at which the cursor starts.
  std::uint8_t overwrite_step_ = 6;
  std::uint8_t insert_step_ = 2;
  bool cursor_suppressed_ = false;
  std::array<std::array<int, 2>, kPositionStackSize> positions_{};
  int position_depth_ = 0;

  std::uint8_t monitor_kind_ = 3;
  std::uint8_t fill_character_ = 176;
  InterruptHandler saved_print_screen_;
};

// The logical cursor on the position stack for a scope.
using CursorGuard = PairGuard<ScreenDriver, &ScreenDriver::pushCursor, &ScreenDriver::popCursor>;
// The cursor hidden for a scope.
using HiddenCursor = PairGuard<ScreenDriver, &ScreenDriver::hideCursor, &ScreenDriver::showCursor>;

// No cursor at all for a scope, even over a field being edited: while a Hot
// Key works or music plays. Memory-mapped output hides the cursor only by
// not moving it, which would leave it standing in the field.
class SuppressedCursor {
 public:
  explicit SuppressedCursor(ScreenDriver& screen) : screen_(screen), kept_(screen.cursorSuppressed()) {
    screen_.setCursorSuppressed(true);
    if (!kept_) screen_.applyCursorShape();
  }
  ~SuppressedCursor() {
    screen_.setCursorSuppressed(kept_);
    if (!kept_) screen_.applyCursorShape();
  }
  SuppressedCursor(const SuppressedCursor&) = delete;
  SuppressedCursor& operator=(const SuppressedCursor&) = delete;

 private:
  ScreenDriver& screen_;
  bool kept_;
};

}  // namespace tarvik

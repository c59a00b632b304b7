/*
 * Draws a symbol over one screen cell while a note sounds, then restores what was there. ShowNote
 * saves the covered character and attribute and HideNote writes them back, so the calls must come
 * in pairs. The column advances only in HideNote, even when no symbol was drawn.
 */
#include "music/note_display.h"

#include "tui/screen_driver.h"

namespace tarvik {

NoteDisplay::NoteDisplay(ScreenDriver& screen, std::uint32_t seed) : screen_(screen), random_(seed) {}

// Pitches wrap every kRows semitones: with 25 rows, note 60 stands on row 24 - 10 = 14. A negative
// remainder gives a row past the bottom.
int NoteDisplay::rowFor(int note_number) { return ScreenDriver::kRows - 1 - note_number % ScreenDriver::kRows; }

void NoteDisplay::writeCellAt(int row, int column, std::uint8_t ch, std::uint8_t attribute) {
  const int cursor_row = screen_.cursorRow();
  const int cursor_column = screen_.cursorColumn();
  const HiddenCursor hidden(screen_);
  screen_.gotoCell(row, column);
  screen_.putCell(ch, attribute);
  screen_.gotoCell(cursor_row, cursor_column);
}

void NoteDisplay::ShowNote(int note_number) {
  shown_ = false;
  row_ = rowFor(note_number);
  // Notes below octave -1 would stand below the screen.
  if (row_ < 0 || row_ >= ScreenDriver::kRows) return;

  const int cursor_row = screen_.cursorRow();
  const int cursor_column = screen_.cursorColumn();
  const HiddenCursor hidden(screen_);
  screen_.gotoCell(row_, column_);
  const std::uint16_t cell = screen_.readCell();
  saved_character_ = static_cast<std::uint8_t>(cell & 0xFF);
  saved_attribute_ = static_cast<std::uint8_t>(cell >> 8);
  const int old_foreground = saved_attribute_ & 0x07;
  // For 0..7, 7 - x never equals x, so the symbol stays visible against its background, which
  // takes the old foreground.
  int foreground = 7 - old_foreground;
  if (!screen_.monochrome()) {
    foreground = static_cast<int>(random_() % 8);
    if (foreground == old_foreground) foreground = 7 - old_foreground;
  }
  const std::uint8_t symbol = note_number % 2 == 0 ? kSingleNote : kDoubleNote;
  screen_.putCell(symbol, static_cast<std::uint8_t>(old_foreground << 4 | foreground));
  screen_.gotoCell(cursor_row, cursor_column);
  shown_ = true;
}

void NoteDisplay::HideNote() {
  if (shown_) writeCellAt(row_, column_, saved_character_, saved_attribute_);
  shown_ = false;
  column_ = column_ >= ScreenDriver::kColumns - 1 ? 0 : column_ + 1;
}

}  // namespace tarvik

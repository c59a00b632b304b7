#pragma once

#include <cstdint>
#include <random>

namespace tarvik {

class ScreenDriver;

// The note symbols that stand on the screen while a note sounds: higher
// notes higher up, one column further for every note, carried over from
// song to song.
class NoteDisplay {
 public:
  static constexpr std::uint8_t kSingleNote = 13;
  static constexpr std::uint8_t kDoubleNote = 14;

  explicit NoteDisplay(ScreenDriver& screen, std::uint32_t seed = 1);

  // The symbol of note number (octave + 1) * 12 + semitone, voice included.
  void ShowNote(int note_number);
  // Puts back the cell the symbol covered and moves on a column.
  void HideNote();

  // The row a note number stands on; outside 0..24 the note is not shown.
  static int rowFor(int note_number);
  int column() const { return column_; }

 private:
  void writeCellAt(int row, int column, std::uint8_t ch, std::uint8_t attribute);

  ScreenDriver& screen_;
  std::minstd_rand random_;
  int column_ = 0;
  bool shown_ = false;
  int row_ = 0;
  std::uint8_t saved_character_ = 0;
  std::uint8_t saved_attribute_ = 0;
};

}  // namespace tarvik

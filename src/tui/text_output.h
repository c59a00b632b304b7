#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik {

class ScreenDriver;
class AreaAttributes;

// Where the Status Line and the Function Bar are. The main screen sets them;
// a statusRow below 0 means there is no Status Line yet.
struct ScreenGeometry {
  int statusRow = -1;
  // First column of the lock indicators; 0: none.
  int indicatorColumn = 0;
  // First column of the status text area; 0: no status text, and the
  // indicators may run to the end of the row.
  int statusTextColumn = 0;
  int functionBarTop = 22;
  int functionBarBottom = 23;
};

// In-string attribute codes of putFormatted.
namespace text_code {
inline constexpr char kInverse = '\x04';
// Followed by one byte n: attribute n - 1.
inline constexpr char kAttribute = '\x06';
inline constexpr char kBase = '\x07';
inline constexpr char kBlink = '\x0B';
inline constexpr char kInvisible = '\x15';
inline constexpr char kBright = '\x18';
// The next byte is printed whatever its value.
inline constexpr char kLiteral = '\xEF';
}  // namespace text_code

// Words and numbers on the screen, on top of the driver's cell operations.
// Everything writes at the logical cursor and leaves it where the text ends;
// nothing writes outside the grid.
class TextOutput {
 public:
  TextOutput(ScreenDriver& screen, const AreaAttributes& colors);

  // Text with the in-string attribute codes (text_code); wraps at column 79
  // to textMargin, and scrolls the whole screen when it passes row 24.
  // Stops at a NUL.
  void putFormatted(std::string_view text);
  void setTextMargin(int column) { text_margin_ = column; }
  int textMargin() const { return text_margin_; }

  // putChar, then the cursor moves on by step (wrapping into the next row).
  void putCharAdvance(std::uint8_t ch, int step);
  // A number at the cursor in the cells' own attributes: right-aligned in
  // width columns (width > 0), left-aligned in -width columns (width < 0), or
  // just its digits (0); at least min_digits digits, leading zeros added.
  void putNumber(int value, int width, int min_digits);
  // The value's digits, "0"-padded to at least min_digits (5 with 3 -> "005").
  static std::string formatNumber(int value, int min_digits);
  // Leading decimal digits of the text, in 16-bit arithmetic; 0 when none.
  static int parseNumber(std::string_view text);

  void clearRow(int row, std::uint8_t attribute);
  void gotoRowStart(int row);
  void clearFunctionBar();
  // Right-aligned in the status text area of the Status Line, inverse.
  void showStatusText(std::string_view text);
  const std::string& statusText() const { return status_text_; }

  ScreenGeometry& geometry() { return geometry_; }
  const ScreenGeometry& geometry() const { return geometry_; }

  ScreenDriver& screen() { return screen_; }

 private:
  void newLine(int& row, int& column);

  ScreenDriver& screen_;
  const AreaAttributes& colors_;
  ScreenGeometry geometry_;
  int text_margin_ = 0;
  std::string status_text_;
};

}  // namespace tarvik

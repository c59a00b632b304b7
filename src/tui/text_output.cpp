#include "tui/text_output.h"

#include <algorithm>
#include <cstdlib>

#include "tui/area_attributes.h"
#include "tui/screen_driver.h"

namespace tarvik {
namespace {

constexpr int kLastRow = ScreenDriver::kRows - 1;
constexpr int kLastColumn = ScreenDriver::kColumns - 1;
// A 16-bit number has at most five digits.
constexpr int kNumberDigits = 5;

// The inverse code: the base's high half shifted down as a signed byte, plus
// its low half shifted up. For a base below 128 this is the plain exchange.
std::uint8_t formattedInverse(std::uint8_t base) {
  const int high = static_cast<std::int8_t>(base) >> 4;
  const int low = (base & 0x0F) << 4;
  return static_cast<std::uint8_t>((high + low) & 0xFF);
}

}  // namespace

TextOutput::TextOutput(ScreenDriver& screen, const AreaAttributes& colors) : screen_(screen), colors_(colors) {}

void TextOutput::newLine(int& row, int& column) {
  column = std::clamp(text_margin_, 0, kLastColumn);
  ++row;
  if (row > kLastRow) {
    // Like a console: the whole real screen moves up.
    screen_.scrollUp(1, 0, 0, kLastRow, kLastColumn, kPlainAttribute);
    row = kLastRow;
  }
  screen_.gotoCell(row, column);
}

void TextOutput::putFormatted(std::string_view text) {
  const std::uint8_t base = screen_.readAttribute() & ~kBrightBit;
  std::uint8_t current = base;
  int row = screen_.cursorRow();
  int column = screen_.cursorColumn();
  bool wrapped = false;

  const auto print = [&](std::uint8_t ch) {
    screen_.putCell(ch, current);
    ++column;
    if (column <= kLastColumn) {
      wrapped = false;
      screen_.gotoCell(row, column);
    } else {
      wrapped = true;
      newLine(row, column);
    }
  };

  for (std::size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    // The two codes that consume the next byte end the text when there is
    // none.
    const bool has_next = i + 1 < text.size() && text[i + 1] != '\0';
    switch (byte) {
      case text_code::kInverse:
        current = formattedInverse(base);
        break;
      case static_cast<std::uint8_t>(text_code::kAttribute):
        if (!has_next) return;
        current = static_cast<std::uint8_t>(static_cast<std::uint8_t>(text[++i]) - 1);
        break;
      case text_code::kBase:
        current = base;
        break;
      case '\n':
      case '\r':
        // A line that has just wrapped by itself needs no line end of its own.
        if (!wrapped) newLine(row, column);
        break;
      case text_code::kBlink:
        current |= kBlinkBit;
        break;
      case text_code::kInvisible: {
        const std::uint8_t background = base & 0x70;
        current = static_cast<std::uint8_t>(background | background >> 4);
        break;
      }
      case text_code::kBright:
        current |= kBrightBit;
        break;
      case static_cast<std::uint8_t>(text_code::kLiteral):
        if (!has_next) return;
        print(static_cast<std::uint8_t>(text[++i]));
        break;
      default:
        print(byte);
        break;
    }
  }
}

void TextOutput::putCharAdvance(std::uint8_t ch, int step) {
  screen_.putChar(ch);
  int row = screen_.cursorRow();
  int column = screen_.cursorColumn() + step;
  if (column > kLastColumn) {
    column -= ScreenDriver::kColumns;
    ++row;
  } else if (column < 0) {
    column += ScreenDriver::kColumns;
    --row;
  }
  screen_.gotoCell(row, column);
}

void TextOutput::putNumber(int value, int width, int min_digits) {
  const bool negative = value < 0;
  long long magnitude = std::llabs(static_cast<long long>(value));
  // Right-aligned fields wider than five columns get the blanks in front.
  const int size = std::max(kNumberDigits, width);
  std::string buffer(static_cast<std::size_t>(size), ' ');
  int digits = 0;
  // A zero shows as one digit even when no minimum was asked for.
  int minimum = std::max(min_digits, 1);
  for (int pos = size - 1; pos >= size - kNumberDigits; --pos) {
    if (magnitude != 0) {
      buffer[pos] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } else if (minimum > 0) {
      buffer[pos] = '0';
    } else {
      break;
    }
    --minimum;
    ++digits;
  }
  const std::string printed = width > 0 ? buffer.substr(static_cast<std::size_t>(size - width))
                                        : buffer.substr(static_cast<std::size_t>(size - digits));
  const int advance = width > 0 ? width : width < 0 ? -width : digits;

  const HiddenCursor hidden(screen_);
  const int row = screen_.cursorRow();
  const int start = screen_.cursorColumn();
  if (negative) putCharAdvance('-', 1);
  screen_.putText(printed);
  // The minus sign is not part of the field.
  screen_.gotoCell(row, start + advance);
}

std::string TextOutput::formatNumber(int value, int min_digits) {
  const long long wide = value;
  std::string digits = std::to_string(wide < 0 ? -wide : wide);
  // A minimum beyond any 16-bit number's field is of no use to anyone.
  const int minimum = std::min(min_digits, 16);
  if (static_cast<int>(digits.size()) < minimum) digits.insert(0, static_cast<std::size_t>(minimum) - digits.size(), '0');
  return wide < 0 ? "-" + digits : digits;
}

int TextOutput::parseNumber(std::string_view text) {
  // 16-bit arithmetic, as the callers were written for: a too long number
  // wraps instead of growing without bound.
  std::uint16_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = static_cast<std::uint16_t>(value * 10 + (c - '0'));
  }
  return static_cast<std::int16_t>(value);
}

void TextOutput::clearRow(int row, std::uint8_t attribute) {
  screen_.gotoCell(row, 0);
  screen_.putRun(' ', attribute, ScreenDriver::kColumns);
}

void TextOutput::gotoRowStart(int row) { screen_.gotoCell(row, 0); }

void TextOutput::clearFunctionBar() {
  screen_.gotoCell(geometry_.functionBarTop, 0);
  screen_.putRun(' ', colors_.attribute(ColorArea::FunctionBar),
                 (geometry_.functionBarBottom - geometry_.functionBarTop + 1) * ScreenDriver::kColumns);
}

void TextOutput::showStatusText(std::string_view text) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  if (geometry_.statusTextColumn == 0) return;
  constexpr std::size_t kMaxStatusText = 51;
  text = text.substr(0, std::min(text.size(), kMaxStatusText));
  status_text_ = std::string(text);

  const int row = geometry_.statusRow;
  const int area = geometry_.statusTextColumn;
  const int end = row == kLastRow ? kLastColumn : kLastColumn - 1;
  // An area that starts past the end of the row has no room: nothing shows.
  if (!ScreenImage::inside(row, area) || area > end) return;
  const int length = static_cast<int>(text.size());
  const int start = std::max(end + 1 - length, area);

  const CursorGuard kept_cursor(screen_);
  screen_.gotoCell(row, area - 1);
  const std::uint8_t base = screen_.readAttribute() & ~kBrightBit;
  screen_.gotoCell(row, area);
  screen_.putRun(' ', base, start - area);
  screen_.gotoCell(row, start);
  screen_.putRun(' ', invertAttribute(base), end - start + 1);
  screen_.putText(text.substr(0, static_cast<std::size_t>(end - start + 1)));
}

}  // namespace tarvik

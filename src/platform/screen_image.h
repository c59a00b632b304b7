#pragma once

#include <array>
#include <cstdint>

namespace tarvik {

// The 80x25 text screen as PC video memory holds it: cell (r, c) at byte
// 160*r + 2*c, character (code page 437) then attribute.
struct ScreenImage {
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr int kBytes = kRows * kColumns * 2;

  std::array<std::uint8_t, kBytes> bytes{};

  static constexpr bool inside(int row, int column) {
    return row >= 0 && row < kRows && column >= 0 && column < kColumns;
  }
  static constexpr int offset(int row, int column) { return 160 * row + 2 * column; }
  std::uint8_t character(int row, int column) const { return bytes[offset(row, column)]; }
  std::uint8_t attribute(int row, int column) const { return bytes[offset(row, column) + 1]; }
  void set(int row, int column, std::uint8_t ch, std::uint8_t attr) {
    bytes[offset(row, column)] = ch;
    bytes[offset(row, column) + 1] = attr;
  }
  void fill(std::uint8_t ch, std::uint8_t attr) {
    for (int i = 0; i < kBytes; i += 2) {
      bytes[i] = ch;
      bytes[i + 1] = attr;
    }
  }
  bool operator==(const ScreenImage&) const = default;
};

// The cursor as the display shows it.
enum class CursorLook : std::uint8_t { Hidden, Bar, Block };

struct CursorView {
  int row = 0;
  int column = 0;
  CursorLook look = CursorLook::Block;
  bool operator==(const CursorView&) const = default;
};

}  // namespace tarvik

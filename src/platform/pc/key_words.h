/*
 * Names the 16-bit words that the keyboard code passes around, in two layers. The inner scan
 * namespace holds bare scan codes, and the outer constants use word() to join such a code with its
 * character. The two layers often share a name, so scan::kF1 is 59 while kF1 is 0x3B00; mixing
 * them up still compiles, because both are integers. Everything is worked out at compile time and
 * no state is kept.
 */
#pragma once

#include <cstdint>

namespace tarvik::bios_key {

// BIOS scan codes: what the keyboard reports for a key, whether or not it
// has a character. The extended keys (character 0) are known by theirs.
namespace scan {
inline constexpr int kEsc = 1;
inline constexpr int kBackspace = 14;
inline constexpr int kTab = 15;
// An Alt letter has the scan code of the letter key itself, so the scan code alone does not show
// that Alt was held. Alt-F is 33 (0x21), the same key that gives Ctrl-F below; only the character
// byte tells 0x2100 from 0x2106.
inline constexpr int kAltR = 19;
inline constexpr int kEnter = 28;
inline constexpr int kAltS = 31;
inline constexpr int kAltD = 32;
inline constexpr int kAltF = 33;
inline constexpr int kAltH = 35;
inline constexpr int kAltC = 46;
// F1 to F10 run without a gap, so function key n is kF1 + n - 1: F4 is 59 + 3 = 62.
inline constexpr int kF1 = 59;
inline constexpr int kF2 = 60;
inline constexpr int kF3 = 61;
inline constexpr int kF4 = 62;
inline constexpr int kF5 = 63;
inline constexpr int kF6 = 64;
inline constexpr int kF7 = 65;
inline constexpr int kF8 = 66;
inline constexpr int kF9 = 67;
inline constexpr int kF10 = 68;
// From here to kDel the codes have holes at 74, 76 and 78, so a range test from kHome to kDel
// would also let in keys that are not named here.
inline constexpr int kHome = 71;
inline constexpr int kUp = 72;
inline constexpr int kPgUp = 73;
inline constexpr int kLeft = 75;
inline constexpr int kRight = 77;
inline constexpr int kEnd = 79;
inline constexpr int kDown = 80;
inline constexpr int kPgDn = 81;
inline constexpr int kIns = 82;
inline constexpr int kDel = 83;
// Shifted function keys have codes of their own, following straight on from kDel: 84 for F1 up to
// 84 + 9 = 93 for F10.
inline constexpr int kShiftF1 = 84;
inline constexpr int kShiftF10 = 93;
inline constexpr int kAltF10 = 113;
inline constexpr int kCtrlLeft = 115;
inline constexpr int kCtrlRight = 116;
inline constexpr int kCtrlEnd = 117;
inline constexpr int kCtrlHome = 119;
// Codes from here on exceed 127, so their words have the top bit set (Alt-0 is 0x8100). Keep them
// in unsigned types: a signed byte or 16-bit value would turn negative.
inline constexpr int kAlt0 = 129;
inline constexpr int kAltMinus = 130;
inline constexpr int kAltPlus = 131;
// Ctrl-2 (character 0), the BIOS's other break key beside Ctrl-Break.
inline constexpr int kCtrl2 = 3;
}  // namespace scan

// A key word as the BIOS buffer holds it: the scan code in the high byte,
// the character in the low one (0 for an extended key).
constexpr std::uint16_t word(int scan_code, int character = 0) {
  // Neither part is masked. A character must lie in 0..255, or its upper bits would run into the
  // scan code, and the cast drops whatever a scan code above 255 shifts out. Example: word(28,
  // 0x0D) is 0x1C00 | 0x0D = 0x1C0D.
  return static_cast<std::uint16_t>((scan_code << 8) | character);
}

inline constexpr std::uint16_t kEsc = word(scan::kEsc, 0x1B);
inline constexpr std::uint16_t kEnter = word(scan::kEnter, 0x0D);
inline constexpr std::uint16_t kTab = word(scan::kTab, 0x09);
inline constexpr std::uint16_t kBackspace = word(scan::kBackspace, 0x08);
// The BIOS stores Ctrl-Break as key word 0.
inline constexpr std::uint16_t kCtrlBreak = 0x0000;
// The words from here to kCtrlHome have a low byte of 0, as Ctrl-Break does, so test the whole
// word and not just its character.
inline constexpr std::uint16_t kF1 = word(scan::kF1);
inline constexpr std::uint16_t kF2 = word(scan::kF2);
inline constexpr std::uint16_t kF3 = word(scan::kF3);
inline constexpr std::uint16_t kF4 = word(scan::kF4);
inline constexpr std::uint16_t kF5 = word(scan::kF5);
inline constexpr std::uint16_t kF6 = word(scan::kF6);
inline constexpr std::uint16_t kF7 = word(scan::kF7);
inline constexpr std::uint16_t kF8 = word(scan::kF8);
inline constexpr std::uint16_t kF9 = word(scan::kF9);
inline constexpr std::uint16_t kF10 = word(scan::kF10);
inline constexpr std::uint16_t kUp = word(scan::kUp);
inline constexpr std::uint16_t kDown = word(scan::kDown);
inline constexpr std::uint16_t kLeft = word(scan::kLeft);
inline constexpr std::uint16_t kRight = word(scan::kRight);
inline constexpr std::uint16_t kHome = word(scan::kHome);
inline constexpr std::uint16_t kEnd = word(scan::kEnd);
inline constexpr std::uint16_t kPgUp = word(scan::kPgUp);
inline constexpr std::uint16_t kPgDn = word(scan::kPgDn);
inline constexpr std::uint16_t kIns = word(scan::kIns);
inline constexpr std::uint16_t kDel = word(scan::kDel);
inline constexpr std::uint16_t kAltH = word(scan::kAltH);
inline constexpr std::uint16_t kAltPlus = word(scan::kAltPlus);
inline constexpr std::uint16_t kAltMinus = word(scan::kAltMinus);
inline constexpr std::uint16_t kAltF = word(scan::kAltF);
inline constexpr std::uint16_t kAltS = word(scan::kAltS);
inline constexpr std::uint16_t kAltR = word(scan::kAltR);
inline constexpr std::uint16_t kAltC = word(scan::kAltC);
inline constexpr std::uint16_t kAltD = word(scan::kAltD);
inline constexpr std::uint16_t kAlt0 = word(scan::kAlt0);
inline constexpr std::uint16_t kShiftF1 = word(scan::kShiftF1);
inline constexpr std::uint16_t kShiftF10 = word(scan::kShiftF10);
inline constexpr std::uint16_t kAltF10 = word(scan::kAltF10);
inline constexpr std::uint16_t kCtrlLeft = word(scan::kCtrlLeft);
inline constexpr std::uint16_t kCtrlRight = word(scan::kCtrlRight);
inline constexpr std::uint16_t kCtrlEnd = word(scan::kCtrlEnd);
inline constexpr std::uint16_t kCtrlHome = word(scan::kCtrlHome);
// Control characters on their letter keys.
inline constexpr std::uint16_t kCtrlE = word(0x12, 0x05);
// The character is the capital letter less 0x40: F is 0x46, which gives 0x06.
inline constexpr std::uint16_t kCtrlF = word(0x21, 0x06);
inline constexpr std::uint16_t kCtrlS = word(0x1F, 0x13);
inline constexpr std::uint16_t kCtrlU = word(0x16, 0x15);
// Shares its scan code with plain Backspace: 0x0E7F against 0x0E08. A test of the high byte alone
// takes both.
inline constexpr std::uint16_t kCtrlBackspace = word(scan::kBackspace, 0x7F);
inline constexpr std::uint16_t kSpace = word(0x39, 0x20);

}  // namespace tarvik::bios_key

#pragma once

namespace tarvik::ascii {

// The ASCII letters and digits, whatever the locale: song text, file names
// and Qualifiers are read byte by byte, and a code page 437 letter above 127
// is no ASCII letter (cp437Lower knows those).
constexpr bool isDigit(int c) { return c >= '0' && c <= '9'; }
constexpr bool isUpper(int c) { return c >= 'A' && c <= 'Z'; }
constexpr bool isLower(int c) { return c >= 'a' && c <= 'z'; }
constexpr bool isLetter(int c) { return isUpper(c) || isLower(c); }
constexpr char upper(char c) { return isLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char lower(char c) { return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace tarvik::ascii

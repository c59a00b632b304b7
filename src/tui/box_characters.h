#pragma once

#include <cstdint>

namespace tarvik::box {

// The code page 437 line characters the boxes and lists draw their
// separators with.
inline constexpr std::uint8_t kHorizontal = 196;
inline constexpr std::uint8_t kSingleLeftJunction = 195;
inline constexpr std::uint8_t kSingleRightJunction = 180;
inline constexpr std::uint8_t kDoubleLeftJunction = 199;
inline constexpr std::uint8_t kDoubleRightJunction = 182;
inline constexpr std::uint8_t kUpJunction = 193;

}  // namespace tarvik::box

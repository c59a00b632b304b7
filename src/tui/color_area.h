#pragma once

#include <cstdint>

namespace tarvik {

// The eight screen areas the ColorScheme gives colours to, in its order.
enum class ColorArea : std::uint8_t {
  MenuBar,
  PullDownMenus,
  DisplayOfSongs,
  AlertBoxes,
  InputBoxes,
  FunctionBar,
  StatusLine,
  Help,
};

inline constexpr int kColorAreaCount = 8;

}  // namespace tarvik

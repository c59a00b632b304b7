#pragma once

#include <optional>
#include <string_view>

namespace tarvik {

class AreaAttributes;
class KeyboardInput;
class Portals;
class ScreenDriver;
class TextOutput;
struct TuiHooks;

// Results of pickLetter besides the letters and the extra keys.
inline constexpr int kPickerEsc = 0;
inline constexpr int kPickerUp = 1;
inline constexpr int kPickerDown = -1;

// A choice among the bright characters already on the screen, and the
// letter strip a bright "A-Z" opens. Both keep their state in locals and
// leave the screen as they found it.
class OptionSelector {
 public:
  OptionSelector(ScreenDriver& screen, TextOutput& text, Portals& portals, KeyboardInput& input,
                 const AreaAttributes& colors, const TuiHooks& hooks);

  // A choice among the bright characters of the option area, which runs
  // from the Function Bar's top row to the end of the cursor's row.
  // `accepted`: characters accepted when typed (Esc is 27 in it);
  // `accepted_extended`: scan codes of accepted extended keys (empty: none);
  // `direct_letters`: letters of the options chosen directly; nullopt: no
  // highlight moves at all. Returns the chosen key: a character (letters
  // upper case), 256 + scan code, or 0.
  int selectOnScreen(std::string_view accepted, std::string_view accepted_extended,
                     std::optional<std::string_view> direct_letters);
  // The letter strip around the cursor row: 'A'-'Z', a character of
  // `extra_keys`, kPickerEsc, kPickerUp or kPickerDown.
  int pickLetter(std::string_view extra_keys);
  // Cells to highlight for the option at (row, column), from one column
  // left of it.
  int optionWidth(int row, int column);

 private:
  ScreenDriver& screen_;
  TextOutput& text_;
  Portals& portals_;
  KeyboardInput& input_;
  const AreaAttributes& colors_;
  const TuiHooks& hooks_;
};

}  // namespace tarvik

#pragma once

#include <cstdint>
#include <string_view>

#include "colors/color_scheme.h"
#include "colors/main_screen_redraw.h"
#include "platform/allocation_hook.h"
#include "tui/command_result.h"
#include "tui/list_browser.h"

namespace tarvik {

class HelpTopics;
struct TextScreen;

// The colour selection screen: the user picks a screen area, then a colour
// pair for it from a list drawn in the pairs' own colours, may preview the
// whole setup, and finally stores it (F3) or cancels (Esc). Choices change
// a working copy only, until F3.
class ColorSelection {
 public:
  ColorSelection(TextScreen& tui, ColorScheme& colors, HelpTopics& topics, MainScreenRedraw& redraw);
  ColorSelection(const ColorSelection&) = delete;
  ColorSelection& operator=(const ColorSelection&) = delete;

  // Cancelled when the user left with Esc, Nothing otherwise.
  CommandResult SelectColors();
  // True when the user chose a pair other than the one given, which the
  // arguments then hold.
  bool ChooseColor(std::string_view area_name, std::uint8_t& background, std::uint8_t& foreground);
  // The main screen and example boxes in `colours` until Esc in the example
  // Alert Box; then the screen in the current colours again.
  void ViewSelectedSetup(const ColorSet& colours);

  // The colour list, once a colour has been chosen; empty before.
  const EntryList& colourList() const { return colour_list_; }

 private:
  // The pairs as list entries, drawn in their own colours: every pair of
  // different colours, or the three a monochrome display can show.
  bool buildColourList();
  void drawExampleBox(int top, int left, int bottom, int right, std::uint8_t attribute, std::string_view title);

  TextScreen& tui_;
  ColorScheme& colors_;
  HelpTopics& topics_;
  MainScreenRedraw& redraw_;
  // The list is built once, a few hundred bytes for the whole run; the
  // program's allocation failures are not injected here.
  AllocationHook list_allocation_;
  EntryList colour_list_{list_allocation_};
};

}  // namespace tarvik

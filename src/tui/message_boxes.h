#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tui/dialogs.h"
#include "tui/portal.h"

namespace tarvik {

class AreaAttributes;
class KeyboardInput;
class LineEditor;
class PickLists;
class ScreenDriver;
struct TuiHooks;

// The small Portals through which the program talks to the user: the Alert
// Box, the message Portal, the YES/NO box and the Input Box. Each saves the
// screen beneath and puts it back when it closes.
class MessageBoxes {
 public:
  static constexpr std::string_view kPressEsc = "Press <Esc> to continue.";
  static constexpr std::string_view kWindowTooWide = "Software error - Window too wide";

  MessageBoxes(ScreenDriver& screen, Portals& portals, KeyboardInput& input, const AreaAttributes& colors,
               const TuiHooks& hooks, PickLists& pick_lists, LineEditor& editor);

  // The message and "Press <Esc> to continue." centred on (row, column), in
  // the Alert Boxes colours; waits for Esc, swallowing every other key.
  void AlertBox(std::string_view message, int row = 12, int column = 40);
  // A notice of one line, or two separated by a line feed, that stays until
  // the caller closes the handle (with closePortal); none when it could not
  // be shown.
  PortalHandle ShowMessage(std::string_view text, int row, int column, std::uint8_t attribute);
  // Cancelled after Esc and when the box cannot be shown. A default answer
  // of 'n' or 'N' starts on NO, anything else on YES.
  Answer AskYesNo(int row, int column, bool centred, std::string_view question, char default_answer,
                  std::uint8_t attribute);
  // Help lines, key lines and a one-line field of field_width cells in which
  // `text` is edited. Returns the key that ended editing (the line editor's
  // end_keys and end_scan_keys), or 0 when the box cannot be shown. `text`
  // takes the edited text unless editing ended with Esc. An empty title or
  // prompt means none.
  int InputBox(int row, int column, std::string_view title, std::string_view prompt,
               std::span<const std::string_view> help_lines, std::span<const std::string_view> key_lines,
               std::string& text, int field_width, std::uint8_t field_attribute, std::uint8_t box_attribute,
               std::string_view end_keys, std::string_view end_scan_keys = {});

 private:
  ScreenDriver& screen_;
  Portals& portals_;
  KeyboardInput& input_;
  const AreaAttributes& colors_;
  const TuiHooks& hooks_;
  PickLists& pick_lists_;
  LineEditor& editor_;
};

}  // namespace tarvik

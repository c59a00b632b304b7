#pragma once

#include <string>
#include <string_view>

#include "tui/color_area.h"

namespace tarvik {

// The answer to a YES/NO question. Esc, and a box that could not be shown,
// give Cancelled, which changes nothing.
enum class Answer { No, Yes, Cancelled };

// The message boxes and the file-name prompt, as the rest of the program
// calls them. Rows and columns are the box's centre unless `centred` is off.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // One message and "Press <Esc> to continue."; waits for Esc.
  virtual void AlertBox(std::string_view message, int row = 12, int column = 40) = 0;
  // A default answer of 'n' or 'N' starts on NO.
  virtual Answer AskYesNo(std::string_view question, char default_answer, ColorArea area, int row = 12,
                       int column = 40, bool centred = true) = 0;
  // A notice that stays until CloseMessage; returns its handle, or -1 when
  // it could not be shown. The text may hold one line feed.
  virtual int ShowMessage(std::string_view text, ColorArea area, int row = 12, int column = 40) = 0;
  virtual void CloseMessage(int handle) = 0;
  // The file-name Input Box: 13 (Enter, name in `buffer`) or 27 (Esc).
  virtual int AskFileName(std::string& buffer, std::string_view help_line1, std::string_view help_line2) = 0;
  // What a command has done ("17 songs saved to MINE.SNG."), on the Status
  // Line for a few seconds from the next wait for a key; it takes no key.
  // Where there is no Status Line it is not shown.
  virtual void TellDone(std::string_view /*text*/) {}
};

}  // namespace tarvik

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tui/dialogs.h"
#include "tui/portal.h"

namespace tarvik {

class AreaAttributes;
class KeyboardInput;
class MessageBoxes;
class Portals;

// The program's message boxes behind the Dialogs interface, in the colours
// of the ColorScheme. Message handles index the notices still open; they
// close in stack order.
class BoxDialogs final : public Dialogs {
 public:
  static constexpr int kFileNameWidth = 48;
  static constexpr std::string_view kFileNameKeys = "Esc=Cancel  Enter=Select";

  BoxDialogs(MessageBoxes& boxes, Portals& portals, const AreaAttributes& colors, KeyboardInput& input);
  BoxDialogs(const BoxDialogs&) = delete;
  BoxDialogs& operator=(const BoxDialogs&) = delete;

  void AlertBox(std::string_view message, int row = 12, int column = 40) override;
  Answer AskYesNo(std::string_view question, char default_answer, ColorArea area, int row = 12, int column = 40,
                  bool centred = true) override;
  int ShowMessage(std::string_view text, ColorArea area, int row = 12, int column = 40) override;
  // Closes the notice and any opened after it that are still open.
  void CloseMessage(int handle) override;
  // An empty second help line means there is only one.
  int AskFileName(std::string& buffer, std::string_view help_line1, std::string_view help_line2) override;
  void TellDone(std::string_view text) override;

  int openMessages() const;

 private:
  MessageBoxes& boxes_;
  Portals& portals_;
  const AreaAttributes& colors_;
  KeyboardInput& input_;
  std::vector<PortalHandle> messages_;
};

}  // namespace tarvik

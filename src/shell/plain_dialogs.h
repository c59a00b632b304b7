#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/keyboard_bios.h"
#include "platform/video_bios.h"
#include "tui/dialogs.h"

namespace tarvik {

// Plain one-row boxes straight on the video memory, for the questions the
// program asks before its framed message boxes exist. Each box saves the
// row it covers and puts it back when it closes.
class PlainDialogs final : public Dialogs {
 public:
  PlainDialogs(VideoBios& video, KeyboardBios& keyboard);

  void AlertBox(std::string_view message, int row, int column) override;
  int AskYesNo(std::string_view question, char default_answer, ColorArea area, int row, int column,
               bool centred) override;
  int ShowMessage(std::string_view text, ColorArea area, int row, int column) override;
  void CloseMessage(int handle) override;
  int AskFileName(std::string& buffer, std::string_view help_line1, std::string_view help_line2) override;

 private:
  struct SavedRow {
    int row = 0;
    std::array<std::uint8_t, 160> cells{};
  };
  int openBox(int row, std::string_view text, std::uint8_t attribute);
  void closeBox(int handle);
  std::uint16_t readKey();

  VideoBios& video_;
  KeyboardBios& keyboard_;
  std::vector<SavedRow> saved_;
};

}  // namespace tarvik

/*
 * Asks questions in boxes one row high, drawn straight into the video memory and answered through
 * the keyboard BIOS. Messages and questions share openBox, which pushes the covered row on a stack
 * before drawing, and closeBox, which copies rows back from the top of that stack. A box's handle
 * is its index in the stack, so it stays good only while the boxes below it stay open.
 */
#include "shell/plain_dialogs.h"

#include <algorithm>

namespace tarvik {
namespace {

constexpr std::uint8_t kBoxAttribute = 0x70;
// Scan code in the high byte, character 13 in the low one. The whole word is compared, so
// character 13 with another scan code does not count as Enter.
constexpr std::uint16_t kEnter = 0x1C0D;
constexpr int kFieldWidth = 48;

std::uint8_t keyCharacter(std::uint16_t key) { return static_cast<std::uint8_t>(key & 0xFF); }

}  // namespace

PlainDialogs::PlainDialogs(VideoBios& video, KeyboardBios& keyboard) : video_(video), keyboard_(keyboard) {}

// Text that does not fit is cut so that a blank stays at either side. On 80 columns, a
// 20-character text gives width 22 and left edge 29.
int PlainDialogs::openBox(int row, std::string_view text, std::uint8_t attribute) {
  row = std::clamp(row, 0, ScreenImage::kRows - 1);
  SavedRow saved;
  saved.row = row;
  ScreenImage& memory = video_.memory();
  std::copy_n(memory.bytes.begin() + ScreenImage::offset(row, 0), 160, saved.cells.begin());
  saved_.push_back(saved);
  const std::string_view shown = text.substr(0, ScreenImage::kColumns - 2);
  const int width = static_cast<int>(shown.size()) + 2;
  const int left = (ScreenImage::kColumns - width) / 2;
  for (int c = 0; c < width; ++c) {
    const char ch = c == 0 || c == width - 1 ? ' ' : shown[c - 1];
    memory.set(row, left + c, static_cast<std::uint8_t>(ch), attribute);
  }
  return static_cast<int>(saved_.size()) - 1;
}

void PlainDialogs::closeBox(int handle) {
  if (handle < 0 || handle >= static_cast<int>(saved_.size())) return;
  // Boxes close in stack order; closing one closes those opened after it.
  while (static_cast<int>(saved_.size()) > handle) {
    const SavedRow& saved = saved_.back();
    std::copy_n(saved.cells.begin(), 160, video_.memory().bytes.begin() + ScreenImage::offset(saved.row, 0));
    saved_.pop_back();
  }
}

std::uint16_t PlainDialogs::readKey() { return keyboard_.readKey(); }

void PlainDialogs::AlertBox(std::string_view message, int row, int) {
  const int handle = openBox(row, std::string(message) + "  Press <Esc> to continue.", kBoxAttribute);
  while (keyCharacter(readKey()) != 27) {
  }
  closeBox(handle);
}

// Returns 1 for yes, 0 for no and -1 for Esc. Enter takes the default, which is yes unless
// default_answer is n or N; other keys are passed over.
int PlainDialogs::AskYesNo(std::string_view question, char default_answer, ColorArea, int row, int, bool) {
  const bool default_yes = default_answer != 'n' && default_answer != 'N';
  const std::string prompt = std::string(question) + (default_yes ? "  (Y/n)" : "  (y/N)");
  const int handle = openBox(row, prompt, kBoxAttribute);
  int answer = -1;
  for (;;) {
    const std::uint16_t key = readKey();
    const std::uint8_t ch = keyCharacter(key);
    if (ch == 27) break;
    if (ch == 'y' || ch == 'Y') answer = 1;
    if (ch == 'n' || ch == 'N') answer = 0;
    if (key == kEnter) answer = default_yes ? 1 : 0;
    if (answer >= 0) break;
  }
  closeBox(handle);
  return answer;
}

int PlainDialogs::ShowMessage(std::string_view text, ColorArea, int row, int) {
  std::string one_line(text);
  std::replace(one_line.begin(), one_line.end(), '\n', ' ');
  return openBox(row, one_line, kBoxAttribute);
}

void PlainDialogs::CloseMessage(int handle) { closeBox(handle); }

int PlainDialogs::AskFileName(std::string& buffer, std::string_view help_line1, std::string_view help_line2) {
  const int first = openBox(10, std::string(help_line1) + " " + std::string(help_line2), kBoxAttribute);
  std::string text = buffer;
  for (;;) {
    std::string field = text.substr(0, kFieldWidth);
    // Padding keeps the box at one width, so the text does not move sideways as it grows.
    field.resize(kFieldWidth, ' ');
    const int handle = openBox(12, field, 0x1F);
    // Must match openBox's centring: (80 - 50) / 2 + 1 puts the first character in column 16. A
    // full field keeps the cursor on its last cell, column 63.
    const int left = (ScreenImage::kColumns - (kFieldWidth + 2)) / 2 + 1;
    video_.setCursorShape(6, 7);
    video_.setCursorPosition(12, left + std::min<int>(static_cast<int>(text.size()), kFieldWidth - 1));
    const std::uint16_t key = readKey();
    closeBox(handle);
    const std::uint8_t ch = keyCharacter(key);
    if (ch == 27 || key == kEnter) {
      closeBox(first);
      video_.setCursorShape(0x20, 7);
      // Esc leaves the caller's buffer as it was; edits reach it only through Enter.
      if (ch == 27) return 27;
      buffer = text;
      return 13;
    }
    // Keys without a character have a low byte of 0 and change nothing.
    if (ch == 8) {
      if (!text.empty()) text.pop_back();
    } else if (ch >= 32 && static_cast<int>(text.size()) < kFieldWidth) {
      text += static_cast<char>(ch);
    }
  }
}

}  // namespace tarvik

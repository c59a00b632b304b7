/*
 * Draws framed boxes over the text screen: an alert that waits for Esc, a notice that stays up, a
 * YES/NO question and a one-line text field. Apart from the question, which is handed to the pick
 * list, a box works out its edges from its texts, notes the cursor, opens a portal, draws into it
 * and then shows it. The alert and the text field close their portal before returning, while the
 * notice gives its handle to the caller. When a portal cannot be opened, the function returns
 * before it has drawn anything or moved the cursor.
 */
#include "tui/message_boxes.h"

#include <algorithm>

#include "platform/pc/video_bios.h"
#include "tui/area_attributes.h"
#include "tui/box_characters.h"
#include "tui/keyboard_input.h"
#include "tui/line_editor.h"
#include "tui/menu_catalogue.h"
#include "tui/pick_list.h"
#include "tui/screen_driver.h"
#include "tui/tui_hooks.h"

namespace tarvik {
namespace {

constexpr int kColumns = ScreenDriver::kColumns;
// Where a box parks the logical cursor so that it is not seen.
constexpr int kHiddenRow = ScreenDriver::kRows;


// The most text the Input Box hands to the line editor.
constexpr std::size_t kInputBufferLength = 80;

// Signed, so that centring and edge arithmetic can go below zero without wrapping round.
int length(std::string_view text) { return static_cast<int>(text.size()); }

// The text up to its terminator, for callers that pass C strings.
std::string_view untilNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// Puts the logical cursor back where it was when the box came up.
class CursorSpot {
 public:
  // Reads the position at construction, so the object must exist before the first gotoCell of the
  // drawing.
  explicit CursorSpot(ScreenDriver& screen)
      : screen_(screen), row_(screen.cursorRow()), column_(screen.cursorColumn()) {}
  // Called explicitly, as there is no destructor to do it: a path that has moved the cursor must
  // call this itself.
  void restore() { screen_.gotoCell(row_, column_); }

 private:
  ScreenDriver& screen_;
  int row_;
  int column_;
};

}  // namespace

// Keeps references only, so the objects passed in must outlive this one.
MessageBoxes::MessageBoxes(ScreenDriver& screen, Portals& portals, KeyboardInput& input,
                           const AreaAttributes& colors, const TuiHooks& hooks, PickLists& pick_lists,
                           LineEditor& editor)
    : screen_(screen),
      portals_(portals),
      input_(input),
      colors_(colors),
      hooks_(hooks),
      pick_lists_(pick_lists),
      editor_(editor) {}

// Blocks in its own key loop until Esc. It needs neither the pick list nor the line editor, so
// InputBox can use it to report a box that is too wide.
void MessageBoxes::AlertBox(std::string_view message, int row, int column) {
  // A box wider than the screen would lose the message: it is cut instead.
  message = untilNul(message).substr(0, static_cast<std::size_t>(kColumns - 4));
  const std::uint8_t attribute = colors_.attribute(ColorArea::AlertBoxes);
  // The 4 is a frame cell and a blank on either side. The 24-character Esc line sets the minimum:
  // a short message at column 40 gives width 28, left 26 and right 53, with the Esc line starting
  // at 28.
  const int width = std::max(length(message), length(kPressEsc)) + 4;
  const int left = column - width / 2;
  const int right = left + width - 1;
  // For row 12 the frame is on rows 10 and 13, the message on 11 and the Esc line on 12.
  const int top = row - 2;
  const int bottom = row + 1;

  CursorSpot spot(screen_);
  PortalHandle box = portals_.openPortal(top, left, bottom, right, true, attribute);
  if (box == nullptr) return;
  {
    const PortalDrawing drawing(portals_);
    portals_.fillRect(top, left, bottom, right, attribute);
    portals_.drawFrame(top, left, bottom, right, kFrameDouble);
    portals_.recolourBorder(top, left, bottom, right, attribute | kBrightBit);
    screen_.gotoCell(row - 1, column - length(message) / 2);
    screen_.putText(message);
    screen_.gotoCell(row, column - length(kPressEsc) / 2);
    screen_.putText(kPressEsc);
    screen_.gotoCell(kHiddenRow, 0);
  }
  portals_.showPortal(*box, kShowExplode + kFrameDouble);

  // Straight from the keyboard: no clock, no Hot Keys, only Esc counts.
  // Ctrl-Break still ends the program.
  for (;;) {
    const KeyRead pressed = input_.readKey();
    if (pressed.character == key::kEsc) break;
    // Extended keys also have character 0 but carry a scan code, so both must be zero before this
    // counts as Ctrl-Break.
    if (pressed.character == 0 && pressed.scan == 0) hooks_.BreakHandler();
  }
  portals_.closePortal(box);
  spot.restore();
}

// Returns with the box still up, so there is no key loop and no close here. The text is used at
// full length, unlike in AlertBox, so the caller must choose lines that fit the screen.
PortalHandle MessageBoxes::ShowMessage(std::string_view text, int row, int column, std::uint8_t attribute) {
  text = untilNul(text);
  const std::size_t line_feed = text.find('\n');
  const std::string_view first = text.substr(0, line_feed);
  // Without the test for npos, adding 1 would wrap to 0 and the second line would repeat the whole
  // text.
  const std::string_view second = line_feed == std::string_view::npos ? std::string_view{} : text.substr(line_feed + 1);
  const bool two_lines = line_feed != std::string_view::npos;
  // Both lines start at left + 2 and are not centred singly. Lengths 6 and 11 at column 40 give
  // width 15, left 33, right 47 and text from column 35.
  const int width = std::max(length(first), length(second)) + 4;
  const int top = row - 1;
  const int bottom = two_lines ? row + 2 : row + 1;
  const int left = column - width / 2;
  const int right = left + width - 1;

  CursorSpot spot(screen_);
  PortalHandle box = portals_.openPortal(top, left, bottom, right, true, attribute);
  if (box == nullptr) return box;
  {
    const PortalDrawing drawing(portals_);
    portals_.fillRect(top, left, bottom, right, attribute);
    portals_.drawFrame(top, left, bottom, right, kFrameDouble);
    portals_.recolourBorder(top, left, bottom, right, attribute | kBrightBit);
    screen_.gotoCell(row, left + 2);
    screen_.putText(first);
    if (two_lines) {
      screen_.gotoCell(row + 1, left + 2);
      screen_.putText(second);
    }
    // Restored now and not at closing, because the caller carries on working while the notice
    // stands.
    spot.restore();
  }
  portals_.showPortal(*box, kShowExplode + kFrameDouble);
  screen_.applyCursorShape();
  // The notice stands while work goes on without waiting for anything, so
  // it must reach the display now.
  screen_.video().present(true);
  return box;
}

// Leaves drawing and keys to the pick list, which starts on the item in choice and leaves the
// selected one there.
Answer MessageBoxes::AskYesNo(int row, int column, bool centred, std::string_view question, char default_answer,
                              std::uint8_t attribute) {
  // The items are NO then YES, so the chosen index is the answer.
  int choice = default_answer == 'n' || default_answer == 'N' ? 0 : 1;
  const int result = pick_lists_.PickList({.row = row,
                                           .column = column,
                                           .centred = centred,
                                           .title = untilNul(question),
                                           .items = menu_items::kNoYes,
                                           .attribute = attribute,
                                           .flushKeys = true},
                                          choice);
  // A box that cannot be shown is answered as if cancelled: nothing changes.
  if (result != key::kEnter) return Answer::Cancelled;
  // Reached only after Enter. Other endings have already returned, so the starting value of choice
  // is never mistaken for an answer.
  return choice == 1 ? Answer::Yes : Answer::No;
}

int MessageBoxes::InputBox(int row, int column, std::string_view title, std::string_view prompt,
                           std::span<const std::string_view> help_lines, std::span<const std::string_view> key_lines,
                           std::string& text, int field_width, std::uint8_t field_attribute,
                           std::uint8_t box_attribute, std::string_view end_keys, std::string_view end_scan_keys) {
  // Refused silently before any arithmetic, whereas a total width that is too large is reported in
  // an Alert Box.
  if (field_width > kColumns || field_width < 1) return 0;
  title = untilNul(title);
  prompt = untilNul(prompt);
  // A 5-character prompt and a 20-cell field give 6 + 20 + 2 = 28, and 33 once the 5 for frame and
  // margins is added. At column 40 that puts left at 24, the prompt at 27 to 31 and the field at
  // 33 to 52, inside the right edge at 56.
  int width = (prompt.empty() ? 0 : length(prompt) + 1) + field_width + 2;
  width = std::max(width, length(title));
  for (std::string_view line : help_lines) width = std::max(width, length(untilNul(line)));
  for (std::string_view line : key_lines) width = std::max(width, length(untilNul(line)));
  width += 5;
  if (width > kColumns) {
    AlertBox(kWindowTooWide);
    return 0;
  }
  const int help_count = static_cast<int>(help_lines.size());
  const int key_count = static_cast<int>(key_lines.size());
  // The 3 covers both frame edges and the field row. Key lines add a separator row as well as
  // themselves.
  int height = help_count + 3;
  if (key_count > 0) height += key_count + 1;
  if (!title.empty()) ++height;
  const int top = row - height / 2;
  const int bottom = top + height - 1;
  const int left = column - width / 2;
  const int right = left + width - 1;
  const int first_text_row = title.empty() ? top + 1 : top + 2;
  const int separator_row = first_text_row + help_count + 1;
  const int field_row = separator_row - 1;
  const int field_column = left + 4 + (prompt.empty() ? 0 : length(prompt));

  CursorSpot spot(screen_);
  PortalHandle box = portals_.openPortal(top, left, bottom, right, true, box_attribute);
  if (box == nullptr) return 0;
  {
    const PortalDrawing drawing(portals_);
    portals_.fillRect(top, left, bottom, right, box_attribute);
    portals_.drawFrame(top, left, bottom, right, kFrameSingle);
    portals_.recolourBorder(top, left, bottom, right, box_attribute | kBrightBit);
    if (key_count > 0) {
      screen_.gotoCell(separator_row, left);
      screen_.putChar(box::kSingleLeftJunction);
      screen_.gotoCell(separator_row, left + 1);
      // The separator crosses the inside of the box, so it is given the bright attribute here to
      // match the border.
      screen_.putRun(box::kHorizontal, box_attribute | kBrightBit, width - 2);
      screen_.gotoCell(separator_row, right);
      screen_.putChar(box::kSingleRightJunction);
    }
    if (!title.empty()) {
      screen_.gotoCell(top + 1, (left + right - length(title)) / 2);
      screen_.putText(title);
    }
    for (int i = 0; i < help_count; ++i) {
      screen_.gotoCell(first_text_row + i, left + 3);
      screen_.putText(untilNul(help_lines[static_cast<std::size_t>(i)]));
    }
    for (int i = 0; i < key_count; ++i) {
      screen_.gotoCell(separator_row + 1 + i, left + 3);
      screen_.putText(untilNul(key_lines[static_cast<std::size_t>(i)]));
    }
    if (!prompt.empty()) {
      screen_.gotoCell(field_row, left + 3);
      screen_.putText(prompt);
    }
    screen_.gotoCell(field_row, field_column);
  }
  portals_.showPortal(*box, kShowExplode + kFrameSingle);

  // Edited in a copy, so that Esc leaves the caller's text as it was.
  std::string edited = text.substr(0, std::min(text.size(), kInputBufferLength));
  // LineEdit receives no position, so the cursor must stand on the field's first cell when it is
  // called.
  screen_.gotoCell(field_row, field_column);
  // The boxes ask for names: a control code typed there would end up in one.
  LineEditExtras extras;
  extras.fileName = true;
  const int result = editor_.LineEdit(edited, field_width, field_attribute, end_keys, end_scan_keys, extras);
  // Any ending other than Esc stores the edit, including the caller's own end keys, so the caller
  // must check the result to tell them apart.
  if (result != key::kEsc) text = edited;
  portals_.closePortal(box);
  spot.restore();
  return result;
}

}  // namespace tarvik

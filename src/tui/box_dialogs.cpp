/*
 * Passes the Dialogs calls on to the message boxes, turning a ColorArea into its attribute byte on
 * the way. Open notices form a stack in messages_, and a handle is an index into it: ShowMessage
 * pushes, CloseMessage pops down to the handle. TellDone opens no box; it queues its text with the
 * keyboard input.
 */
#include "tui/box_dialogs.h"

#include <array>

#include "tui/area_attributes.h"
#include "tui/keyboard_input.h"
#include "tui/message_boxes.h"

namespace tarvik {

BoxDialogs::BoxDialogs(MessageBoxes& boxes, Portals& portals, const AreaAttributes& colors, KeyboardInput& input)
    : boxes_(boxes), portals_(portals), colors_(colors), input_(input) {}

void BoxDialogs::TellDone(std::string_view text) { input_.queueStatusNotice(text, KeyboardInput::kStatusNoticeTicks); }

void BoxDialogs::AlertBox(std::string_view message, int row, int column) { boxes_.AlertBox(message, row, column); }

Answer BoxDialogs::AskYesNo(std::string_view question, char default_answer, ColorArea area, int row, int column,
                            bool centred) {
  return boxes_.AskYesNo(row, column, centred, question, default_answer, colors_.attribute(area));
}

int BoxDialogs::ShowMessage(std::string_view text, ColorArea area, int row, int column) {
  PortalHandle box = boxes_.ShowMessage(text, row, column, colors_.attribute(area));
  // Nothing is pushed for a box that could not be shown, so the handles stay without gaps.
  if (box == nullptr) return -1;
  messages_.push_back(std::move(box));
  // The first open notice gets 0, the next 1; a number is given out again once its notice has
  // closed.
  return static_cast<int>(messages_.size()) - 1;
}

void BoxDialogs::CloseMessage(int handle) {
  // The -1 of a failed ShowMessage, or a handle past the open notices, is ignored.
  if (handle < 0 || handle >= static_cast<int>(messages_.size())) return;
  // Each notice restores what was under it when it opened, so the later
  // ones go first.
  while (static_cast<int>(messages_.size()) > handle) {
    // Closed through its entry, so this must come before the pop.
    portals_.closePortal(messages_.back());
    messages_.pop_back();
  }
}

int BoxDialogs::openMessages() const { return static_cast<int>(messages_.size()); }

int BoxDialogs::AskFileName(std::string& buffer, std::string_view help_line1, std::string_view help_line2) {
  const std::array<std::string_view, 2> help = {help_line1, help_line2};
  const std::array<std::string_view, 1> keys = {kFileNameKeys};
  const std::uint8_t attribute = colors_.attribute(ColorArea::InputBoxes);
  const std::size_t help_count = help_line2.empty() ? 1 : 2;
  const std::string_view end_keys = "\r\x1b";
  const int result = boxes_.InputBox(12, 40, {}, {}, std::span(help).first(help_count), keys, buffer,
                                     kFileNameWidth, attribute, attribute, end_keys);
  // The interface knows only these two; a box that could not be shown is
  // a cancel.
  return result == key::kEnter ? key::kEnter : key::kEsc;
}

}  // namespace tarvik

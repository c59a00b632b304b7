#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tui/box_dialogs.h"
#include "tui/line_editor.h"
#include "tui/menu_bar.h"
#include "tui/message_boxes.h"
#include "tui/pick_list.h"
#include "tui/tui_rig.h"

namespace tarvik::tui_test {

// A Menu Bar with its pull-downs for the menu widgets, the main screen's
// own items.
namespace sample_menus {
inline constexpr std::array<std::string_view, 4> kBar = {"Selections", "File", "Exit", "Help"};
inline constexpr std::array<std::string_view, 4> kSelections = {"Conductor", "Undelete songs", "Purge deleted songs",
                                                                 "Select colors"};
inline constexpr std::array<std::string_view, 7> kFile = {"Save", "Load", "Append", "Copy", "New", "Import", "Export"};
inline constexpr std::array<std::string_view, 2> kExit = {"Exit Tarvik", "Resume playing Tarvik"};
inline constexpr std::array<std::string_view, 2> kHelp = {"Main Help Menu", "Help Index"};
inline constexpr std::array<ItemList, 4> kPullDowns = {ItemList(kSelections), ItemList(kFile), ItemList(kExit),
                                                      ItemList(kHelp)};
}  // namespace sample_menus

// The text screen with its message boxes, menus and line editor, the
// cursor suppressed as the program keeps it outside the line editor.
struct WidgetRig : TuiRig {
  explicit WidgetRig(RigOptions options = {}) : TuiRig(options) {
    screen.setCursorSuppressed(true);
    screen.applyCursorShape();
    keys.setOnExhausted([this] { return dump(); });
  }

  // What the user saw when the program last sat waiting for a key: the
  // screen as the display was given it.
  std::string shownDump() const { return screenDump(display.shown(), display.cursor()); }

  // The main screen's background, something recognisable under the boxes.
  void drawBackground() {
    screen.gotoCell(0, 0);
    screen.putRun(176, colors.attribute(ColorArea::DisplayOfSongs), 24 * 80);
    text.clearRow(24, colors.attribute(ColorArea::StatusLine));
    screen.gotoCell(24, 9);
    text.putFormatted("\x18Tarvik  v1.00");
    screen.gotoCell(0, 0);
  }

  // Keys typed before the program looks: all in the buffer at once, as a
  // paste delivers them.
  void typeAhead(std::initializer_list<std::uint16_t> key_words) {
    for (std::uint16_t word : key_words) keyboard.pushKey(word);
  }
  void typeAhead(const std::string& characters) {
    for (char c : characters) keyboard.pushKey(test::ScriptedKeys::keyWordFor(c));
  }

  PickLists& pick_lists = tui.pick_lists;
  Menus& menus = tui.menus;
  LineEditor& editor = tui.line_editor;
  MessageBoxes& boxes = tui.message_boxes;
  BoxDialogs& dialogs = tui.dialogs;
};

// Key words the widget tests use: the BIOS's own.
namespace widget_keys = bios_key;

}  // namespace tarvik::tui_test

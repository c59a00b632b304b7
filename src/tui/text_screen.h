#pragma once

#include <string>

#include "platform/pc/emulated_pc.h"
#include "tui/area_attributes.h"
#include "tui/box_dialogs.h"
#include "tui/file_picker.h"
#include "tui/keyboard_input.h"
#include "tui/line_editor.h"
#include "tui/list_browser.h"
#include "tui/menu_bar.h"
#include "tui/message_boxes.h"
#include "tui/option_selector.h"
#include "tui/pick_list.h"
#include "tui/portal.h"
#include "tui/screen_driver.h"
#include "tui/text_output.h"
#include "tui/tui_hooks.h"

namespace tarvik {

// The text screen on the emulated PC, from the screen driver up to the
// dialogs and the list browser, in the colours of `colors`. The members are
// declared in start-up order.
struct TextScreen {
  TextScreen(EmulatedPc& pc, const AreaAttributes& colors);
  TextScreen(const TextScreen&) = delete;
  TextScreen& operator=(const TextScreen&) = delete;

  // The first step of a start: the screen the program needs, and the
  // directory and cursor shape to leave behind. 0 when the program can run,
  // else 1 (after writing the directory message when that was the cause).
  int checkEnvironment(std::string& startup_directory);
  // Why the check failed, when the screen itself was fit: the directory.
  const std::string& startupFailure() const { return startup_failure_; }
  // Once the colours are set up: the way output reaches the screen (true
  // when memory-mapped output works) and, unless `direct_update`, the
  // off-screen image the Portals are drawn in.
  bool startUp(bool memory_mapped_try, bool direct_update);

  TuiHooks hooks;
  ScreenDriver screen;
  TextOutput text;
  Portals portals;
  KeyboardInput input;
  OptionSelector selector;
  PickLists pick_lists;
  Menus menus;
  LineEditor line_editor;
  MessageBoxes message_boxes;
  BoxDialogs dialogs;
  ListBrowser browser;
  FilePickers file_pickers;

 private:
  DosServices& dos_;
  VideoBios& video_;
  std::string startup_failure_;
};

}  // namespace tarvik

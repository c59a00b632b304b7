#include "tui/text_screen.h"

namespace tarvik {

TextScreen::TextScreen(EmulatedPc& pc, const AreaAttributes& colors)
    : screen(pc.video, pc.keyboard, pc.dos, pc.vectors),
      text(screen, colors),
      portals(screen, hooks, pc.allocation),
      input(pc.keyboard, pc.tick, pc.clock, screen, text, hooks),
      selector(screen, text, portals, input, colors, hooks),
      pick_lists(screen, portals, input, colors, hooks),
      menus(screen, portals, input, colors, hooks, pick_lists),
      line_editor(screen, input, hooks),
      message_boxes(screen, portals, input, colors, hooks, pick_lists, line_editor),
      dialogs(message_boxes, portals, colors, input),
      browser(screen, portals, input, dialogs, hooks),
      file_pickers(browser, dialogs, pc.dos, colors, pc.allocation) {}

int TextScreen::checkEnvironment(std::string& startup_directory) {
  const int result = screen.checkStartupEnvironment(startup_directory);
  if (result == 0) screen.saveStartupCursorShape();
  return result;
}

bool TextScreen::startUp(bool memory_mapped_try, bool direct_update) {
  input.setClockBase(0);
  const bool memory_mapped = screen.testMemoryMapped(memory_mapped_try);
  if (!direct_update) portals.createOffscreenImage();
  return memory_mapped;
}

}  // namespace tarvik

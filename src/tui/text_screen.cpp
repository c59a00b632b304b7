/*
 * Wires the parts of the text screen together and runs its two start-up steps. checkEnvironment
 * comes first: it selects the text mode, refuses an unfit display and records the directory, Print
 * Screen handler and cursor shape it found. startUp then settles how output reaches the screen
 * and, unless updates are direct, makes the off-screen image.
 */
#include "tui/text_screen.h"

#include <climits>
#include <cstddef>

namespace tarvik {
namespace {

// The longest start-up directory we can change back to at exit.
constexpr std::size_t kDirectoryLimit = PATH_MAX - 1;

}  // namespace

// Members are built in the order the header declares them, so each part may be given only parts
// declared before it. hooks needs no entry: it comes first and starts with empty slots.
TextScreen::TextScreen(EmulatedPc& pc, const AreaAttributes& colors)
    : screen(pc.video, pc.keyboard, pc.vectors),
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
      file_pickers(browser, dialogs, pc.dos, colors, pc.allocation),
      dos_(pc.dos),
      video_(pc.video) {}

int TextScreen::checkEnvironment(std::string& startup_directory) {
  if (DosServices::kMajorVersion < 2) return 1;
  // An 80-column colour mode comes back as 0x5003: mode 3 low, 80 columns high.
  const std::uint16_t mode_and_columns = screen.selectTextMode(0);
  const std::uint8_t mode = mode_and_columns & 0xFF;
  if (mode != 2 && mode != 3 && mode != 7) return 1;
  screen.setMonitorKind(mode);
  // A terminal larger than 80x25 shows the screen centred; a smaller one
  // cannot show it at all.
  if ((mode_and_columns >> 8) < ScreenDriver::kColumns || video_.display().rows() < ScreenDriver::kRows) return 1;
  startup_directory = dos_.currentDirectory();
  if (startup_directory.size() > kDirectoryLimit) {
    // Only this failure leaves a text in startup_failure_; the other refusals leave it as it was.
    startup_failure_ = "Default directory can be no more than " + std::to_string(kDirectoryLimit) + " characters.";
    screen.putText(startup_failure_);
    screen.gotoCell(screen.cursorRow() + 1, 0);
    return 1;
  }
  screen.savePrintScreenVector();
  screen.saveStartupCursorShape();
  return 0;
}

bool TextScreen::startUp(bool memory_mapped_try, bool direct_update) {
  input.setClockBase(0);
  const bool memory_mapped = screen.testMemoryMapped(memory_mapped_try);
  if (!direct_update) portals.createOffscreenImage();
  return memory_mapped;
}

}  // namespace tarvik

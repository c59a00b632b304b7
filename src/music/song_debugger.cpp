/*
 * Lets the user follow a PLAY string on the screen and decide by key how it goes on. SetUp opens a
 * Portal with the text, Step is asked before each command and marks it, EndOfString offers a
 * replay, and Release closes the Portal. run_flag_ carries the step or run mode from one command
 * to the next, while shown_ keeps the mark within the text on the screen.
 */
#include "music/song_debugger.h"

#include <algorithm>

#include "music/tone_generator.h"
#include "tui/area_attributes.h"
#include "tui/dialogs.h"
#include "tui/keyboard_input.h"
#include "tui/portal.h"
#include "tui/screen_driver.h"

namespace tarvik {

SongDebugger::SongDebugger(ScreenDriver& screen, Portals& portals, KeyboardInput& keys, Dialogs& dialogs,
                           ToneGenerator& tone, const AreaAttributes& colors)
    : screen_(screen), portals_(portals), keys_(keys), dialogs_(dialogs), tone_(tone), colors_(colors) {}

void SongDebugger::SetUp(std::string_view text) {
  run_flag_ = false;
  marked_ = -1;
  const std::uint8_t songs = colors_.attribute(ColorArea::DisplayOfSongs);
  portal_ = portals_.openPortal(kTextTop, 0, kKeyRow, kColumns - 1, true, songs);
  // Clearing debugger_flag_ tells PlayString, which asks Debugging() again after SetUp, to play
  // straight through without Step or Release.
  if (portal_ == nullptr) {
    dialogs_.AlertBox(kNoMemoryText);
    debugger_flag_ = false;
    return;
  }
  // A longer string is played and stepped through, but not shown.
  shown_ = std::min(text.size(), kShownCharacters);
  // The cursor stays where the play run put it, out of sight.
  const CursorGuard kept_cursor(screen_);
  {
    const PortalDrawing drawing(portals_);
    portals_.fillRect(kTextTop, 0, kTextBottom, kColumns - 1, songs);
    portals_.fillRect(kKeyRow, 0, kKeyRow, kColumns - 1, colors_.attribute(ColorArea::FunctionBar));
    screen_.gotoCell(kTextTop, 0);
    screen_.putText(text.substr(0, shown_));
  }
  portals_.showPortal(*portal_, kShowAtOnce);
  putKeyLine(kStepKeysText);
}

void SongDebugger::putKeyLine(std::string_view text) {
  const CursorGuard kept_cursor(screen_);
  screen_.gotoCell(kKeyRow, 0);
  screen_.putText(text);
}

void SongDebugger::mark(std::size_t position) {
  const CursorGuard kept_cursor(screen_);
  // Serves both to set a mark and to take it away by inverting the cell again. Position 165 is row
  // 1 + 165 / 80 = 3, column 165 % 80 = 5.
  const auto invert = [&](std::size_t i) {
    screen_.invertCells(kTextTop + static_cast<int>(i / kColumns), static_cast<int>(i % kColumns), 1);
  };
  if (marked_ >= 0) invert(static_cast<std::size_t>(marked_));
  marked_ = -1;
  if (position < shown_) {
    invert(position);
    marked_ = static_cast<std::ptrdiff_t>(position);
  }
}

int SongDebugger::nextKey() {
  keys_.waitKey();
  const KeyRead pressed = keys_.readKey();
  // Pasted text is no command.
  return pressed.pasted ? 0 : pressed.character;
}

bool SongDebugger::Step(std::size_t position) {
  mark(position);
  // While running, a command goes ahead unless a key waits. Enter then turns back to step mode,
  // yet this command is still performed.
  if (run_flag_) {
    keys_.idleTick();
    if (!keys_.pollKey()) return true;
  }
  tone_.SpeakerOff();
  for (;;) {
    switch (nextKey()) {
      case key::kEsc:
        return false;
      case key::kEnter:
        run_flag_ = !run_flag_;
        return true;
      case key::kSpace:
        run_flag_ = false;
        return true;
      default:
        // Running goes on; a step waits for a key it knows.
        if (run_flag_) return true;
        break;
    }
  }
}

bool SongDebugger::EndOfString(bool& stopped) {
  tone_.SpeakerOff();
  putKeyLine(kEndKeysText);
  for (;;) {
    switch (nextKey()) {
      case key::kEnter:
        putKeyLine(kStepKeysText);
        return true;
      case key::kEsc:
        // PlayString now reports Finished even after Esc in Step, so its callers do not look for a
        // stopping key that was already read here.
        stopped = false;
        return false;
      default:
        break;
    }
  }
}

void SongDebugger::Release() {
  portals_.closePortal(portal_);
  marked_ = -1;
}

}  // namespace tarvik

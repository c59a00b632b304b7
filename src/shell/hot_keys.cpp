#include "shell/hot_keys.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "music/music_engine.h"
#include "platform/pc/display.h"
#include "platform/pc/key_words.h"
#include "platform/pc/shell_process.h"
#include "shell/main_loop.h"
#include "help/help_system.h"
#include "tui/help_topics.h"
#include "tui/menu_catalogue.h"
#include "tui/text_screen.h"

namespace tarvik {
namespace {

constexpr int kHotKeysHelpTopic = 40;
constexpr const char* kShellGreeting = "Type exit to return to Tarvik.\n";

// The clock's digits on the Status Line: "hh:mm:ss" on a full-width line,
// "hh:mm" from column 1 otherwise.
struct ClockField {
  int column;
  int width;
};

ClockField clockField(const ScreenGeometry& geometry) {
  return geometry.statusRow == ScreenDriver::kRows - 1 ? ClockField{0, 8} : ClockField{1, 5};
}

bool startShell(const std::string& shell) {
  (void)!write(STDOUT_FILENO, kShellGreeting, std::strlen(kShellGreeting));
  return RunShell(shell);
}

}  // namespace

HotKeys::HotKeys(TextScreen& tui, MusicEngine& music, Display& display, HelpTopics& topics, HelpSystem& help,
                 ProgramExits& exits, std::function<void()> break_handler)
    : tui_(tui),
      music_(music),
      display_(display),
      topics_(topics),
      help_(help),
      exits_(exits),
      break_handler_(std::move(break_handler)),
      shell_runner_(startShell) {}

bool HotKeys::listActive() const { return tui_.pick_lists.listActive() || tui_.browser.listActive(); }

void HotKeys::openHelp() {
  // A legato note would otherwise sound on for as long as help is read; the
  // song goes on with its next note afterwards.
  if (music_.music.playingFlag) music_.tone.SpeakerOff();
  help_.MainHelpMenu();
}

namespace scan = bios_key::scan;

const std::array<HotKeys::Row, 10> HotKeys::kRows = {{
    {scan::kF1, "Help                       F1", Reach::OutsideHelpAndLists, &HotKeys::openHelp},
    {scan::kAltPlus, "Raise music 1 octave    Alt +", Reach::Anywhere, &HotKeys::raiseVoice},
    {scan::kAltMinus, "Lower music 1 octave    Alt -", Reach::Anywhere, &HotKeys::lowerVoice},
    {scan::kAltF, "Increase (faster) tempo Alt F", Reach::Anywhere, &HotKeys::fasterTempo},
    {scan::kAltS, "Decrease (slower) tempo Alt S", Reach::Anywhere, &HotKeys::slowerTempo},
    {scan::kAltR, "Play Songs Randomly     Alt R", Reach::Anywhere, &HotKeys::playRandomlyUnlessPlaying},
    {scan::kAltC, "Clock Display           Alt C", Reach::Anywhere, &HotKeys::cycleClock},
    {scan::kAltD, "Start a shell           Alt D", Reach::Anywhere, &HotKeys::shellToDos},
    {scan::kAlt0, "Exit Tarvik             Alt 0", Reach::Anywhere, &HotKeys::exitProgram},
    {scan::kAltH, {}, Reach::OutsideMenuHelpAndLists, &HotKeys::openHotKeysMenu},
}};

const std::vector<const HotKeys::Row*>& HotKeys::menuRows() {
  static const std::vector<const Row*> rows = [] {
    std::vector<const Row*> out;
    for (const Row& row : kRows) {
      if (!row.menuText.empty()) out.push_back(&row);
    }
    return out;
  }();
  return rows;
}

ItemList HotKeys::menuItems() {
  static const std::vector<std::string_view> texts = [] {
    std::vector<std::string_view> out;
    for (const Row* row : menuRows()) out.push_back(row->menuText);
    return out;
  }();
  return texts;
}

const HotKeys::Row* HotKeys::reachableRow(int scan) const {
  const auto found = std::ranges::find(kRows, scan, &Row::scan);
  if (found == kRows.end()) return nullptr;
  switch (found->reach) {
    case Reach::Anywhere:
      return &*found;
    case Reach::OutsideHelpAndLists:
      return help_.helpActive() || listActive() ? nullptr : &*found;
    case Reach::OutsideMenuHelpAndLists:
      return menu_active_ || help_.helpActive() || listActive() ? nullptr : &*found;
  }
  return nullptr;
}

bool HotKeys::IsHotKey(int character, int scan) const { return character == 0 && reachableRow(scan) != nullptr; }

bool HotKeys::HotKeyDispatch(int character, int scan) {
  if (character != 0) return false;
  const SuppressedCursor no_cursor(tui_.screen);
  return dispatchScan(scan);
}

bool HotKeys::dispatchScan(int scan) {
  KeyboardInput& input = tui_.input;
  // Ctrl-Break and Ctrl-2 are no Hot Keys, but break in wherever a key is
  // awaited.
  if (scan == 0 || scan == scan::kCtrl2) {
    input.readKeyNoWait();
    break_handler_();
    return true;
  }
  const Row* row = reachableRow(scan);
  if (row == nullptr) return false;
  input.readKeyNoWait();
  (this->*row->act)();
  return true;
}

void HotKeys::openHotKeysMenu() {
  // A song is being interpreted: the key must not stop it.
  if (music_.music.playingFlag) return;
  const int chosen = HotKeysMenu();
  if (chosen > 0) dispatchScan(chosen);
}

int HotKeys::HotKeysMenu() {
  ScreenDriver& screen = tui_.screen;
  const CursorGuard kept_cursor(screen);
  menu_active_ = true;
  topics_.PushHelpTopic(kHotKeysHelpTopic);
  int choice = 0;
  const PickListUse menu = {"Hot Keys Menu", menuItems(), 10, 40, ColorArea::AlertBoxes, end_scans::kNone, {}, false};
  const int ended = tui_.pick_lists.PickList(menu, choice);
  topics_.PopHelpTopic();
  menu_active_ = false;
  const std::vector<const Row*>& rows = menuRows();
  if (ended != key::kEnter || choice < 0 || choice >= static_cast<int>(rows.size())) return -1;
  const int result = rows[static_cast<std::size_t>(choice)]->scan;
  if (result == scan::kF1) {
    help_.MainHelpMenuFromTop();
    return -1;
  }
  return result;
}

void HotKeys::playRandomlyUnlessPlaying() {
  // Inside a playing string random play would play over the song and
  // its music state; inside a play run (its wait between songs too) it
  // would be a run within the run, each Esc ending only one of them.
  if (!music_.music.playingFlag && !music_.player.playRunActive()) playRandomly();
}

void HotKeys::exitProgram() { exits_.ExitProgram(); }

void HotKeys::playRandomly() {
  // Random play writes its own Function Bar: the screen that was active
  // gets its own back.
  const ScreenGeometry& geometry = tui_.text.geometry();
  const int top = geometry.functionBarTop;
  const int bottom = geometry.functionBarBottom;
  std::vector<std::uint8_t> bar(static_cast<std::size_t>(std::max(bottom - top + 1, 0)) * ScreenDriver::kColumns * 2);
  const CursorGuard kept_cursor(tui_.screen);
  const HelpTopicGuard topic(topics_, help_topic::kPlaying);
  if (!bar.empty()) tui_.portals.saveRect(top, 0, bottom, ScreenDriver::kColumns - 1, bar);
  music_.player.PlaySongsRandomly();
  if (!bar.empty()) tui_.portals.restoreRect(top, 0, bottom, ScreenDriver::kColumns - 1, bar);
}

void HotKeys::moveVoice(int octaves) {
  ConductorSettings& conductor = music_.conductor;
  // The sum is checked as an int before it is narrowed to 16 bits; at either limit the setting
  // stays as it was and a beep sounds.
  const int voice = conductor.pitchVoice + octaves;
  if (voice < ConductorSettings::kMinPitchVoice || voice > ConductorSettings::kMaxPitchVoice) {
    tui_.hooks.Beep();
    return;
  }
  conductor.pitchVoice = static_cast<std::int16_t>(voice);
  conductorChanged();
}

void HotKeys::moveTempo(int steps) {
  ConductorSettings& conductor = music_.conductor;
  const int step = conductor.tempoStep + steps;
  // Valid steps are the indexes of kTempoTable, from 0 to its size less one.
  if (step < 0 || step >= static_cast<int>(kTempoTable.size())) {
    tui_.hooks.Beep();
    return;
  }
  conductor.setTempoStep(step);
  conductorChanged();
}

void HotKeys::conductorChanged() {
  tui_.input.requestStatusRedraw();
  music_.conductor_menu.SettingChangedOutside();
}

void HotKeys::cycleClock() {
  KeyboardInput& input = tui_.input;
  switch (clock_mode_) {
    case ClockMode::TimeOfDay:
      clock_mode_ = ClockMode::Stopwatch;
      input.setClockBase(static_cast<std::int32_t>(input.biosTicks()));
      break;
    case ClockMode::Stopwatch: {
      clock_mode_ = ClockMode::Off;
      input.setClockBase(-1);
      // The last time shown would stand as if the clock had stopped.
      const ScreenGeometry& geometry = tui_.text.geometry();
      if (geometry.statusRow < 0) return;
      const ClockField field = clockField(geometry);
      ScreenDriver& screen = tui_.screen;
      const CursorGuard kept_cursor(screen);
      screen.gotoCell(geometry.statusRow, field.column);
      screen.putRun(' ', screen.readAttribute(), field.width);
      return;
    }
    case ClockMode::Off:
      clock_mode_ = ClockMode::TimeOfDay;
      input.setClockBase(0);
      break;
  }
  // Shown at once, not at the next half second.
  input.showClockNow();
}

void HotKeys::shellToDos() {
  display_.suspend();
  // Keys typed or pasted with Alt D were meant for the shell, and what the
  // shell left unread when it ended for it too: none of them may act here
  // (Enter would ask to exit, Del to delete a song).
  tui_.input.discardTyped();
  const bool started = shell_runner_(UserShell());
  tui_.input.discardTyped();
  // Resuming paints the whole screen again: the shell has written over it.
  display_.resume();
  if (!started) tui_.message_boxes.AlertBox("Cannot start the command shell.");
}

}  // namespace tarvik

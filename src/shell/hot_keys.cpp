#include "shell/hot_keys.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "music/music_engine.h"
#include "platform/pc/display.h"
#include "shell/main_loop.h"
#include "help/help_system.h"
#include "tui/help_topics.h"
#include "tui/menu_catalogue.h"
#include "tui/text_screen.h"

namespace tarvik {
namespace {

// The Hot Keys Menu's items turned into their keys, in the items' order.
constexpr std::array<int, 9> kMenuScans = {HotKeys::kF1,   HotKeys::kAltPlus, HotKeys::kAltMinus,
                                           HotKeys::kAltF, HotKeys::kAltS,    HotKeys::kAltR,
                                           HotKeys::kAltC, HotKeys::kAltD,    HotKeys::kAlt0};
static_assert(kMenuScans.size() == menu_items::kHotKeys.size());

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

}  // namespace

std::string UserShell() {
  const char* shell = std::getenv("SHELL");
  return shell != nullptr && *shell != '\0' ? shell : "/bin/sh";
}

bool RunShell(const std::string& shell) {
  // The child reports a failed exec through a pipe that a successful one closes.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  (void)!write(STDOUT_FILENO, kShellGreeting, std::strlen(kShellGreeting));
  // The terminal's Ctrl-C and Ctrl-Z are the shell's while it runs: they
  // must not end or stop the program waiting for it.
  constexpr std::array<int, 3> kShellSignals = {SIGINT, SIGQUIT, SIGTSTP};
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  std::array<struct sigaction, kShellSignals.size()> kept{};
  for (std::size_t i = 0; i < kShellSignals.size(); ++i) sigaction(kShellSignals[i], &ignore, &kept[i]);
  const auto restore_signals = [&] {
    for (std::size_t i = 0; i < kShellSignals.size(); ++i) sigaction(kShellSignals[i], &kept[i], nullptr);
  };
  const pid_t child = fork();
  if (child < 0) {
    restore_signals();
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    close(report[0]);
    for (int signal : kShellSignals) std::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execl(shell.c_str(), shell.c_str(), static_cast<char*>(nullptr));
    const int error = errno;
    (void)!write(report[1], &error, sizeof error);
    _exit(127);
  }
  close(report[1]);
  int error = 0;
  ssize_t got;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  restore_signals();
  return got <= 0;
}

HotKeys::HotKeys(TextScreen& tui, MusicEngine& music, Display& display, HelpTopics& topics, HelpSystem& help,
                 ProgramExits& exits, std::function<void()> break_handler)
    : tui_(tui),
      music_(music),
      display_(display),
      topics_(topics),
      help_(help),
      exits_(exits),
      break_handler_(std::move(break_handler)),
      shell_runner_(RunShell) {}

bool HotKeys::listActive() const { return tui_.pick_lists.listActive() || tui_.browser.listActive(); }

void HotKeys::openHelp() {
  // A legato note would otherwise sound on for as long as help is read; the
  // song goes on with its next note afterwards.
  if (music_.music.playingFlag) music_.tone.SpeakerOff();
  help_.MainHelpMenu();
}

bool HotKeys::IsHotKey(int character, int scan) const {
  if (character != 0) return false;
  switch (scan) {
    case kF1:
      return !help_.helpActive() && !listActive();
    case kAltH:
      return !menu_active_ && !help_.helpActive() && !listActive();
    case kAltPlus:
    case kAltMinus:
    case kAltF:
    case kAltS:
    case kAltR:
    case kAltC:
    case kAltD:
    case kAlt0:
      return true;
    default:
      return false;
  }
}

bool HotKeys::HotKeyDispatch(int character, int scan) {
  if (character != 0) return false;
  const SuppressedCursor no_cursor(tui_.screen);
  return dispatchScan(scan);
}

bool HotKeys::dispatchScan(int scan) {
  KeyboardInput& input = tui_.input;
  switch (scan) {
    case kBreak:
    case kCtrl2:
      input.readKeyNoWait();
      break_handler_();
      return true;
    case kF1:
      if (help_.helpActive() || listActive()) return false;
      input.readKeyNoWait();
      openHelp();
      return true;
    case kAltH: {
      if (menu_active_ || help_.helpActive() || listActive()) return false;
      input.readKeyNoWait();
      // A song is being interpreted: the key must not stop it.
      if (music_.music.playingFlag) return true;
      const int chosen = HotKeysMenu();
      if (chosen > 0) dispatchScan(chosen);
      return true;
    }
    case kAlt0:
      input.readKeyNoWait();
      exits_.ExitProgram();
      return true;
    case kAltPlus:
      input.readKeyNoWait();
      moveVoice(1);
      return true;
    case kAltMinus:
      input.readKeyNoWait();
      moveVoice(-1);
      return true;
    case kAltF:
      input.readKeyNoWait();
      moveTempo(1);
      return true;
    case kAltS:
      input.readKeyNoWait();
      moveTempo(-1);
      return true;
    case kAltR:
      input.readKeyNoWait();
      // Inside a playing string random play would play over the song and
      // its music state; inside a play run (its wait between songs too) it
      // would be a run within the run, each Esc ending only one of them.
      if (!music_.music.playingFlag && !music_.player.playRunActive()) playRandomly();
      return true;
    case kAltC:
      input.readKeyNoWait();
      cycleClock();
      return true;
    case kAltD:
      input.readKeyNoWait();
      shellToDos();
      return true;
    default:
      return false;
  }
}

int HotKeys::HotKeysMenu() {
  ScreenDriver& screen = tui_.screen;
  const CursorGuard kept_cursor(screen);
  menu_active_ = true;
  topics_.PushHelpTopic(kHotKeysHelpTopic);
  int choice = 0;
  const int ended = tui_.pick_lists.PickList(pick_lists::kHotKeysMenu, choice);
  topics_.PopHelpTopic();
  menu_active_ = false;
  if (ended != key::kEnter || choice < 0 || choice >= static_cast<int>(kMenuScans.size())) return -1;
  const int result = kMenuScans[static_cast<std::size_t>(choice)];
  if (result == kF1) {
    help_.MainHelpMenuFromTop();
    return -1;
  }
  return result;
}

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
  input.setLastClockTick(0);
  input.setClockInterval(0);
  input.idleTick();
  input.setClockInterval(KeyboardInput::kClockInterval);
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

#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tui/menu_catalogue.h"

namespace tarvik {

class Display;
class HelpSystem;
class HelpTopics;
class ProgramExits;
struct MusicEngine;
struct TextScreen;

// The keys that act wherever a key is awaited: the voice and tempo of the
// Conductor, random play, the clock, a shell, the way out and the Hot Keys
// Menu. They act between two keys of whatever screen is active, which goes
// on afterwards.
class HotKeys {
 public:
  // What the clock on the Status Line shows; Alt C steps through them.
  enum class ClockMode { TimeOfDay, Stopwatch, Off };

  // Runs `shell` in the restored terminal and waits for it: false when it
  // could not be started.
  using ShellRunner = std::function<bool(const std::string& shell)>;

  HotKeys(TextScreen& tui, MusicEngine& music, Display& display, HelpTopics& topics, HelpSystem& help,
          ProgramExits& exits, std::function<void()> break_handler);

  // True when the key was a Hot Key, was taken from the keyboard and acted on.
  bool HotKeyDispatch(int character, int scan);
  // Whether HotKeyDispatch would take the key, asked without acting.
  bool IsHotKey(int character, int scan) const;
  // The scan code of the chosen Hot Key, or -1 after Esc or Help.
  int HotKeysMenu();
  // The Hot Keys Menu's items, in its order.
  static ItemList menuItems();

  ClockMode clockMode() const { return clock_mode_; }
  // Tests replace the real shell.
  void setShellRunner(ShellRunner runner) { shell_runner_ = std::move(runner); }

 private:
  // Where a Hot Key acts: anywhere, or only where no list and no help owns
  // the key (F1), nor the Hot Keys Menu itself (Alt H).
  enum class Reach { Anywhere, OutsideHelpAndLists, OutsideMenuHelpAndLists };
  // One Hot Key: its scan code (its character code is 0), its line in the
  // Hot Keys Menu (none: not in the menu), where it acts and what it does.
  struct Row {
    int scan;
    std::string_view menuText;
    Reach reach;
    void (HotKeys::*act)();
  };
  // Every Hot Key, in the Hot Keys Menu's order. A new Hot Key is one row.
  static const std::array<Row, 10> kRows;
  // The rows in the Hot Keys Menu, in its order.
  static const std::vector<const Row*>& menuRows();

  // The row of `scan`, when it is a Hot Key that acts just now.
  const Row* reachableRow(int scan) const;
  // Step 3 of the dispatch, for a key already known to have no character.
  bool dispatchScan(int scan);
  // Whether F1 and Alt-H belong to a list or to help just now.
  bool listActive() const;
  // Help over whatever screen is up; a note that sounds is silenced first.
  void openHelp();
  void openHotKeysMenu();
  void playRandomly();
  void playRandomlyUnlessPlaying();
  void moveVoice(int octaves);
  void raiseVoice() { moveVoice(1); }
  void lowerVoice() { moveVoice(-1); }
  void moveTempo(int steps);
  void fasterTempo() { moveTempo(1); }
  void slowerTempo() { moveTempo(-1); }
  void cycleClock();
  void shellToDos();
  void exitProgram();
  // The Status Line shows the change at the next poll.
  void conductorChanged();

  TextScreen& tui_;
  MusicEngine& music_;
  Display& display_;
  HelpTopics& topics_;
  HelpSystem& help_;
  ProgramExits& exits_;
  std::function<void()> break_handler_;
  ShellRunner shell_runner_;
  bool menu_active_ = false;
  ClockMode clock_mode_ = ClockMode::TimeOfDay;
};

}  // namespace tarvik

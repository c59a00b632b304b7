#pragma once

#include <cstdint>
#include <functional>
#include <string>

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
  // BIOS scan codes of the Hot Keys (their character code is 0).
  static constexpr int kF1 = 59;
  static constexpr int kAltPlus = 131;
  static constexpr int kAltMinus = 130;
  static constexpr int kAltF = 33;
  static constexpr int kAltS = 31;
  static constexpr int kAltR = 19;
  static constexpr int kAltC = 46;
  static constexpr int kAltD = 32;
  static constexpr int kAlt0 = 129;
  static constexpr int kAltH = 35;
  // Ctrl-Break and Ctrl-2.
  static constexpr int kBreak = 0;
  static constexpr int kCtrl2 = 3;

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

  ClockMode clockMode() const { return clock_mode_; }
  // Tests replace the real shell.
  void setShellRunner(ShellRunner runner) { shell_runner_ = std::move(runner); }

 private:
  // Step 3 of the dispatch, for a key already known to have no character.
  bool dispatchScan(int scan);
  // Whether F1 and Alt-H belong to a list or to help just now.
  bool listActive() const;
  // Help over whatever screen is up; a note that sounds is silenced first.
  void openHelp();
  void playRandomly();
  void moveVoice(int octaves);
  void moveTempo(int steps);
  void cycleClock();
  void shellToDos();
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

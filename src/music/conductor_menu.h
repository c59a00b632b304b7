#pragma once

#include <cstdint>
#include <string_view>

#include "music/music_state.h"
#include "platform/pit_time.h"
#include "tui/command_result.h"

namespace tarvik {

class Dialogs;
class HelpTopics;
class KeyboardInput;
class PickLists;
class Portals;
class TextOutput;

// The "Conductor Functions" menu, in which the user changes how songs are
// played, and the Conductor text on the Status Line.
class ConductorMenu {
 public:
  // How long a switch's message stands unless a key comes first: sixteen
  // sixteenth notes at tempo 120.
  static constexpr PitClocks kSwitchMessageTime = 2 * kPitClocksPerSecond;

  ConductorMenu(ConductorSettings& conductor, PickLists& pick_lists, Dialogs& dialogs, Portals& portals,
                KeyboardInput& input, TextOutput& text, HelpTopics& topics);

  // Nothing after "Exit Conductor" or F3 (the changes kept); Cancelled after
  // Esc, with every setting as it was before the menu.
  CommandResult RunConductorMenu();
  // True when the setting changed (not after Esc or the same choice again).
  bool SelectTempo();
  bool SelectPitch();
  bool SelectVersion();
  // True whenever a wait was chosen.
  bool SelectWaitBetweenSongs();
  // Flip the switch and say for a moment how it now stands; always a change.
  bool ClockOnOff();
  bool NoteOnOff();

  // The voice, version and tempo percentage at the logical cursor, in the
  // colours of the cells.
  void ConductorStatusText();
  // A Hot Key changed a setting: while the menu is open that is one of its
  // changes, which Esc asks about before undoing it.
  void SettingChangedOutside() { changed_outside_ = true; }

 private:
  void flipSwitch(std::uint8_t& off, std::string_view now_off, std::string_view now_on);

  ConductorSettings& conductor_;
  PickLists& pick_lists_;
  Dialogs& dialogs_;
  Portals& portals_;
  KeyboardInput& input_;
  TextOutput& text_;
  HelpTopics& topics_;
  bool changed_outside_ = false;
};

}  // namespace tarvik

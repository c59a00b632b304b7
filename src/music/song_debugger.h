#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "music/play_debugger.h"
#include "tui/portal.h"

namespace tarvik {

class AreaAttributes;
class Dialogs;
class KeyboardInput;
class Portals;
class ScreenDriver;
class ToneGenerator;

// Shows a PLAY string while it plays, marks the command about to be
// performed, and lets the user step through it (Space), run it (Enter) or
// stop it (Esc); at its end the string may be played again (Enter) or left
// (Esc). While it waits the clock on the Status Line keeps running.
class SongDebugger final : public PlayDebugger {
 public:
  static constexpr const char* kStepKeysText = "  Enter=Play   Space=Step   Esc=Stop ";
  static constexpr const char* kEndKeysText = "  Enter=Restart  Esc=Quit            ";
  static constexpr const char* kNoMemoryText = "Insufficient memory to debug.";
  // The string stands in rows 1 to 22, 80 characters to a row; row 23 is
  // the key line. Row 0 (the title) and the Status Line stay visible.
  static constexpr int kTextTop = 1;
  static constexpr int kTextBottom = 22;
  static constexpr int kKeyRow = 23;
  static constexpr int kColumns = 80;
  static constexpr std::size_t kShownCharacters = static_cast<std::size_t>((kTextBottom - kTextTop + 1) * kColumns);

  SongDebugger(ScreenDriver& screen, Portals& portals, KeyboardInput& keys, Dialogs& dialogs, ToneGenerator& tone,
               const AreaAttributes& colors);
  SongDebugger(const SongDebugger&) = delete;
  SongDebugger& operator=(const SongDebugger&) = delete;

  // The debugger flag, set for the time of a debugged play run.
  bool Debugging() const override { return debugger_flag_; }
  void setDebugging(bool on) { debugger_flag_ = on; }

  void SetUp(std::string_view text) override;
  bool Step(std::size_t position) override;
  bool EndOfString(bool& stopped) override;
  void Release() override;

  bool running() const { return run_flag_; }

 private:
  void mark(std::size_t position);
  // Waits for a key (the clock running) and reads it: its character.
  int nextKey();
  void putKeyLine(std::string_view text);

  ScreenDriver& screen_;
  Portals& portals_;
  KeyboardInput& keys_;
  Dialogs& dialogs_;
  ToneGenerator& tone_;
  const AreaAttributes& colors_;

  bool debugger_flag_ = false;
  PortalHandle portal_;
  // Off: step mode. Off when a string starts, kept across a restart.
  bool run_flag_ = false;
  std::size_t shown_ = 0;
  // The index of the marked character, or -1 for none.
  std::ptrdiff_t marked_ = -1;
};

}  // namespace tarvik

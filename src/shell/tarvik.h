#pragma once

#include <cstdint>
#include <string>

#include "colors/color_scheme.h"
#include "help/help_pages.h"
#include "help/help_system.h"
#include "library/song_store.h"
#include "music/music_engine.h"
#include "platform/allocation_hook.h"
#include "platform/pc/emulated_pc.h"
#include "platform/pc/video_bios.h"
#include "shell/host.h"
#include "shell/hot_keys.h"
#include "shell/main_loop.h"
#include "shell/main_screen.h"
#include "shell/qualifiers.h"
#include "tui/help_topics.h"
#include "tui/keyboard_input.h"
#include "tui/screen_driver.h"
#include "tui/text_screen.h"

namespace tarvik {

// The whole program: owns every subsystem, in one bundle per layer, builds
// them in start-up order (members are declared in that order, so they are
// torn down in reverse),
// wires the hooks by which lower layers call upwards, and runs start-up,
// the main loop and every way out.
class Tarvik final : public ProgramExits {
 public:
  explicit Tarvik(Host& host);
  ~Tarvik() override;
  Tarvik(const Tarvik&) = delete;
  Tarvik& operator=(const Tarvik&) = delete;

  // Runs the program; returns its exit code.
  int run(const CommandLine& command_line);

  // Text that must reach the user's terminal after the screen is closed
  // (a failed start-up check).
  const std::string& farewellText() const { return farewell_text_; }
  // The run was ended by Ctrl-Break or a signal, rather than by failing at
  // its job or ending in order.
  bool brokenOff() const { return broken_off_; }

  // The ways out. ExitProgram returns only when saving was cancelled.
  void ExitProgram() override;
  [[noreturn]] void FinishProgram() override;
  void ByeScreen();
  [[noreturn]] void BreakHandler();
  void BreakScreen();

  // Access for tests.
  EmulatedPc& pc() { return pc_; }
  MusicEngine& musicEngine() { return music_; }
  HelpTopics& helpTopics() { return help_topics_; }
  ScreenDriver& screen() { return tui_.screen; }
  VideoBios& video() { return pc_.video; }
  KeyboardInput& keyboardInput() { return tui_.input; }
  ColorScheme& colors() { return colors_; }
  SongLibrary& library() { return songs_.library; }
  ConductorSettings& conductor() { return music_.conductor; }
  HotKeys& hotKeys() { return hot_keys_; }

 private:
  void startUp(const CommandLine& command_line);
  void checkEnvironment();
  void chooseSongFileName(const CommandLine& command_line);
  void askSongFileName();
  // The wildcard pick: true when `name` holds a name to use.
  bool PickFileName(std::string& name, std::string_view default_extension);
  void openSongFile();
  // A batch run that could not do its job: one line for the user's shell
  // and exit code 1.
  void failBatch(const std::string& what);
  void applyStartupOptions();
  // Tells the user once, on the Status Line, that the sound fell back to
  // silence.
  void showAudioNotice();
  void installHooks();

  Host& host_;
  EmulatedPc pc_;
  // A layer above the text screen, but built before it: the screen draws
  // in its colours.
  ColorScheme colors_;
  TextScreen tui_;
  MainScreen main_screen_;
  HelpTopics help_topics_;
  HelpPages help_pages_;
  HelpSystem help_;
  SongStore songs_;
  MusicEngine music_;
  Qualifiers qualifiers_;
  MainLoop main_loop_;
  HotKeys hot_keys_;

  // Start-up state.
  std::string startup_directory_;
  bool memory_mapped_try_ = true;
  bool conductor_text_on_ = false;
  std::string farewell_text_;
  // 0 after an orderly end; 1 when a batch run could not do its job.
  int finish_code_ = 0;
  bool broken_off_ = false;
};

}  // namespace tarvik

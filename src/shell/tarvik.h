#pragma once

#include <cstdint>
#include <string>

#include "colors/color_scheme.h"
#include "library/file_system.h"
#include "library/import_export_commands.h"
#include "library/song_export.h"
#include "library/song_import.h"
#include "library/song_file.h"
#include "library/song_library.h"
#include "platform/allocation_hook.h"
#include "platform/dos_services.h"
#include "platform/interrupt_vectors.h"
#include "platform/keyboard_bios.h"
#include "platform/speaker.h"
#include "platform/timer_tick.h"
#include "platform/video_bios.h"
#include "music/background_player.h"
#include "music/music_state.h"
#include "music/note_display.h"
#include "music/play_interpreter.h"
#include "music/song_player.h"
#include "music/tone_generator.h"
#include "shell/host.h"
#include "shell/qualifiers.h"
#include "shell/main_loop.h"
#include "shell/main_screen.h"
#include "tui/box_dialogs.h"
#include "tui/keyboard_input.h"
#include "tui/line_editor.h"
#include "tui/list_browser.h"
#include "tui/menu_bar.h"
#include "tui/message_boxes.h"
#include "tui/pick_list.h"
#include "tui/portal.h"
#include "tui/screen_driver.h"
#include "tui/text_output.h"
#include "tui/tui_hooks.h"

namespace tarvik {

// The whole program: owns every subsystem, builds them in start-up order
// (members are declared in that order, so they are torn down in reverse),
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

  // The ways out. ExitProgram returns only when saving was cancelled.
  void ExitProgram() override;
  [[noreturn]] void FinishProgram() override;
  void ByeScreen();
  [[noreturn]] void BreakHandler();
  void BreakScreen();

  // Access for tests.
  ScreenDriver& screen() { return screen_; }
  VideoBios& video() { return video_; }
  KeyboardInput& keyboardInput() { return input_; }
  ColorScheme& colors() { return colors_; }
  SongLibrary& library() { return library_; }
  ConductorSettings& conductor() { return conductor_; }
  SongPlayer& songPlayer() { return song_player_; }
  AllocationHook& allocation() { return allocation_; }
  const std::string& startupDirectory() const { return startup_directory_; }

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
  // The emulated PC.
  InterruptVectors vectors_;
  DosServices dos_;
  AllocationHook allocation_;
  TimerTick tick_;
  Speaker speaker_;
  VideoBios video_;
  KeyboardBios keyboard_;
  // The text screen.
  TuiHooks hooks_;
  ScreenDriver screen_;
  ColorScheme colors_;
  TextOutput text_;
  Portals portals_;
  KeyboardInput input_;
  MainScreen main_screen_;
  PickLists pick_lists_;
  Menus menus_;
  LineEditor line_editor_;
  MessageBoxes message_boxes_;
  BoxDialogs dialogs_;
  ListBrowser browser_;
  // The songs.
  PosixFileSystem files_;
  SongLibrary library_;
  SongFiles song_files_;
  SongImport song_import_;
  SongExport song_export_;
  ImportExportCommands import_export_;
  // The music.
  MusicState music_;
  ConductorSettings conductor_;
  ToneGenerator tone_;
  BackgroundPlayer background_;
  NoteDisplay note_display_;
  PlayInterpreter interpreter_;
  SongPlayer song_player_;
  Qualifiers qualifiers_;
  MainLoop main_loop_;

  // Start-up state.
  std::string startup_directory_;
  bool memory_mapped_try_ = true;
  bool conductor_text_on_ = false;
  std::string farewell_text_;
  // 0 after an orderly end; 1 when a batch run could not do its job.
  int finish_code_ = 0;
};

}  // namespace tarvik

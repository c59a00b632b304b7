#pragma once

#include "library/song_library.h"
#include "music/background_player.h"
#include "music/conductor_menu.h"
#include "music/music_state.h"
#include "music/note_display.h"
#include "music/play_interpreter.h"
#include "music/song_debugger.h"
#include "music/song_player.h"
#include "music/tone_generator.h"
#include "platform/pc/emulated_pc.h"
#include "tui/area_attributes.h"
#include "tui/text_screen.h"

namespace tarvik {

// The music engine on the emulated PC's speaker and tick, playing the
// songs of `library` on the text screen. The members are declared in
// start-up order; building it gives the text screen its beep and delay.
struct MusicEngine {
  MusicEngine(EmulatedPc& pc, TextScreen& tui, const AreaAttributes& colors, SongLibrary& library, HelpTopics& topics);
  MusicEngine(const MusicEngine&) = delete;
  MusicEngine& operator=(const MusicEngine&) = delete;

  // With the tick running: the music state the program starts with.
  void startUp();

  MusicState music;
  ConductorSettings conductor;
  ToneGenerator tone;
  BackgroundPlayer background;
  NoteDisplay note_display;
  SongDebugger debugger;
  PlayInterpreter interpreter;
  SongPlayer player;
  ConductorMenu conductor_menu;
};

}  // namespace tarvik

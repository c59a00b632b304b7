/*
 * Wires the music parts to the emulated PC and the text screen. The tone, interpreter and player
 * are given the same conductor object that the conductor menu changes.
 */
#include "music/music_engine.h"

namespace tarvik {

MusicEngine::MusicEngine(EmulatedPc& pc, TextScreen& tui, const AreaAttributes& colors, SongLibrary& library,
                         HelpTopics& topics)
    : tone(pc.speaker, music, conductor),
      background(pc.tick, pc.vectors, pc.speaker, pc.clock),
      note_display(tui.screen),
      debugger(tui.screen, tui.portals, tui.input, tui.dialogs, tone, colors),
      interpreter(music, conductor, tone, background, tui.input, note_display),
      player(library, interpreter, tone, background, music, conductor, tui.screen, tui.text, tui.portals, tui.input,
             colors),
      conductor_menu(conductor, tui.pick_lists, tui.dialogs, tui.portals, tui.input, tui.text, topics) {
  tone.installHooks(tui.hooks);
  // The interpreter and player share one debugger by address, so it has to stay in place while
  // they use it.
  interpreter.setDebugger(&debugger);
  player.setDebugger(&debugger);
}

void MusicEngine::startUp() { tone.MusicStartup(); }

}  // namespace tarvik

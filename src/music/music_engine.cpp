#include "music/music_engine.h"

namespace tarvik {

MusicEngine::MusicEngine(EmulatedPc& pc, TextScreen& tui, const AreaAttributes& colors, SongLibrary& library)
    : tone(pc.speaker, music, conductor),
      background(pc.tick, pc.vectors, pc.speaker, pc.clock),
      note_display(tui.screen),
      interpreter(music, conductor, tone, background, tui.input, note_display),
      player(library, interpreter, tone, background, music, conductor, tui.screen, tui.text, tui.portals, tui.input,
             colors) {
  tone.installHooks(tui.hooks);
}

void MusicEngine::startUp() { tone.MusicStartup(); }

}  // namespace tarvik

#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "library/song_export.h"
#include "library/song_library.h"
#include "music/music_state.h"
#include "platform/pc/audio_output.h"
#include "platform/pc/clock.h"
#include "platform/pc/keyboard_bios.h"
#include "tui/area_attributes.h"

namespace tarvik {

// Plays songs into a sound file instead of the speaker: a second emulated
// PC on the virtual clock, with its own screen, keyboard and music engine
// but the session's Conductor and a copy of its songs, runs the F5 play
// run ("All songs", from the first song) or the F4 one (the selected songs
// in their order). So the file holds what the speaker would have sounded,
// chaining, the waits and background music included, in far less time.
// Every so often it looks at the session's keyboard: Esc stops it.
class SongRender {
 public:
  // Told the title line of the song being played, as it changes.
  using Progress = std::function<void(std::string_view title)>;

  SongRender(const SongLibrary& songs, const ConductorSettings& conductor, const AreaAttributes& colors,
             KeyboardBios& keys, Clock& session_clock);

  // Plays into `audio` and finishes it at the end of the run, so background
  // music sounds through the last wait and is cut there. False when Esc
  // stopped it.
  bool PlayInto(AudioOutput& audio, bool selected_only, const Progress& progress);
  // The whole file in one of the sound formats, streamed into the
  // request's file and put in place when the run is done (or into memory).
  SoundRenderResult Render(SoundRenderRequest& request);

 private:
  // Called between notes of the offline run: true when the user asked to
  // stop.
  bool stopWanted();

  const SongLibrary& songs_;
  const ConductorSettings& conductor_;
  const AreaAttributes& colors_;
  KeyboardBios& keys_;
  Clock& session_clock_;
  bool stopped_ = false;
};

}  // namespace tarvik
